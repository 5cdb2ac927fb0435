#include "install/extract.h"

#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "archive/version_text.h"
#include "display/display_event.h"
#include "display/installdisplay.h"
#include "display/readme_registry.h"
#include "display/text.h"
#include "display/tree.h"
#include "install/archive_in_hand.h"
#include "install/member_reading.h"
#include "install/member_temporary.h"
#include "options/format_kb.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "platform/stream.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/event.h"
#include "ui/exits.h"

#include <cstring>
#include <string>

namespace vlm {

namespace {

constexpr int kQuestionTop = 16, kQuestionLeft = 5;
constexpr std::uint32_t kRoundingBlock = 4096;

// Asks a yes/no question of extraction; Yes is the abort ending, No returns.
void askExitToSystem(const char* text) {
    QuestionBox box(nullptr, kQuestionTop, kQuestionLeft, text, questionScheme);
    if (box.boxStatus) fatalOutOfMemory();
    if (runQuestion(box) == Answer::No) return;
    abortAtUserRequest();
}

// The directory part of the path gained a new node: the tree is drawn again and, when it
// is shown, redrawn where the user was looking.
void redrawTree(InstallDisplay& display, DirectoryTree& dirTree) {
    TextViewer& tree = *display.treeViewer;
    const int line = tree.currentLine;
    dirTree.drawDirTree(display);
    if (display.currentViewer == display.treeViewer) {
        tree.goToLine(line);
        tree.redrawFrom(0);
    }
}

} // namespace

bool Extraction::pathFits(const char* destination) {
    return !destination || std::strlen(destination) + 1 + kMaxNameBytes + 1 <= kPathBytes;
}

std::size_t Extraction::startPath(const char* destination, char* path) {
    std::size_t at = 0;
    if (destination) {
        if (!pathFits(destination)) fatalError("Unable to open file ", destination);
        at = std::strlen(destination);
        std::memcpy(path, destination, at);
        if (at == 0 || path[at - 1] != '\\') path[at++] = '\\';
    }
    path[at] = '\0';
    return at;
}

std::uint32_t clusterAmount(std::uint32_t size, std::uint32_t cluster) {
    if (size == 0 || cluster == 0) return 0;
    return size + cluster - ((size % kRoundingBlock) % cluster);
}

void showMemberName(FrameWindow& statusWindow, const char* path) {
    const char* slash = std::strrchr(path, '\\');
    statusWindow.moveTo(0, 0);
    statusWindow.clearToEnd();
    statusWindow.puts(slash ? slash + 1 : path);
    const char block[2] = {static_cast<char>(kProgressBlock), '\0'};
    statusWindow.puts(block);
}

void showInstalledSize(FrameWindow& installedWindow, std::int32_t bytes) {
    char text[kKbTextBytes];
    formatKb(static_cast<std::uint32_t>(bytes), text);
    installedWindow.moveTo(0, 0);
    installedWindow.puts(text);
}

int Extraction::reportChecksumFailure(int atEnd) {
    if (!atEnd) {
        if (decoder_.blockSumFailed == 0) decoder_.blockSumFailed = 1;
        return 0;
    }
    if (decoder_.blockSumFailed == 0) return 0;
    if (archive_.localCopyInUse) {
        decoder_.blockSumFailed = 0;
        return kLocalCopyFailed;
    }
    askExitToSystem(kDataCrcQuestion);
    decoder_.blockSumFailed = 0;
    crcErrorSeen = 1;
    return 1;
}

// The total wraps as the 32-bit field does, whatever a damaged size field holds.
void Extraction::addInstalled(std::uint32_t amount) {
    installedBytes = static_cast<std::int32_t>(static_cast<std::uint32_t>(installedBytes) + amount);
}
void Extraction::takeOffInstalled(std::uint32_t amount) {
    installedBytes = static_cast<std::int32_t>(static_cast<std::uint32_t>(installedBytes) - amount);
}

// A member whose header cannot be trusted: its sum is wrong, its fields cannot be read, or
// its name would lead outside the directory the archive installs into. The rest of the
// archive is abandoned after a No.
int Extraction::damagedHeader() {
    askExitToSystem(kHeaderCrcQuestion);
    crcErrorSeen = 1;
    return kArchiveFinished;
}

// A member refused for its name: the name is shown in the status window before the
// damaged-header question, so the user sees which member it was (control bytes as '?').
int Extraction::refuseName(FrameWindow* statusWindow, const unsigned char* name) {
    if (statusWindow) {
        char shown[kMaxNameBytes + 1];
        std::size_t i = 0;
        for (; i < kMaxNameBytes && name[i] != 0; ++i)
            shown[i] = name[i] < 0x20 ? '?' : static_cast<char>(name[i]);
        shown[i] = '\0';
        statusWindow->moveTo(0, 0);
        statusWindow->clearToEnd();
        statusWindow->puts(shown);
    }
    return damagedHeader();
}

// The header check: the record (the end of the list, or an archive that ends early), the
// destination and the name in the path, the sum and the name's safety. kGoOn with the
// member filled in, else the result of extractMember.
int Extraction::readCheckedHeader(Member& m, const char* destination, FrameWindow* statusWindow) {
    Stream& archive = *archive_.currentArchive;
    memberHeaderPos = static_cast<std::uint32_t>(archive.tell());
    const RecordCheck check = readCheckedRecord(archive, archive_.currentArchiveSize, m.record);
    if (check == RecordCheck::EndOfList) return kArchiveFinished;
    // A local copy that ends early has failed; the floppy's archive simply ends.
    if (check == RecordCheck::CutShort)
        return archive_.localCopyInUse ? kLocalCopyFailed : kArchiveFinished;
    const std::size_t at = startPath(destination, m.path);
    if (check == RecordCheck::Damaged) return damagedHeader();
    // The name brings its own terminator; one without it still ends here.
    std::memcpy(m.path + at, m.record.name, static_cast<std::size_t>(m.record.nameBytes) + 1);
    if (check == RecordCheck::UnsafeName) return refuseName(statusWindow, m.record.name);
    return kGoOn;
}

// The version warning when this member's stamp differs from the last member's.
void Extraction::warnOfVersionChange(std::uint32_t versionStamp) {
    if (lastMemberVersion != 0 && lastMemberVersion != versionStamp) {
        char* now = static_cast<char*>(allocate(kVersionTextSize));
        char* before = static_cast<char*>(allocate(kVersionTextSize));
        if (!now || !before) fatalOutOfMemory();
        formatVersionText(static_cast<std::uint16_t>(versionStamp), now);
        formatVersionText(static_cast<std::uint16_t>(lastMemberVersion), before);
        showWarning(kVersionWarning, now, before);
        release(now);
        release(before);
    }
    lastMemberVersion = versionStamp;
}

namespace {

// The warning for a member that is not installed because of what stands at its place
// (path; link: the part of it that is a link), after its name in the status window.
void warnInTheWay(dos::FilePlace place, const char* path, const std::string& link,
                  FrameWindow* statusWindow) {
    if (statusWindow) showMemberName(*statusWindow, path);
    switch (place) {
    case dos::FilePlace::Link:
        if (link == path)
            showWarning(kLinkInPlaceWarning, path);
        else
            showWarning(kLinkOnPathWarning, link.c_str());
        break;
    case dos::FilePlace::NotAFile:
        showWarning(kNotAFileWarning, path);
        break;
    default:
        showWarning(kCannotReplaceWarning, path);
        break;
    }
}

} // namespace

// Passes over the member after a No to the overwrite question. A record length that does
// not reach past the header just read is damaged: the rest of the archive is passed over.
void Extraction::skipMember(const Member& m) {
    Stream& archive = *archive_.currentArchive;
    const long long next = static_cast<long long>(memberHeaderPos) + m.record.header.recordLength;
    const long long length = archive.length();
    if (next < m.record.dataPosition || next >= length)
        archive.seek(0, 2);
    else
        archive.seek(next, 0);
}

// What stands at the member's place decides whether it can go there: not through a link
// (on the way to it: the destination, a directory of the member's, or the file itself),
// nor over a directory; an existing file only after the overwrite question (until a Yes
// answers it for the rest of the run) and only when it may be replaced (not read-only, not
// in use). A member that cannot go is passed over and the rest of the archive goes on; a
// file that stays is still a readme of the readme archive. kMemberDone when the member was
// passed over; else kGoOn.
int Extraction::checkPlace(Member& m, FrameWindow* statusWindow, ReadmeRegistry* readmes) {
    std::string link;
    const dos::FilePlace place = dos::filePlace(m.path, &link);
    if (place == dos::FilePlace::Free) return kGoOn;
    if (place == dos::FilePlace::Link || place == dos::FilePlace::NotAFile) {
        warnInTheWay(place, m.path, link, statusWindow);
        filesNotInstalled = 1;
        skipMember(m);
        return kMemberDone;
    }
    if (!overwriteAll) {
        if (statusWindow) showMemberName(*statusWindow, m.path);
        QuestionBox box(nullptr, kQuestionTop, kQuestionLeft, kOverwriteQuestion, questionScheme);
        if (box.boxStatus) fatalOutOfMemory();
        if (runQuestion(box) == Answer::No) {
            skipMember(m);
            if (readmes) readmes->registerReadme(m.path);
            return kMemberDone;
        }
        overwriteAll = 1;
    }
    if (place == dos::FilePlace::File) return kGoOn;
    warnInTheWay(place, m.path, link, statusWindow);
    filesNotInstalled = 1;
    skipMember(m);
    if (readmes) readmes->registerReadme(m.path);
    return kMemberDone;
}

// The file's directory goes into the tree (unless the archive keeps out of it), which is
// redrawn when it gained a node.
void Extraction::noteDirectory(char* path, InstallDisplay* display, DirectoryTree& tree) {
    char* slash = std::strrchr(path, '\\');
    if (slash) *slash = '\0';
    const int gained =
        (archive_.archiveOptionMask & 1u) == 0 && slash ? tree.recordDirectory(path) : 0;
    if (slash) *slash = '\\';
    if (display && gained) redrawTree(*display, tree);
}

// Makes the member's temporary file beside its place, making the missing directories (one
// cluster each) when it cannot be made at once; a file that cannot be made ends the program.
// Answers the count of directories made.
int Extraction::openTemporary(MemberTemporary& temporary, char* path) {
    int made = 0;
    int error = temporary.create(path);
    if (error == dos::kInsufficientMemory) fatalOutOfMemory();
    if (error != 0) {
        char* slash = std::strrchr(path, '\\');
        if (slash) *slash = '\0';
        made = slash ? makePath(path) : 0;
        if (made == 0) fatalError("Can't create directory - ", path);
        addInstalled(static_cast<std::uint32_t>(made) * clusterBytes_);
        *slash = '\\';
        error = temporary.create(path);
        if (error == dos::kInsufficientMemory) fatalOutOfMemory();
        if (error != 0) fatalError("Unable to open file ", "");
    }
    temporary.stream()->setBuffer(kOutputBufferBytes);
    return made;
}

// Every 128 output bytes: pending input goes to the install display (Escape leads to the
// exit question), so the user can switch views and scroll while a file is written.
void Extraction::pollUser(void* context) {
    if (inputPending()) waitForInput(static_cast<Extraction*>(context)->hookDisplay_, 0);
}

void Extraction::showProgress(void* context, std::uint32_t count) {
    Extraction& extraction = *static_cast<Extraction*>(context);
    if (count <= extraction.progressMark) return;
    if (extraction.hookStatus_) extraction.hookStatus_->putChar(kProgressBlock);
    extraction.progressMark += kProgressStep;
}

// Expands the member into its temporary with progress and user input (the work of
// expandIntoTemporary) and counts its clusters. A member whose sums failed goes to the
// checksum question; a file that could not be written whole is a full disk (the end of the
// program) or a failed local copy. kGoOn with the file whole and the archive at the next
// record, else the result of extractMember.
int Extraction::expandMemberFile(Member& m, MemberTemporary& temporary, InstallDisplay* display,
                                 FrameWindow* statusWindow) {
    hookDisplay_ = display;
    hookStatus_ = statusWindow;
    ExpandHooks hooks;
    hooks.interrupt = pollUser;
    hooks.progress = showProgress;
    hooks.context = this;
    Stream& archive = *archive_.currentArchive;
    DataCheck check;
    const MemberFile file =
        expandIntoTemporary(decoder_, data_, archive, m.record, temporary, &hooks, check);
    if (file == MemberFile::SumsFailed)
        return reportChecksumFailure(1) == kLocalCopyFailed ? kLocalCopyFailed : kArchiveFinished;
    if (file == MemberFile::Short) {
        if (!archive_.localCopyInUse) fatalError("Error writing file (Full disk?) - ", m.path);
        return kLocalCopyFailed;
    }
    m.amount = clusterAmount(m.record.header.size, clusterBytes_);
    addInstalled(m.amount);
    archive.seek(check.nextRecord, 0); // after the pad byte that follows a zero final sum
    return kGoOn;
}

// The whole file takes the member's name; if what stands there can no longer be replaced,
// a warning says so and the member does not count.
int Extraction::placeMemberFile(Member& m, MemberTemporary& temporary, FrameWindow* installedWindow,
                                FrameWindow* statusWindow, ReadmeRegistry* readmes) {
    if (temporary.commit(m.path) != 0) {
        // The place changed while the member was expanded.
        takeOffInstalled(m.amount);
        std::string link;
        const dos::FilePlace place = dos::filePlace(m.path, &link);
        warnInTheWay(place, m.path, link, statusWindow);
        filesNotInstalled = 1;
        if (readmes && place != dos::FilePlace::Free && place != dos::FilePlace::Link &&
            place != dos::FilePlace::NotAFile)
            readmes->registerReadme(m.path);
        return kMemberDone;
    }
    if (readmes) readmes->registerReadme(m.path);
    if (installedWindow) showInstalledSize(*installedWindow, installedBytes);
    return kMemberDone;
}

int Extraction::extractMember(const char* destination, FrameWindow* installedWindow,
                              FrameWindow* statusWindow, InstallDisplay* display,
                              DirectoryTree& tree, ReadmeRegistry* readmes) {
    if (aheadOn_ && !readmes)
        return extractAhead(destination, installedWindow, statusWindow, display, tree);
    return extractInOrder(destination, installedWindow, statusWindow, display, tree, readmes);
}

int Extraction::extractInOrder(const char* destination, FrameWindow* installedWindow,
                               FrameWindow* statusWindow, InstallDisplay* display,
                               DirectoryTree& tree, ReadmeRegistry* readmes) {
    progressMark = kProgressStep;
    Member m;
    int r = readCheckedHeader(m, destination, statusWindow);
    if (r != kGoOn) return r;
    warnOfVersionChange(m.record.header.versionStamp);
    r = checkPlace(m, statusWindow, readmes);
    if (r != kGoOn) return r;
    noteDirectory(m.path, display, tree);
    MemberTemporary temporary(temporaries_);
    openTemporary(temporary, m.path);
    if (statusWindow) showMemberName(*statusWindow, m.path);
    r = expandMemberFile(m, temporary, display, statusWindow);
    if (r != kGoOn) return r;
    return placeMemberFile(m, temporary, installedWindow, statusWindow, readmes);
}

} // namespace vlm
