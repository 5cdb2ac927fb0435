// Extraction of one member of the open archive into one installed file: the header and its
// sum, the version warning, the overwrite question, the directory bookkeeping (tree or
// readme registry), missing directories, the expansion with progress and user input, the
// checksum and size checks, the file's time and the running total of installed bytes.
#pragma once

#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "archive/member_data.h"
#include "install/member_reading.h"
#include "install/member_temporary.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace vlm {

class ArchiveInHand;
class DirectoryTree;
class ExpansionWorkers;
class FrameWindow;
class InstallDisplay;
class ReadmeRegistry;

// Results of extractMember.
constexpr int kArchiveFinished = 0;
constexpr int kMemberDone = 1;
constexpr int kLocalCopyFailed = 2;

// The question texts.
inline constexpr const char* kHeaderCrcQuestion =
    "  CRC Error in file header\n        Exit to system ?";
inline constexpr const char* kDataCrcQuestion =
    "  CRC Error processing file\n        Exit to system ?";
inline constexpr const char* kOverwriteQuestion =
    "File exists. Do you want to\n  overwrite existing files ? ";
inline constexpr const char* kVersionWarning =
    "Found files from differing versions: Had %s and %s ";
// What keeps a member from its place; the member is passed over and the rest goes on.
// An installed file that the overwrite question let be replaced, but that cannot be:
inline constexpr const char* kCannotReplaceWarning = "Can't replace %s : read-only or in use";
// A symbolic link where the file goes, or a directory or device:
inline constexpr const char* kLinkInPlaceWarning = "Can't replace %s : it is a link";
inline constexpr const char* kNotAFileWarning = "Can't replace %s : it is a directory or device";
// A symbolic link among the directories on the way (named up to the link):
inline constexpr const char* kLinkOnPathWarning = "Can't install into %s : it is a link";
// The small square shown after the member's name, one more per 4096 bytes written.
constexpr int kProgressBlock = 0xFE;

// The extraction of the members of the archives of one run, member by member, from the
// archive the installation loop has in hand, with the run's decoder. It keeps what lasts
// for the whole run (the totals, the overwrite answer, the checksum flags, the last
// version) and the temporaries of the members being expanded.
//
// With several jobs (useWorkers) the members of a distribution archive are also read ahead
// and expanded ahead by worker threads into their temporary files while the member before
// them is on the screen (startAhead, stopAhead); everything the user sees still happens on
// this thread, member by member, in archive order and at the moment it happens with one
// job (see extract_ahead.cpp).
class Extraction {
  public:
    // decoder: its storage allocated; clusterBytes: the destination's cluster size.
    Extraction(LzhufDecoder& decoder, ArchiveInHand& archive, std::uint16_t clusterBytes);
    // Stops the workers; what was expanded ahead and not installed goes.
    ~Extraction();
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;

    // Up to `jobs` workers expand members ahead (none with 1, or when none can be started:
    // then every member is expanded here, as with one job). Called once, before the first
    // archive. The workers join the abort clean-up, so that every end stops them before the
    // temporary files are removed.
    void useWorkers(unsigned jobs);
    // The workers started (0 with one job).
    unsigned workers() const;
    // With workers: from the next extractMember on, the members of the archive in hand are
    // read ahead from currentArchive's position (the first record), each into memory, and
    // expanded ahead. stopAhead ends that for this archive (finished, or left for the
    // floppy): whatever was read or expanded ahead and not installed goes, its temporary
    // files removed. Without workers both do nothing.
    void startAhead();
    void stopAhead();

    // Extracts the member at the position of currentArchive into a temporary file beside
    // its place, which takes the member's name once its sums and size are right (nothing is
    // left cut short under a member's name, whatever ends the run). destination: the
    // directory the member name is relative to (nullptr: the name alone). display: the
    // install display, or nullptr for the readme archive. tree: the run's directory tree,
    // which the member's directory goes into (unless the archive keeps out of it). readmes:
    // for the readme archive, the registry its files go into as readme texts (also one that
    // is already there and stays); nullptr for the other archives.
    // Returns 0 when the archive is finished (end of the list, or the rest abandoned after a
    // damaged member), 1 when a member was handled, 2 when the local copy failed (the partly
    // written file is gone and its amount taken off installedBytes; the caller goes back to
    // the floppy at memberHeaderPos + 10).
    int extractMember(const char* destination, FrameWindow* installedWindow,
                      FrameWindow* statusWindow, InstallDisplay* display, DirectoryTree& tree,
                      ReadmeRegistry* readmes);

    // atEnd 0: notes a failure (blockSumFailed set) and returns 0. atEnd 1: 0 when nothing
    // failed; 2 (no question) while the local copy is in use; otherwise asks whether to exit
    // (Yes ends the program) and returns 1 after a No.
    int reportChecksumFailure(int atEnd);

    // Position in currentArchive of the member being extracted; the installation loop's
    // fall-back to the floppy starts again there.
    std::uint32_t memberHeaderPos = 0;
    // Bytes of the destination disk taken by this installation: each file rounded up by the
    // cluster rule, one cluster for every directory created. Shown in the installed window.
    std::int32_t installedBytes = 0;
    // Set by a Yes to the overwrite question: later existing files are overwritten silently.
    std::uint16_t overwriteAll = 0;
    // Version stamp of the last member whose header was accepted (0 before the first).
    std::uint32_t lastMemberVersion = 0;
    // Output count after which the next progress block is shown.
    std::uint32_t progressMark = 0;
    // Set when a checksum failure was passed over; a notice follows the installation.
    std::uint16_t crcErrorSeen = 0;
    // Set when a member was not installed because of what stood at its place (a link, a
    // directory, a read-only file or one in use); a notice follows the installation.
    std::uint16_t filesNotInstalled = 0;

    // What a run with workers holds ahead at most: members read ahead per worker, and the
    // compressed bytes of those members per worker (a member with more than the whole
    // bound is read and expanded here, as with one job).
    static constexpr std::size_t kMembersAheadPerJob = 8;
    static constexpr std::size_t kBytesAheadPerJob = std::size_t{2} << 20;

  private:
    // Room for the destination, a backslash and a member's name.
    static constexpr int kPathBytes = 128;
    // Output buffer of an extracted file; the default one is kept when this cannot be had.
    static constexpr std::size_t kOutputBufferBytes = 16384;
    // The answer of a step after which the extraction goes on.
    static constexpr int kGoOn = -1;
    // The member being extracted: its record, its path (the destination, a backslash and
    // its name) and the amount it adds to installedBytes.
    struct Member {
        MemberRecord record;
        char path[kPathBytes];
        std::uint32_t amount = 0;
    };
    struct Ahead; // a member read ahead

    // The destination and a backslash at the start of path; answers where the name goes.
    // A destination that leaves no room for the longest name ends the program (pathFits
    // tells beforehand).
    static std::size_t startPath(const char* destination, char* path);
    static bool pathFits(const char* destination);

    int damagedHeader();
    int refuseName(FrameWindow* statusWindow, const unsigned char* name);
    int readCheckedHeader(Member& m, const char* destination, FrameWindow* statusWindow);
    void warnOfVersionChange(std::uint32_t versionStamp);
    void skipMember(const Member& m);
    int checkPlace(Member& m, FrameWindow* statusWindow, ReadmeRegistry* readmes);
    void noteDirectory(char* path, InstallDisplay* display, DirectoryTree& tree);
    int openTemporary(MemberTemporary& temporary, char* path);
    int expandMemberFile(Member& m, MemberTemporary& temporary, InstallDisplay* display,
                         FrameWindow* statusWindow);
    int placeMemberFile(Member& m, MemberTemporary& temporary, FrameWindow* installedWindow,
                        FrameWindow* statusWindow, ReadmeRegistry* readmes);
    void addInstalled(std::uint32_t amount);
    void takeOffInstalled(std::uint32_t amount);
    static void pollUser(void* context);
    static void showProgress(void* context, std::uint32_t count);

    // One job's path (extract.cpp), and the steps of a run with workers (extract_ahead.cpp).
    int extractInOrder(const char* destination, FrameWindow* installedWindow,
                       FrameWindow* statusWindow, InstallDisplay* display, DirectoryTree& tree,
                       ReadmeRegistry* readmes);
    int extractAhead(const char* destination, FrameWindow* installedWindow,
                     FrameWindow* statusWindow, InstallDisplay* display, DirectoryTree& tree);
    std::size_t readAhead(const char* destination, std::size_t most);
    bool prepareAhead(Ahead& a, const char* destination);
    void openAhead(Ahead& a);
    void openWaiting();
    void submit(Ahead& a, bool first);
    void followExpansion(Ahead& a, const char* destination, InstallDisplay* display,
                         FrameWindow* statusWindow);
    int finishAhead(Ahead& a, Member& m, FrameWindow* installedWindow, FrameWindow* statusWindow);
    MemberFile expandAgainHere(Ahead& a, Member& m);
    void dropFirst();
    void dropAll();
    void goOnAt(long long next);
    static void stopWorkersStep(void* extraction);

    LzhufDecoder& decoder_;
    ArchiveInHand& archive_;
    std::uint16_t clusterBytes_;
    MemberTemporaries temporaries_;
    MemberData data_;
    // The windows the hooks of an expansion write into.
    InstallDisplay* hookDisplay_ = nullptr;
    FrameWindow* hookStatus_ = nullptr;

    // With workers: the members read ahead, in archive order (the first is the next to be
    // extracted), their compressed bytes, and where the next record begins when none is
    // read ahead. The workers are last, so that they end before what they work on goes.
    std::deque<std::unique_ptr<Ahead>> ahead_;
    std::size_t aheadBytes_ = 0;
    long long nextRecord_ = 0;
    bool aheadOn_ = false;
    std::size_t membersLimit_ = 0, bytesLimit_ = 0;
    std::unique_ptr<ExpansionWorkers> workers_;
};

// Clears the status window and shows the file name part of path and one progress block.
void showMemberName(FrameWindow& statusWindow, const char* path);
// Writes the byte count in Kb at the top left of the installed window.
void showInstalledSize(FrameWindow& installedWindow, std::int32_t bytes);

// The amount a file of `size` bytes adds to installedBytes with clusters of clusterBytes.
std::uint32_t clusterAmount(std::uint32_t size, std::uint32_t clusterBytes);

} // namespace vlm
