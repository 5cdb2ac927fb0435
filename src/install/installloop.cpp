#include "install/installloop.h"

#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "config/progman.h"
#include "config/wmtini.h"
#include "display/display_event.h"
#include "display/installdisplay.h"
#include "display/readme_registry.h"
#include "display/text.h"
#include "display/tree.h"
#include "install/archive_in_hand.h"
#include "install/extract.h"
#include "install/seen_archives.h"
#include "options/dialogue.h"
#include "options/install_config.h"
#include "options/option_table.h"
#include "platform/dos/dos.h"
#include "platform/jobs.h"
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

namespace {

constexpr int kPathBytes = InstallationLoop::kPathBytes;
// The windows of the installation screen.
constexpr int kSummaryTop = 2, kSummaryLeft = 56;
constexpr int kStatusTop = 17, kStatusLeft = 42, kStatusHeight = 5, kStatusWidth = 37;
constexpr int kInstalledTop = 14, kInstalledLeft = 42, kInstalledHeight = 3, kInstalledWidth = 14;
constexpr int kNoArchivesTop = 15, kNoArchivesLeft = 45;
constexpr int kNoticeTop = 3, kNoticeLeft = 42;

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

} // namespace

InstallationLoop::InstallationLoop(InstallConfig& config)
    : extraction(decoder, archive, config.clusterBytes), config_(config) {}

InstallationLoop::~InstallationLoop() {
    releaseDiskNotice();
    destroy(installed_);
    destroy(status_);
    destroy(display_);
    destroy(summary_);
    releaseDecoder(decoder);
}

void InstallationLoop::run() {
    setUp();
    readmeStep();
    diskLoop();
    completion();
}

void InstallationLoop::setUp() {
    if (!seenArchives.valid()) fatalOutOfMemory();
    mouseSetHandler(2, EventQueue::onMousePress);
    if (!allocateDecoder(decoder)) fatalOutOfMemory();
    extraction.useWorkers(expansionJobs());

    summary_ = create<Menu>(nullptr, kSummaryTop | kMenuDisplayOnly, kSummaryLeft, mainMenuScheme,
                            config_.summarySet, summaryMenu);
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
bool InstallationLoop::installReadme(bool quietly) {
    std::snprintf(path_, sizeof path_, "%c:.\\readme.z", config_.sourceDrive);
    if (quietly) {
        dos::PlainDiskErrors plainly;
        archive.currentArchive = openFileOrStop(path_, "rb");
    } else {
        archive.currentArchive = openFileOrStop(path_, "rb");
    }
    if (!archive.currentArchive) return false;
    Stream& readme = *archive.currentArchive;
    archive.currentArchiveSize = lengthOf(readme);
    archive.archiveOptionMask = 0; // its directory goes into the tree
    // Of its header only the magic number counts: without it the members start at offset 4.
    ArchiveHeader header;
    if (readArchiveHeaderPart(readme, header) >= kMagicBytes)
        readme.seek(header.hasMagic() ? kArchiveHeaderBytes : kMagicBytes, 0);
    while (extraction.extractMember(config_.destinationPath, installed_, status_, nullptr, dirTree_,
                                    &readmes_) != 0) {
    }
    archive.closeArchive();
    return true;
}

// The readme archive was not on the first disk but is on this one: it is installed now,
// the tree shows its directory and the readme files can be picked from here on.
void InstallationLoop::lateReadme() {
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

void InstallationLoop::readmeStep() {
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

void InstallationLoop::diskLoop() {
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
            state = archiveStep();
            break;
        case State::Next:
            state = next();
            break;
        case State::Done:
            break;
        }
    }
}

InstallationLoop::State InstallationLoop::noArchives() {
    MessageWindow window(nullptr, kNoArchivesTop, kNoArchivesLeft, messageScheme, kNoArchivesText);
    if (window.status == kStatusOutOfMemory) fatalOutOfMemory();
    dos::DiskRequest asking;
    waitForInput(display_, 0);
    return State::PromptDirect;
}

InstallationLoop::State InstallationLoop::scan() {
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

InstallationLoop::State InstallationLoop::archiveStep() {
    replaceLastComponent(path_, match_.name);
    archive.currentArchive = openArchive(path_);
    archive.currentArchiveSize = lengthOf(*archive.currentArchive);

    // The header as far as the file holds it; a magic number cut short is none.
    ArchiveHeader header;
    readArchiveHeaderPart(*archive.currentArchive, header);
    if (!header.hasMagic()) {
        showWarning("Cannot read %s : Old file header format", path_);
        archive.closeArchive();
        return State::Next;
    }
    archive.archiveOptionMask = header.optionMask;

    // An archive met before (installed or not needed) is passed over: a disk met again
    // installs only what it holds that is new.
    if (seenArchives.contains(header.archiveNumber)) {
        metAgain_ = 1;
        archive.closeArchive();
        return State::Next;
    }
    seenArchives.add(header.archiveNumber);
    metNew_ = 1;

    const std::uint32_t mask = archive.archiveOptionMask;
    if ((mask & config_.selection) != mask) {
        archive.closeArchive();
        return State::Next;
    }
    diskNotNeeded_ = 0;
    makeLocalCopy();
    extractArchive((mask & SEL_WINDOWS_DIR) ? config_.windowsDirectory : config_.destinationPath);
    --archivesRemaining_;
    archive.closeArchive();
    if (archive.localCopyInUse) {
        archive.localCopyInUse = 0;
        statusMessage(*status_, "Deleting archive ...");
        archive.removeLocalCopy();
    }
    return State::Next;
}

// The next archive of the disk, or the end of the disk. A disk that held nothing new is
// one installed already: the warning is the moment at which the user changes the disk, and
// the drive is scanned afresh.
InstallationLoop::State InstallationLoop::next() {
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

// With several jobs the members are expanded ahead from the archive's first record on, and
// again from the failed member on once the floppy is read instead of the copy.
void InstallationLoop::extractArchive(const char* directory) {
    extraction.startAhead();
    for (;;) {
        const int result =
            extraction.extractMember(directory, installed_, status_, display_, dirTree_, nullptr);
        if (result == kArchiveFinished) break;
        if (result == kLocalCopyFailed) {
            extraction.stopAhead();
            backToFloppy();
            extraction.startAhead();
        }
    }
    extraction.stopAhead();
}

// The copy could not be read or the destination filled up: the copy goes, which frees
// its space, and the failed member is expanded again from the floppy.
void InstallationLoop::backToFloppy() {
    statusMessage(*status_, "Disk error.\nUnarchiving from floppy disk");
    archive.closeArchive();
    archive.currentArchive = openArchive(path_);
    archive.currentArchive->seek(archivePositionOfCopy(extraction.memberHeaderPos), 0);
    archive.localCopyInUse = 0;
    archive.removeLocalCopy();
}

void InstallationLoop::showDiskNotice() {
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

void InstallationLoop::releaseDiskNotice() {
    destroy(noticeWindow_);
    noticeWindow_ = nullptr;
    release(notice_);
    notice_ = nullptr;
}

// Copies the archive to TEMP (or TMP) when that drive has room for it and one cluster
// more, else to the destination directory on the same terms, else makes no copy. A place
// that cannot take the copy (no disk, a directory that refuses new files) is passed over
// without the disk error question: the next place, or the floppy, serves as well.
void InstallationLoop::makeLocalCopy() {
    std::string candidate;
    bool fromEnvironment = dos::getEnv("TEMP", candidate) || dos::getEnv("TMP", candidate);
    const std::uint64_t needed = std::uint64_t{archive.currentArchiveSize} + config_.clusterBytes;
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
                archive.localCopyInUse = 1;
                const std::size_t end = std::strlen(path);
                if (end == 0 || path[end - 1] != '\\') std::strcat(path, "\\");
                std::strcat(path, match_.name);
                copy = openFileOrStop(path, "wb");
                if (!copy) archive.localCopyInUse = 0;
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
void InstallationLoop::copyArchive(char* path, Stream* copy) {
    archive.adoptLocalCopy(path, copy);
    copy->setBuffer(kArchiveBufferBytes);
    unsigned char* buffer = static_cast<unsigned char*>(allocate(kArchiveBufferBytes));
    if (!buffer) fatalOutOfMemory();
    statusMessage(*status_, "Copying archive ...");
    for (;;) {
        const std::size_t got = archive.currentArchive->read(buffer, kArchiveBufferBytes);
        if (got == 0) break;
        if (inputPending()) waitForInput(display_, 0);
        copy->write(buffer, got);
        if (inputPending()) waitForInput(display_, 0);
    }
    destroy(archive.localCopyStream);
    archive.localCopyStream = nullptr;
    archive.closeArchive();
    release(buffer);
    archive.currentArchive = openArchive(archive.localCopyPath);
    archive.localCopyStream = archive.currentArchive;
}

void InstallationLoop::completion() {
    if (!readmePresent_) {
        std::snprintf(path_, sizeof path_, "%c:.\\readme.z", config_.sourceDrive);
        showWarning("Unable to open file, %s, %s", path_, "readme files  unavailable");
    }
    if (config_.selection & SEL_WINDOWS_DIR) {
        const char* windows = config_.windowsDirectory;
        if (config_.updateProgramManager) registerGroup(windows);
        if (config_.autoOpen == 0) setPrototyperKey(windows, "AutoOpen=", "No ");
        static constexpr const char* kEditorKeys[3] = {"BMP=", "ICO=", "CUR="};
        for (int k = 0; k < 3; ++k)
            if (config_.editorPaths[k][0] != '\0')
                setPrototyperKey(windows, kEditorKeys[k], config_.editorPaths[k]);
    }
    statusMessage(*status_, "Installation complete. Press\nEscape to exit to system");
    while (displayEventStep(display_) != kWaitEscape) {
    }

    releaseDecoder(decoder);
    destroy(installed_);
    installed_ = nullptr;
    destroy(status_);
    status_ = nullptr;
    destroy(display_);
    display_ = nullptr;
    destroy(summary_);
    summary_ = nullptr;
    seenArchives.releaseStorage();
}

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

InstallOutcome runInstallation(InstallConfig& config) {
    InstallationLoop loop(config);
    loop.run();
    return loop.outcome();
}

} // namespace vlm
