#include "install/extract.h"

#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "archive/member_name.h"
#include "archive/version_text.h"
#include "display/display_event.h"
#include "display/installdisplay.h"
#include "display/readme_registry.h"
#include "display/text.h"
#include "display/tree.h"
#include "install/current_archive.h"
#include "install/installloop.h"
#include "install/member_temporary.h"
#include "options/dialogue_results.h"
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

std::uint32_t memberHeaderPos = 0;
std::int32_t installedBytes = 0;
std::uint16_t overwriteAll = 0;
std::uint32_t lastMemberVersion = 0;
std::uint32_t progressMark = 0;
std::uint16_t crcErrorSeen = 0;
std::uint16_t filesNotInstalled = 0;

namespace {

constexpr int kPathBytes = 128;
constexpr int kQuestionTop = 16, kQuestionLeft = 5;
constexpr std::uint32_t kProgressStep = 4096;
constexpr std::uint32_t kRoundingBlock = 4096;
// Output buffer of an extracted file; the default one is kept when this cannot be had.
constexpr std::size_t kOutputBufferBytes = 16384;

// Asks a yes/no question of extraction; Yes is the abort ending, No returns.
void askExitToSystem(const char* text) {
    QuestionBox box(nullptr, kQuestionTop, kQuestionLeft, text, questionScheme);
    if (box.boxStatus) fatalOutOfMemory();
    if (runQuestion(box) == Answer::No) return;
    abortAtUserRequest();
}

// A member whose header cannot be trusted: its sum is wrong, its fields cannot be read, or
// its name would lead outside the directory the archive installs into. The rest of the
// archive is abandoned after a No.
int damagedHeader() {
    askExitToSystem(kHeaderCrcQuestion);
    crcErrorSeen = 1;
    return kArchiveFinished;
}

std::uint32_t littleEndian32(const unsigned char* b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

// The name may not name a place of its own choosing (wildcards would also make the
// existence test by directory search match other files).
bool nameIsSafe(const unsigned char* name, int nameBytes) {
    if (checkMemberName(name, nameBytes) != NameCheck::Ok) return false;
    for (int i = 0; i < nameBytes && name[i] != 0; ++i)
        if (name[i] == '*' || name[i] == '?') return false;
    // Nor may a part of it name nothing on DOS (a device such as CON, a character DOS
    // refuses): no file could be made of the member.
    return dos::namesFiles(reinterpret_cast<const char*>(name));
}

struct HookContext {
    InstallDisplay* display;
    FrameWindow* statusWindow;
};

// Every 128 output bytes: pending input goes to the install display (Escape leads to the
// exit question), so the user can switch views and scroll while a file is written.
void pollUser(void* context) {
    if (inputPending()) waitForInput(static_cast<HookContext*>(context)->display, 0);
}

void showProgress(void* context, std::uint32_t count) {
    if (count <= progressMark) return;
    FrameWindow* status = static_cast<HookContext*>(context)->statusWindow;
    if (status) status->putChar(kProgressBlock);
    progressMark += kProgressStep;
}

// The total wraps as the 32-bit field does, whatever a damaged size field holds.
void addInstalled(std::uint32_t amount) {
    installedBytes = static_cast<std::int32_t>(static_cast<std::uint32_t>(installedBytes) + amount);
}
void takeOffInstalled(std::uint32_t amount) {
    installedBytes = static_cast<std::int32_t>(static_cast<std::uint32_t>(installedBytes) - amount);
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

// Passes over the member after a No to the overwrite question. A record length that does
// not reach past the header just read is damaged: the rest of the archive is passed over.
void skipMember(long long afterHeader, std::uint32_t recordLength) {
    const long long next = static_cast<long long>(memberHeaderPos) + recordLength;
    const long long length = currentArchive->length();
    if (next < afterHeader || next >= length)
        currentArchive->seek(0, 2);
    else
        currentArchive->seek(next, 0);
}

} // namespace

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

int reportChecksumFailure(int atEnd) {
    if (!atEnd) {
        if (lzhufDecoder.blockSumFailed == 0) lzhufDecoder.blockSumFailed = 1;
        return 0;
    }
    if (lzhufDecoder.blockSumFailed == 0) return 0;
    if (localCopyInUse) {
        lzhufDecoder.blockSumFailed = 0;
        return kLocalCopyFailed;
    }
    askExitToSystem(kDataCrcQuestion);
    lzhufDecoder.blockSumFailed = 0;
    crcErrorSeen = 1;
    return 1;
}

namespace {

// The answer of a step after which the extraction goes on.
constexpr int kGoOn = -1;

// The destination and a backslash at the start of path; answers where the name goes. A
// destination that leaves no room for the longest name ends the program.
std::size_t startPath(const char* destination, char* path) {
    std::size_t at = 0;
    if (destination) {
        at = std::strlen(destination);
        if (at + 1 + kMaxNameBytes + 1 > kPathBytes)
            fatalError("Unable to open file ", destination);
        std::memcpy(path, destination, at);
        if (at == 0 || path[at - 1] != '\\') path[at++] = '\\';
    }
    path[at] = '\0';
    return at;
}

// A member refused for its name: the name is shown in the status window before the
// damaged-header question, so the user sees which member it was (control bytes as '?').
int refuseName(FrameWindow* statusWindow, const unsigned char* name) {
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

// The header check: the fixed part (the end of the list, or an archive that ends early),
// then the name after the destination in path, its sum and its safety. kGoOn with header,
// path and the position after the header filled in, else the result of extractMember.
int readCheckedHeader(Stream& archive, const char* destination, MemberHeader& header, char* path,
                      long long& afterHeader, FrameWindow* statusWindow) {
    memberHeaderPos = static_cast<std::uint32_t>(archive.tell());
    const bool complete = readMemberHeader(archive, header);
    if (std::uint64_t{memberHeaderPos} + kMemberFixedBytes > currentArchiveSize ||
        (complete && header.size == kEndOfMembersSize))
        return kArchiveFinished;
    // A local copy that ends early has failed; the floppy's archive simply ends.
    if (!complete) return localCopyInUse ? kLocalCopyFailed : kArchiveFinished;

    const std::size_t at = startPath(destination, path);
    unsigned char field[4];
    if (archive.read(field, kNameLengthBytes) != kNameLengthBytes) return damagedHeader();
    const int nameBytes = nameByteCount(static_cast<std::int16_t>(field[0] | field[1] << 8));
    if (nameBytes < 0) return damagedHeader();
    unsigned char* name = reinterpret_cast<unsigned char*>(path + at);
    if (archive.read(name, nameBytes) != static_cast<std::size_t>(nameBytes))
        return damagedHeader();
    name[nameBytes] = '\0'; // a name without its own terminator still ends here
    if (archive.read(field, kHeaderSumBytes) != kHeaderSumBytes) return damagedHeader();
    if (littleEndian32(field) != headerSum(header.size, header.modificationTime, name, nameBytes))
        return damagedHeader();
    if (!nameIsSafe(name, nameBytes)) return refuseName(statusWindow, name);
    afterHeader = archive.tell();
    return kGoOn;
}

// The version warning when this member's stamp differs from the last member's.
void warnOfVersionChange(std::uint32_t versionStamp) {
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

// A member that is not installed because of what stands at its place (path; link: the
// part of it that is a link): the member is named in the status window and a warning says
// what is in the way; the end of the run says that files were not installed.
void warnNotInstalled(dos::FilePlace place, const char* path, const std::string& link,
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
    filesNotInstalled = 1;
}

// The same before the member is expanded: it is passed over, the archive at the next record.
void passOver(dos::FilePlace place, const char* path, const std::string& link,
              const MemberHeader& header, long long afterHeader, FrameWindow* statusWindow) {
    warnNotInstalled(place, path, link, statusWindow);
    skipMember(afterHeader, header.recordLength);
}

// What stands at the member's place decides whether it can go there: not through a link
// (on the way to it: the destination, a directory of the member's, or the file itself),
// nor over a directory; an existing file only after the overwrite question (until a Yes
// answers it for the rest of the run) and only when it may be replaced (not read-only, not
// in use). A member that cannot go is passed over and the rest of the archive goes on; a
// file that stays is still a readme of the readme archive. kMemberDone when the member was
// passed over; else kGoOn.
int checkPlace(const char* path, const MemberHeader& header, long long afterHeader,
               FrameWindow* statusWindow, ReadmeRegistry* readmes) {
    std::string link;
    const dos::FilePlace place = dos::filePlace(path, &link);
    if (place == dos::FilePlace::Free) return kGoOn;
    if (place == dos::FilePlace::Link || place == dos::FilePlace::NotAFile) {
        passOver(place, path, link, header, afterHeader, statusWindow);
        return kMemberDone;
    }
    if (!overwriteAll) {
        if (statusWindow) showMemberName(*statusWindow, path);
        QuestionBox box(nullptr, kQuestionTop, kQuestionLeft, kOverwriteQuestion, questionScheme);
        if (box.boxStatus) fatalOutOfMemory();
        if (runQuestion(box) == Answer::No) {
            skipMember(afterHeader, header.recordLength);
            if (readmes) readmes->registerReadme(path);
            return kMemberDone;
        }
        overwriteAll = 1;
    }
    if (place == dos::FilePlace::File) return kGoOn;
    passOver(place, path, link, header, afterHeader, statusWindow);
    if (readmes) readmes->registerReadme(path);
    return kMemberDone;
}

// The file's directory goes into the tree (unless the archive keeps out of it), which is
// redrawn when it gained a node.
void noteDirectory(char* path, InstallDisplay* display, DirectoryTree& tree) {
    char* slash = std::strrchr(path, '\\');
    if (slash) *slash = '\0';
    const int gained = (archiveOptionMask & 1u) == 0 && slash ? tree.recordDirectory(path) : 0;
    if (slash) *slash = '\\';
    if (display && gained) redrawTree(*display, tree);
}

// Makes the member's temporary file beside its place, making the missing directories (one
// cluster each) when it cannot be made at once; a file that cannot be made ends the program.
void openTemporary(MemberTemporary& temporary, char* path) {
    int error = temporary.create(path);
    if (error == dos::kInsufficientMemory) fatalOutOfMemory();
    if (error != 0) {
        char* slash = std::strrchr(path, '\\');
        if (slash) *slash = '\0';
        const int made = slash ? makePath(path) : 0;
        if (made == 0) fatalError("Can't create directory - ", path);
        addInstalled(static_cast<std::uint32_t>(made) * clusterBytes);
        *slash = '\\';
        error = temporary.create(path);
        if (error == dos::kInsufficientMemory) fatalOutOfMemory();
        if (error != 0) fatalError("Unable to open file ", "");
    }
    temporary.stream()->setBuffer(kOutputBufferBytes);
}

// Expands the member's data into its temporary with progress and user input, counts its
// clusters in `amount` and checks its sums. A failed sum removes the temporary before the
// question (the data cannot be trusted, and a damaged size field must not leave a large
// file behind either) and gives the result of extractMember; else kGoOn.
int expandAndVerify(Stream& archive, MemberTemporary& temporary, const MemberHeader& header,
                    InstallDisplay* display, FrameWindow* statusWindow, std::uint32_t& amount) {
    amount = 0;
    if (header.size == 0) return kGoOn;
    HookContext context{display, statusWindow};
    ExpandHooks hooks;
    hooks.interrupt = pollUser;
    hooks.progress = showProgress;
    hooks.context = &context;
    expandMember(lzhufDecoder, header.size, *temporary.stream(), &hooks);
    amount = clusterAmount(header.size, clusterBytes);
    addInstalled(amount);
    checkFinalSum(lzhufDecoder);
    if (lzhufDecoder.blockSumFailed) {
        temporary.discard();
        takeOffInstalled(amount);
    }
    const int r = reportChecksumFailure(1);
    if (r == kLocalCopyFailed) return kLocalCopyFailed;
    if (r != 0) return kArchiveFinished;
    if (lzhufDecoder.storedSum == 0) archive.getc(); // the pad byte after a zero final sum
    return kGoOn;
}

// Closes the temporary, gives it the member's time and checks its size: a short file is a
// full disk (the end of the program) or a failed local copy, and goes. A whole one takes
// the member's name; if what stands there can no longer be replaced, a warning says so.
// kMemberDone, or kLocalCopyFailed.
int finishFile(MemberTemporary& temporary, const char* path, const MemberHeader& header,
               std::uint32_t amount, FrameWindow* installedWindow, FrameWindow* statusWindow,
               ReadmeRegistry* readmes) {
    const bool written = temporary.close() == 0;
    dos::setFileTime(temporary.path(), memberDateTime(header.modificationTime));
    if (!written || dos::fileSizeBySearch(temporary.path()) < static_cast<long long>(header.size)) {
        temporary.discard();
        takeOffInstalled(amount);
        if (!localCopyInUse) fatalError("Error writing file (Full disk?) - ", path);
        return kLocalCopyFailed;
    }
    if (temporary.commit(path) != 0) {
        // The place changed while the member was expanded.
        takeOffInstalled(amount);
        std::string link;
        const dos::FilePlace place = dos::filePlace(path, &link);
        warnNotInstalled(place, path, link, statusWindow);
        if (readmes && place != dos::FilePlace::Free && place != dos::FilePlace::Link &&
            place != dos::FilePlace::NotAFile)
            readmes->registerReadme(path);
        return kMemberDone;
    }
    if (readmes) readmes->registerReadme(path);
    if (installedWindow) showInstalledSize(*installedWindow, installedBytes);
    return kMemberDone;
}

} // namespace

int extractMember(const char* destination, FrameWindow* installedWindow, FrameWindow* statusWindow,
                  InstallDisplay* display, DirectoryTree& tree, ReadmeRegistry* readmes) {
    Stream& archive = *currentArchive;
    resetInput(lzhufDecoder, archive);
    progressMark = kProgressStep;

    MemberHeader header;
    char path[kPathBytes];
    long long afterHeader = 0;
    int r = readCheckedHeader(archive, destination, header, path, afterHeader, statusWindow);
    if (r != kGoOn) return r;
    warnOfVersionChange(header.versionStamp);
    r = checkPlace(path, header, afterHeader, statusWindow, readmes);
    if (r != kGoOn) return r;
    noteDirectory(path, display, tree);
    MemberTemporary temporary;
    openTemporary(temporary, path);
    if (statusWindow) showMemberName(*statusWindow, path);
    std::uint32_t amount = 0;
    r = expandAndVerify(archive, temporary, header, display, statusWindow, amount);
    if (r != kGoOn) return r;
    return finishFile(temporary, path, header, amount, installedWindow, statusWindow, readmes);
}

} // namespace vlm
