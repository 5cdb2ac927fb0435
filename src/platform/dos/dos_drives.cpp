// The drive table: which host directory each drive letter stands for, the disk in each
// multi-disk drive, the current drive and directories, and the critical-error hook.
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_folder_disk.h"
#include "platform/dos/dos_names.h"
#include "platform/images/image_open.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace vlm::dos {

namespace {

constexpr int kDrives = 26;
detail::Drive drives[kDrives];
int current = 1;
bool initialized = false; // the table is read on first use when nobody read it before
std::vector<std::string> setupProblems;

CriticalAction ignoreAll(const CriticalError&) {
    return CriticalAction::Ignore;
}
CriticalHandler handler = ignoreAll;
int plainDiskErrors = 0; // PlainDiskErrors alive: the handler is not asked

std::string workingDirectory() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return {};
    return buf;
}

// Makes a host directory absolute and drops ".", empty components and trailing slashes.
// ".." is kept as written: it is the user's mapping and the host resolves it.
std::string absolute(const std::string& dir, const std::string& base) {
    std::string path = (!dir.empty() && dir[0] == '/') ? dir : base + "/" + dir;
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (!part.empty() && part != ".") out += "/" + part;
        i = j + 1;
    }
    return out.empty() ? "/" : out;
}

std::vector<std::string> splitDisks(const char* value, const std::string& base) {
    std::vector<std::string> disks;
    std::string all = value;
    std::size_t i = 0;
    while (i <= all.size()) {
        std::size_t j = all.find(':', i);
        if (j == std::string::npos) j = all.size();
        if (j > i) disks.push_back(absolute(all.substr(i, j - i), base));
        i = j + 1;
    }
    return disks;
}

// A count of bytes in decimal digits; false for anything else (a sign, blanks, nothing).
bool parseBytes(const char* text, long long& value) {
    if (!*text) return false;
    value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        if (value > (LLONG_MAX - 9) / 10) return false;
        value = value * 10 + (*p - '0');
    }
    return true;
}

// True when `name=value` is a drive mapping VLMSETUP_DRIVE_<L> (not a size variable).
bool isMapping(const char* entry) {
    static const char prefix[] = "VLMSETUP_DRIVE_";
    std::size_t n = sizeof prefix - 1;
    return std::strncmp(entry, prefix, n) == 0 && entry[n] >= 'A' && entry[n] <= 'Z' &&
           entry[n + 1] == '=';
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The default C:, ${XDG_DATA_HOME:-$HOME/.local/share}/vlmsetup/c, and the existing
// directory below which it is made (XDG_DATA_HOME, else HOME). Only what lies below that
// directory is ever made: a home that is not there is not made from the root. False with
// the problem, and how to set C: up, when there is no such directory.
bool defaultCDirectory(std::string& dir, std::string& below, std::string& problem) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string why;
    if (data && data[0] == '/') {
        below = absolute(data, "/");
        dir = absolute(below + "/vlmsetup/c", "/");
        if (isDirectory(below)) return true;
        why = std::string("XDG_DATA_HOME (") + data + ") is not an existing directory";
    } else if (home && home[0] == '/') {
        below = absolute(home, "/");
        dir = absolute(below + "/.local/share/vlmsetup/c", "/");
        if (isDirectory(below)) return true;
        why = std::string("HOME (") + home + ") is not an existing directory";
    } else if (home && home[0]) {
        why = std::string("HOME (") + home + ") is not an absolute path";
    } else {
        why = "HOME is not set";
    }
    problem = "drive C: has no folder: " + why +
              ". Set HOME or XDG_DATA_HOME to an existing directory, or map the drives "
              "yourself (for example VLMSETUP_DRIVE_A=. VLMSETUP_DRIVE_C=DIR).";
    return false;
}

// Makes the missing folders of `dir` below the existing directory `below`: the folders of
// the data directory with the owner's rights alone, as such folders are made, and the
// drive's own two open to reading.
void makeDirectoriesBelow(const std::string& dir, const std::string& below) {
    if (below.empty() || !detail::within(dir, below)) return;
    const std::size_t ours = dir.size() - std::string("/vlmsetup/c").size();
    std::size_t i = below.size() == 1 ? 1 : below.size() + 1;
    while (i <= dir.size()) {
        std::size_t j = dir.find('/', i);
        if (j == std::string::npos) j = dir.size();
        ::mkdir(dir.substr(0, j).c_str(), j > ours ? 0755 : 0700);
        i = j + 1;
    }
}

// The DOS names of a relative host path, as far as DOS can see them: a component that
// has no DOS name ends the list there.
std::vector<std::string> components(const std::string& rel) {
    std::vector<std::string> out;
    std::string name;
    std::size_t i = 0;
    while (i < rel.size()) {
        std::size_t j = rel.find('/', i);
        if (j == std::string::npos) j = rel.size();
        if (j > i) {
            if (!detail::dosName(rel.substr(i, j - i), nullptr, &name)) break;
            out.push_back(name);
        }
        i = j + 1;
    }
    return out;
}

// Finds the current drive: the deepest mapped directory holding the working directory,
// else A: when mapped, else the first mapped drive. Sets that drive's current directory.
void findCurrentDrive(const std::string& cwd) {
    std::string cwdReal = detail::realPath(cwd);
    int best = 0;
    std::size_t bestLength = 0;
    std::string bestRoot;
    if (!cwdReal.empty()) {
        for (int d = 0; d < kDrives; ++d) {
            if (drives[d].disks.empty()) continue;
            std::string root = detail::realPath(drives[d].disks[drives[d].disk]);
            if (root.empty() || !detail::within(cwdReal, root)) continue;
            if (best == 0 || root.size() > bestLength) {
                best = d + 1;
                bestLength = root.size();
                bestRoot = root;
            }
        }
    }
    if (best != 0) {
        current = best;
        std::string rel = cwdReal.substr(bestRoot.size() == 1 ? 0 : bestRoot.size());
        drives[best - 1].cwd = components(rel);
        return;
    }
    current = 1;
    if (!drives[0].disks.empty()) return;
    for (int d = 0; d < kDrives; ++d) {
        if (!drives[d].disks.empty()) {
            current = d + 1;
            return;
        }
    }
}

} // namespace

void initDrives() {
    initialized = true;
    for (auto& d : drives) d = detail::Drive{};
    setupProblems.clear();
    std::string cwd = workingDirectory();
    bool anyMapping = false;
    for (char** e = environ; e && *e; ++e) anyMapping = anyMapping || isMapping(*e);

    char name[32];
    if (anyMapping) {
        for (int d = 0; d < kDrives; ++d) {
            std::snprintf(name, sizeof name, "VLMSETUP_DRIVE_%c", 'A' + d);
            if (const char* value = std::getenv(name)) drives[d].disks = splitDisks(value, cwd);
        }
    } else {
        if (!cwd.empty()) drives[0].disks.push_back(cwd);
        std::string c, below, problem;
        if (defaultCDirectory(c, below, problem)) {
            drives[2].disks.push_back(c);
            drives[2].createBelow = below;
        } else {
            setupProblems.push_back(problem);
        }
    }
    for (int d = 0; d < kDrives; ++d) {
        std::snprintf(name, sizeof name, "VLMSETUP_DRIVE_SIZE_%c", 'A' + d);
        const char* value = std::getenv(name);
        if (!value) continue;
        if (!parseBytes(value, drives[d].capacity)) {
            drives[d].capacity = -1;
            setupProblems.push_back(std::string(name) + "=" + value +
                                    " is not a number of bytes: give the drive's capacity in "
                                    "decimal digits (for example 1457664).");
        }
    }
    findCurrentDrive(cwd);
}

std::vector<std::string> driveSetupProblems() {
    if (!initialized) initDrives();
    return setupProblems;
}

int currentDrive() {
    if (!initialized) initDrives();
    return current;
}

std::string currentDirectory(int number) {
    std::string out = "\\";
    if (detail::Drive* d = detail::drive(number)) {
        for (std::size_t i = 0; i < d->cwd.size(); ++i) {
            if (i) out += '\\';
            out += d->cwd[i];
        }
    }
    return out;
}

bool driveValid(int number) {
    return detail::drive(number) != nullptr;
}

bool diskPresent(int number) {
    return detail::diskOf(number).present(number);
}

int diskCount(int number) {
    detail::Drive* d = detail::drive(number);
    return d ? static_cast<int>(d->disks.size()) : 0;
}

void insertDisk(int number, int index) {
    detail::Drive* d = detail::drive(number);
    if (!d || index < 0 || static_cast<std::size_t>(index) >= d->disks.size()) return;
    if (d->disk != static_cast<std::size_t>(index)) {
        // An image taken out is let go; it is read afresh when it is in the drive again.
        if (d->disk < d->images.size() && d->images[d->disk]) d->images[d->disk]->takeOut();
        d->disk = static_cast<std::size_t>(index);
        d->cwd.clear(); // a fresh disk is read from its root
    }
}

void insertNextDisks() {
    for (int number = 1; number <= kDrives; ++number) {
        detail::Drive* d = detail::drive(number);
        if (d && d->disks.size() > 1)
            insertDisk(number, static_cast<int>((d->disk + 1) % d->disks.size()));
    }
}

std::string hostRoot(int number) {
    detail::Drive* d = detail::drive(number);
    if (!d || detail::imageDisk(number)) return {};
    return d->disks[d->disk];
}

PlainDiskErrors::PlainDiskErrors() {
    ++plainDiskErrors;
}

PlainDiskErrors::~PlainDiskErrors() {
    --plainDiskErrors;
}

bool unreadableImage(int number, std::string& imagePath, std::string& why) {
    detail::ImageDisk* image = detail::imageDisk(number);
    if (!image || image->present(number)) return false;
    imagePath = image->path();
    why = image->why();
    return true;
}

bool commitDisks(std::string& failure) {
    failure.clear();
    std::vector<detail::ImageDisk*> changed;
    for (int number = 1; number <= kDrives; ++number)
        for (const std::unique_ptr<detail::ImageDisk>& image : drives[number - 1].images)
            if (image && image->pending()) changed.push_back(image.get());
    bool all = true;
    for (detail::ImageDisk* image : changed) {
        std::string why;
        if (image->flush(why)) continue;
        if (all) failure = why;
        all = false;
    }
    for (detail::ImageDisk* image : changed) {
        std::string why;
        if (image->commit(why)) continue;
        if (all) failure = why;
        all = false;
    }
    return all;
}

CriticalHandler setCriticalHandler(CriticalHandler next) {
    CriticalHandler previous = handler;
    handler = next ? next : ignoreAll;
    return previous;
}

namespace detail {

Drive* drive(int number) {
    if (!initialized) initDrives();
    if (number < 1 || number > kDrives) return nullptr;
    Drive* d = &drives[number - 1];
    return d->disks.empty() ? nullptr : d;
}

std::string attach(int number) {
    Drive* d = drive(number);
    if (!d) return {};
    const std::string& root = d->disks[d->disk];
    if (!d->createBelow.empty() && !isDirectory(root)) makeDirectoriesBelow(root, d->createBelow);
    return root;
}

ImageDisk* imageDisk(int number) {
    Drive* d = drive(number);
    images::ImageName name;
    if (!d || !images::imageName(d->disks[d->disk], name)) return nullptr;
    if (d->images.size() < d->disks.size()) d->images.resize(d->disks.size());
    std::unique_ptr<ImageDisk>& image = d->images[d->disk];
    // A hard disk's image is written: the one disk of a drive from C: on. The floppy drives
    // and drives of several disks (the master disks) are only read.
    if (!image) image = std::make_unique<ImageDisk>(name, number >= 3 && d->disks.size() == 1);
    return image.get();
}

ImageDisk* madeImageDisk(int number) {
    Drive* d = drive(number);
    return d && d->disk < d->images.size() ? d->images[d->disk].get() : nullptr;
}

Disk& diskOf(int number) {
    if (ImageDisk* image = imageDisk(number)) return *image;
    return folderDisk();
}

int driveOf(const std::string& dosPath) {
    if (dosPath.size() >= 2 && std::isalpha(static_cast<unsigned char>(dosPath[0])) &&
        dosPath[1] == ':')
        return std::toupper(static_cast<unsigned char>(dosPath[0])) - 'A' + 1;
    return currentDrive();
}

Disk& diskOf(const std::string& dosPath) {
    return diskOf(driveOf(dosPath));
}

FolderDisk& folderDisk() {
    static FolderDisk disk;
    return disk;
}

bool FolderDisk::present(int number) {
    std::string root = attach(number);
    struct stat st {};
    return !root.empty() && ::stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool retryAfter(CriticalKind kind, int number, const std::string& disk, const std::string& why) {
    if (plainDiskErrors > 0) return false;
    // Abort is the handler's to carry out; one that returns it anyway fails the operation.
    return handler(CriticalError{kind, number, disk, why}) == CriticalAction::Retry;
}

bool writeRefused(int hostError) {
    return hostError == EROFS || hostError == EACCES || hostError == EPERM;
}

Reach reach(const std::string& dosPath, Target& out) {
    for (;;) {
        Reach r = locate(dosPath, out);
        if (r != Reach::NoDisk) return r;
        if (!retryAfter(CriticalKind::NoDisk, out.drive)) return r;
    }
}

} // namespace detail

} // namespace vlm::dos
