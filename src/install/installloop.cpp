#include "install/installloop.h"

#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "config/progman.h"
#include "config/wmtini.h"
#include "display/display_event.h"
#include "display/installdisplay.h"
#include "display/text.h"
#include "display/tree.h"
#include "install/current_archive.h"
#include "install/extract.h"
#include "install/local_copy.h"
#include "install/seen_archives.h"
#include "options/dialogue.h"
#include "options/drives.h"
#include "options/install_config.h"
#include "options/option_table.h"
#include "options/windows_settings.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "platform/stream.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/exits.h"
#include "ui/interactor.h"
#include "ui/menu.h"
#include "ui/program.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace vlm {

std::uint32_t currentArchiveSize = 0;
std::uint32_t archiveOptionMask = 0;
std::uint16_t localCopyInUse = 0;

namespace {

constexpr int kPathBytes = 128;
// The windows of the installation screen.
constexpr int kSummaryTop = 2, kSummaryLeft = 56;
constexpr int kStatusTop = 17, kStatusLeft = 42, kStatusHeight = 5, kStatusWidth = 37;
constexpr int kInstalledTop = 14, kInstalledLeft = 42, kInstalledHeight = 3, kInstalledWidth = 14;
constexpr int kNoArchivesTop = 15, kNoArchivesLeft = 45;
constexpr int kNoticeTop = 3, kNoticeLeft = 42;

void closeArchive() {
    if (currentArchive == localCopyStream) localCopyStream = nullptr;
    destroy(currentArchive);
    currentArchive = nullptr;
}

// Opens an archive on the floppy (or the copy) for reading with the large buffer, or ends
// the program.
Stream* openArchive(const char* path) {
    Stream* stream = openFileOrStop(path, "rb");
    if (!stream) fatalError("Unable to open file ", path);
    stream->setBuffer(kArchiveBufferBytes);
    return stream;
}

std::uint32_t lengthOf(Stream& stream) {
    stream.seek(0, 2);
    const long long length = stream.tell();
    stream.seek(0, 0);
    stream.clearError();
    return static_cast<std::uint32_t>(length);
}

std::uint32_t read32(Stream& stream, bool& ok) {
    unsigned char b[4] = {};
    ok = stream.read(b, 4) == 4;
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

void statusMessage(FrameWindow& status, const char* text) {
    status.moveTo(0, 0);
    status.clearToEnd();
    status.puts(text);
}

// Replaces the last component of a path (after its last backslash) by a name.
void replaceLastComponent(char* path, const char* name) {
    char* slash = std::strrchr(path, '\\');
    char* at = slash ? slash + 1 : path;
    const std::size_t room = kPathBytes - static_cast<std::size_t>(at - path) - 1;
    std::strncpy(at, name, room);
    at[room] = '\0';
}

// One call of the loop: the screen, the set of archives met and the state of the disk.
class InstallationRun {
  public:
    explicit InstallationRun(InstallConfig& config) : config_(config) {}

    void run();

  private:
    enum class State { Prompt, PromptDirect, Scan, Archive, Next, Done };

    void setUp();
    void readmeStep();
    void diskLoop();
    void completion();

    State scan();
    State archive();
    State next();
    State noArchives();
    bool installReadme(bool quietly);
    void lateReadme();
    void showDiskNotice();
    void releaseDiskNotice();
    void makeLocalCopy();
    void copyArchive(char* path, Stream* copy);
    void extractArchive(const char* directory);
    void backToFloppy();

    InstallConfig& config_;
    SeenArchives seenArchives_;
    std::int16_t archivesRemaining_ = 0;
    std::uint16_t diskNotNeeded_ = 0;
    // Of the disk being scanned: an archive met before in this run, one met for the first
    // time.
    std::uint16_t metAgain_ = 0;
    std::uint16_t metNew_ = 0;
    std::uint16_t readmePresent_ = 0;
    char* notice_ = nullptr;
    MessageWindow* noticeWindow_ = nullptr;
    char path_[kPathBytes] = {};
    dos::FindData match_;

    // The readme files the readme archive brought, and the directories filled so far; the
    // display shows both.
    ReadmeRegistry readmes_;
    DirectoryTree dirTree_;
    Menu* summary_ = nullptr;
    InstallDisplay* display_ = nullptr;
    FrameWindow* status_ = nullptr;
    FrameWindow* installed_ = nullptr;
};

void InstallationRun::run() {
    setUp();
    readmeStep();
    diskLoop();
    completion();
}

void InstallationRun::setUp() {
    if (!seenArchives_.valid()) fatalOutOfMemory();
    mouseSetHandler(2, EventQueue::onMousePress);
    if (!allocateDecoder(lzhufDecoder)) fatalOutOfMemory();

    summary_ = create<Menu>(nullptr, kSummaryTop | kMenuDisplayOnly, kSummaryLeft, mainMenuScheme,
                            summarySet, summaryMenu);
    if (!summary_ || summary_->status == kStatusOutOfMemory) fatalOutOfMemory();
    display_ =
        create<InstallDisplay>(nullptr, kDisplayTop, kDisplayLeft, kDisplayHeight, kDisplayWidth,
                               displayScheme, config_.destinationPath, true, readmes_);
    if (!display_ || display_->status == kStatusOutOfMemory) fatalOutOfMemory();

    display_->moveTo(1, 0);
    display_->useHighlight();
    appendText(*display_, kHelpText);
    display_->setTitle("     Please wait ...     ");
    display_->treeViewer->goToStart();
    placeHardwareCursor();

    status_ = create<FrameWindow>(nullptr, kStatusTop, kStatusLeft, kStatusHeight, kStatusWidth,
                                  panelScheme, true);
    if (!status_ || status_->status == kStatusOutOfMemory) fatalOutOfMemory();
    installed_ = create<FrameWindow>(nullptr, kInstalledTop, kInstalledLeft, kInstalledHeight,
                                     kInstalledWidth, installedScheme, true);
    if (!installed_ || installed_->status == kStatusOutOfMemory) fatalOutOfMemory();

    if (monochromeDisplay)
        installed_->useHighlight();
    else
        display_->useNormal();
    installed_->setTitle("Installed :");
    showInstalledSize(*installed_, 0);

    dirTree_.startDirTree(config_.destinationPath, config_.destinationDepth);
    archivesRemaining_ = selectionArchives(config_.selection);
}

// Installs the readme archive of the disk in the drive, if it holds one: its files are
// registered as readme texts. False when there is none. Quietly: a disk that is not there
// has none, without the disk error question (the scan of the disk has asked already).
bool InstallationRun::installReadme(bool quietly) {
    std::snprintf(path_, sizeof path_, "%c:.\\readme.z", config_.sourceDrive);
    if (quietly) {
        dos::PlainDiskErrors plainly;
        currentArchive = openFileOrStop(path_, "rb");
    } else {
        currentArchive = openFileOrStop(path_, "rb");
    }
    if (!currentArchive) return false;
    currentArchiveSize = lengthOf(*currentArchive);
    archiveOptionMask = 0; // its directory goes into the tree
    bool ok = false;
    // Without the magic number the members start at offset 4.
    if (read32(*currentArchive, ok) == kArchiveMagic && ok) currentArchive->seek(6, 1);
    while (extractMember(config_.destinationPath, installed_, status_, nullptr, dirTree_,
                         &readmes_) != 0) {
    }
    closeArchive();
    return true;
}

// The readme archive was not on the first disk but is on this one: it is installed now,
// the tree shows its directory and the readme files can be picked from here on.
void InstallationRun::lateReadme() {
    if (!installReadme(true)) return;
    readmePresent_ = 1;
    TextViewer& tree = *display_->treeViewer;
    const int line = tree.currentLine;
    dirTree_.drawDirTree(*display_);
    if (display_->currentViewer == display_->treeViewer) {
        tree.goToLine(line);
        tree.redrawFrom(0);
        if (readmes_.registerReadme(nullptr) > 0) display_->setTitle(kTitleToReadme);
    }
    readmes_.readmeMenuCount = -1; // a pick before now found no files; the next one counts them
}

void InstallationRun::readmeStep() {
    status_->setTitle("Installing... ");
    // A set whose first disk lacks the readme archive gets it from the disk that holds
    // it, when that disk is met; only when none had it does the end of the loop say so.
    readmePresent_ = installReadme(false) ? 1 : 0;

    // The help text's last two lines (the blank one and " Installing readme files ...")
    // go; the document keeps an empty line after the last loaded one.
    TextViewer& tree = *display_->treeViewer;
    tree.goToLine(tree.lineCount - 2);
    tree.deleteLine();
    tree.deleteLine();
    display_->setTitle(kTitleToTree);

    status_->moveTo(0, 0);
    status_->clearToEnd();
    if (readmes_.registerReadme(nullptr) > 0) status_->puts("Readme files installed. ");
    status_->puts("Press\nany key to commence installation");
    display_->currentViewer->goToStart();
    placeHardwareCursor();
    waitForInput(1);

    dirTree_.drawDirTree(*display_);
    display_->currentViewer->goToStart();
    placeHardwareCursor();
    display_->setTitle(readmePresent_ && readmes_.registerReadme(nullptr) > 0
                           ? kTitleToReadme
                           : "readme files  unavailable");
}

void InstallationRun::diskLoop() {
    diskNotNeeded_ = 0;
    // The disk that held the readme archive is scanned first, without a prompt.
    State state = archivesRemaining_ == 0 ? State::Done : State::Scan;
    while (state != State::Done) {
        switch (state) {
        case State::Prompt:
            if (archivesRemaining_ <= 0) {
                state = State::Done;
                break;
            }
            [[fallthrough]];
        case State::PromptDirect:
            status_->moveTo(0, 0);
            status_->clearToEnd();
            if (diskNotNeeded_) status_->puts(" Disk not needed.");
            status_->puts(" Insert next disk\n in source drive");
            status_->puts(" and press a key");
            {
                dos::DiskRequest asking;
                waitForInput(display_, 1);
            }
            state = State::Scan;
            break;
        case State::Scan:
            state = scan();
            break;
        case State::Archive:
            state = archive();
            break;
        case State::Next:
            state = next();
            break;
        case State::Done:
            break;
        }
    }
}

InstallationRun::State InstallationRun::noArchives() {
    MessageWindow window(nullptr, kNoArchivesTop, kNoArchivesLeft, messageScheme, kNoArchivesText);
    if (window.status == kStatusOutOfMemory) fatalOutOfMemory();
    dos::DiskRequest asking;
    waitForInput(display_, 0);
    return State::PromptDirect;
}

InstallationRun::State InstallationRun::scan() {
    diskNotNeeded_ = 1;
    metAgain_ = 0;
    metNew_ = 0;
    std::snprintf(path_, sizeof path_, "%c:.\\*.vlm", config_.sourceDrive);
    const bool found = dos::findFirst(path_, 0, match_) == 0;
    // The readme archive not met yet may be on this disk (the path is left naming it, in
    // the directory of the matches).
    if (!readmePresent_) lateReadme();
    if (!found) return noArchives();
    showDiskNotice();
    return State::Archive;
}

InstallationRun::State InstallationRun::archive() {
    replaceLastComponent(path_, match_.name);
    currentArchive = openArchive(path_);
    currentArchiveSize = lengthOf(*currentArchive);

    bool ok = false;
    if (read32(*currentArchive, ok) != kArchiveMagic || !ok) {
        showWarning("Cannot read %s : Old file header format", path_);
        closeArchive();
        return State::Next;
    }
    archiveOptionMask = read32(*currentArchive, ok);
    unsigned char number[2] = {};
    currentArchive->read(number, 2);
    const std::uint16_t archiveNumber = static_cast<std::uint16_t>(number[0] | number[1] << 8);

    // An archive met before (installed or not needed) is passed over: a disk met again
    // installs only what it holds that is new.
    if (seenArchives_.contains(archiveNumber)) {
        metAgain_ = 1;
        closeArchive();
        return State::Next;
    }
    seenArchives_.add(archiveNumber);
    metNew_ = 1;

    if ((archiveOptionMask & config_.selection) != archiveOptionMask) {
        closeArchive();
        return State::Next;
    }
    diskNotNeeded_ = 0;
    makeLocalCopy();
    extractArchive((archiveOptionMask & SEL_WINDOWS_DIR) ? windowsDirectory
                                                         : config_.destinationPath);
    --archivesRemaining_;
    closeArchive();
    if (localCopyInUse) {
        localCopyInUse = 0;
        statusMessage(*status_, "Deleting archive ...");
        dos::removeFile(localCopyPath);
        release(localCopyPath);
        localCopyPath = nullptr;
    }
    return State::Next;
}

// The next archive of the disk, or the end of the disk. A disk that held nothing new is
// one installed already: the warning is the moment at which the user changes the disk, and
// the drive is scanned afresh.
InstallationRun::State InstallationRun::next() {
    if (dos::findNext(match_) == 0) return State::Archive;
    if (metAgain_ && !metNew_) {
        {
            dos::DiskRequest asking;
            showWarning(" This archive/disk has already been installed.");
        }
        releaseDiskNotice();
        return State::Scan;
    }
    releaseDiskNotice();
    return State::Prompt;
}

void InstallationRun::extractArchive(const char* directory) {
    for (;;) {
        const int result =
            extractMember(directory, installed_, status_, display_, dirTree_, nullptr);
        if (result == kArchiveFinished) return;
        if (result == kLocalCopyFailed) backToFloppy();
    }
}

// The copy could not be read or the destination filled up: the copy goes, which frees
// its space, and the failed member is expanded again from the floppy.
void InstallationRun::backToFloppy() {
    statusMessage(*status_, "Disk error.\nUnarchiving from floppy disk");
    closeArchive();
    currentArchive = openArchive(path_);
    currentArchive->seek(archivePositionOfCopy(memberHeaderPos), 0);
    localCopyInUse = 0;
    if (localCopyPath) {
        dos::removeFile(localCopyPath);
        release(localCopyPath);
        localCopyPath = nullptr;
    }
}

void InstallationRun::showDiskNotice() {
    replaceLastComponent(path_, "setup.upd");
    Stream* file = openFileOrStop(path_, "rt");
    if (!file) return;
    const std::int16_t length = static_cast<std::int16_t>(lengthOf(*file) & 0xFFFF);
    if (length >= 1 && length < kNoticeLimit) {
        notice_ = static_cast<char*>(allocate(static_cast<std::size_t>(length) + 1));
        if (!notice_) fatalOutOfMemory();
        const std::size_t got = file->read(notice_, static_cast<std::size_t>(length));
        // The last byte read (as a rule the final line end) is never shown.
        notice_[got > 0 ? got - 1 : 0] = '\0';
        if (wrapNoticeText(notice_)) {
            noticeWindow_ =
                create<MessageWindow>(nullptr, kNoticeTop, kNoticeLeft, messageScheme, notice_);
            if (!noticeWindow_ || noticeWindow_->status == kStatusOutOfMemory) fatalOutOfMemory();
        }
    }
    destroy(file);
}

void InstallationRun::releaseDiskNotice() {
    destroy(noticeWindow_);
    noticeWindow_ = nullptr;
    release(notice_);
    notice_ = nullptr;
}

// Copies the archive to TEMP (or TMP) when that drive has room for it and one cluster
// more, else to the destination directory on the same terms, else makes no copy. A place
// that cannot take the copy (no disk, a directory that refuses new files) is passed over
// without the disk error question: the next place, or the floppy, serves as well.
void InstallationRun::makeLocalCopy() {
    std::string candidate;
    bool fromEnvironment = dos::getEnv("TEMP", candidate) || dos::getEnv("TMP", candidate);
    const std::uint64_t needed = std::uint64_t{currentArchiveSize} + clusterBytes;
    for (;;) {
        const char* directory = fromEnvironment ? candidate.c_str() : config_.destinationPath;
        char* path =
            static_cast<char*>(allocate(std::strlen(directory) + std::strlen(match_.name) + 2));
        if (!path) fatalOutOfMemory();
        std::strcpy(path, directory);

        const int letter = std::tolower(static_cast<unsigned char>(path[0]));
        const int drive = letter >= 'a' && letter <= 'z' ? letter - 'a' + 1 : 0;
        Stream* copy = nullptr;
        {
            dos::PlainDiskErrors quietly;
            if (drive != 0 && dos::freeBytes(drive) > needed) {
                localCopyInUse = 1;
                const std::size_t end = std::strlen(path);
                if (end == 0 || path[end - 1] != '\\') std::strcat(path, "\\");
                std::strcat(path, match_.name);
                copy = openFileOrStop(path, "wb");
                if (!copy) localCopyInUse = 0;
            }
        }
        if (copy) {
            copyArchive(path, copy);
            return;
        }
        release(path);
        if (!fromEnvironment) return;
        fromEnvironment = false;
    }
}

// Copies the archive from its current position (after its header) into the new file, then
// reads the copy instead. Pending input is handed to the display between blocks.
void InstallationRun::copyArchive(char* path, Stream* copy) {
    adoptLocalCopy(path, copy);
    copy->setBuffer(kArchiveBufferBytes);
    unsigned char* buffer = static_cast<unsigned char*>(allocate(kArchiveBufferBytes));
    if (!buffer) fatalOutOfMemory();
    statusMessage(*status_, "Copying archive ...");
    for (;;) {
        const std::size_t got = currentArchive->read(buffer, kArchiveBufferBytes);
        if (got == 0) break;
        if (inputPending()) waitForInput(display_, 0);
        copy->write(buffer, got);
        if (inputPending()) waitForInput(display_, 0);
    }
    destroy(localCopyStream);
    localCopyStream = nullptr;
    closeArchive();
    release(buffer);
    currentArchive = openArchive(localCopyPath);
    localCopyStream = currentArchive;
}

void InstallationRun::completion() {
    if (!readmePresent_) {
        std::snprintf(path_, sizeof path_, "%c:.\\readme.z", config_.sourceDrive);
        showWarning("Unable to open file, %s, %s", path_, "readme files  unavailable");
    }
    if (config_.selection & SEL_WINDOWS_DIR) {
        if (updateProgramManager) registerGroup(windowsDirectory);
        if (autoOpen == 0) setPrototyperKey(windowsDirectory, "AutoOpen=", "No ");
        static constexpr const char* kEditorKeys[3] = {"BMP=", "ICO=", "CUR="};
        for (int k = 0; k < 3; ++k) {
            if (!editorPaths[k]) continue;
            if (editorPaths[k][0] != '\0')
                setPrototyperKey(windowsDirectory, kEditorKeys[k], editorPaths[k]);
            release(editorPaths[k]);
            editorPaths[k] = nullptr;
        }
    }
    statusMessage(*status_, "Installation complete. Press\nEscape to exit to system");
    while (displayEventStep(display_) != kWaitEscape) {
    }

    releaseDecoder(lzhufDecoder);
    destroy(installed_);
    installed_ = nullptr;
    destroy(status_);
    status_ = nullptr;
    destroy(display_);
    display_ = nullptr;
    destroy(summary_);
    summary_ = nullptr;
    seenArchives_.releaseStorage();
}

} // namespace

bool wrapNoticeText(char* text) {
    int column = 0;
    int breaks = 0;
    for (int i = 0; text[i] != '\0';) {
        if (text[i] == '\n') text[i] = ' ';
        if (column == kNoticeWidth) {
            int j = i;
            while (j > 0 && text[j] != ' ') --j;
            text[j] = '\n';
            if (j == 0) return false;
            if (++breaks == kNoticeBreakLimit) return false;
            column = 0;
            i = j + 1;
            continue;
        }
        ++column;
        ++i;
    }
    return true;
}

void runInstallation(InstallConfig& config) {
    InstallationRun run(config);
    run.run();
}

} // namespace vlm
