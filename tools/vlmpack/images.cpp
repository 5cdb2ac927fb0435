/*
 * Writes the files of a host directory into a new FAT floppy image, and reads archives in the same
 * way from a directory or from an image. writeDiskImage lays down an empty floppy, opens it as a
 * volume and copies the files in through that volume, removing the image when a later step fails.
 * For reading, openDiskImage yields a volume, archivesOf lists the archives in its root, and
 * openArchive and archiveLength take a place whose volume, set or not, decides between image and
 * host file.
 */
#include "images.h"

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_time.h"
#include "platform/images/fat_format.h"
#include "platform/images/image_open.h"
#include "platform/images/volume_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace vlm::pack {

namespace {

// Size and time are those of the moment of listing; writeDiskImage works out the needed room from
// this size before anything is copied.
struct HostFile {
    std::string path;
    unsigned long long size = 0;
    std::time_t modified = 0;
};

// The regular files of a directory, by name, as absolute paths.
bool filesOf(const std::string& dir, std::vector<HostFile>& out, std::string& error) {
    // With a null second argument realpath allocates the result, which has to be freed here once
    // it is copied.
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real) {
        error = std::strerror(errno);
        return false;
    }
    const std::string base = real;
    std::free(real);
    DIR* d = ::opendir(base.c_str());
    if (!d) {
        error = std::strerror(errno);
        return false;
    }
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        HostFile f;
        f.path = base + "/" + e->d_name;
        struct stat st {};
        // lstat does not follow links, so a symbolic link is passed over even when it leads to a
        // regular file.
        if (::lstat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        f.size = static_cast<unsigned long long>(st.st_size);
        f.modified = st.st_mtime;
        out.push_back(f);
    }
    ::closedir(d);
    // readdir gives names in whatever order the host keeps them. Sorted, the same files enter the
    // image in the same order each time.
    std::sort(out.begin(), out.end(),
              [](const HostFile& a, const HostFile& b) { return a.path < b.path; });
    return true;
}

bool endsWithVlm(const std::string& name) {
    // The name must be longer than the extension, so a file called just ".vlm" is no archive.
    return name.size() > 4 && ::strcasecmp(name.c_str() + name.size() - 4, ".vlm") == 0;
}

bool isArchiveName(const std::string& name) {
    return endsWithVlm(name) || ::strcasecmp(name.c_str(), "readme.z") == 0;
}

void sortWithoutCase(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return ::strcasecmp(a.c_str(), b.c_str()) < 0;
    });
}

} // namespace

unsigned imageSizeKb(const char* text) {
    // The text must be exactly the digits of a size: "1440" gives 1440, while "01440", "1440k" and
    // null all give 0.
    for (unsigned kb : {360u, 720u, 1200u, 1440u, 2880u})
        if (text && std::to_string(kb) == text) return kb;
    return 0;
}

namespace {

// The DOS date and time of a host time; false when a directory entry cannot hold it.
bool dosStamp(std::time_t seconds, images::fat::Stamp& out) {
    dos::DateTime when;
    return dos::fromHostTime(seconds, when) && dos::toDosWords(when, out.date, out.time);
}

// Copies a host file into a new file `name` of the volume's root, stamped with the host
// file's time of last change.
bool copyIn(images::fat::FatVolume& volume, const HostFile& f, const std::string& name,
            std::string& why) {
    images::fat::Stamp when;
    // Tested before the file is created, so that a time out of range leaves no entry behind.
    if (!dosStamp(f.modified, when)) {
        why = "its time cannot be held by a directory entry";
        return false;
    }
    images::fat::Node made;
    images::Outcome o = volume.createFile(images::fat::FatVolume::root(), name,
                                          images::fat::kAttrArchive, when, made);
    images::fat::VolumeFile file;
    // `o` carries the first failure onward: the file is opened only if it could be created, and
    // one test below covers both steps.
    if (o) o = volume.openForWriting(made, file);
    if (!o) {
        why = o.why;
        return false;
    }
    const int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
    // If the host file cannot be opened the loop is skipped, but the volume's file is open by now
    // and still has to be closed below.
    bool sound = fd >= 0;
    if (!sound) why = std::strerror(errno);
    std::vector<unsigned char> buffer(65536);
    std::uint64_t at = 0;
    while (sound) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // A read broken off by a signal has delivered nothing and is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) why = std::strerror(errno), sound = false;
            break;
        }
        std::size_t done = 0;
        o = volume.write(file, at, buffer.data(), static_cast<std::size_t>(got), done);
        if (!o) why = o.why, sound = false;
        at += done;
    }
    if (fd >= 0) ::close(fd);
    // Closed after a failure too. Its own error is reported only when nothing failed before it, so
    // the first reason is the one that stands.
    o = volume.close(file, when);
    if (sound && !o) why = o.why, sound = false;
    return sound;
}

} // namespace

bool writeDiskImage(const std::string& diskDir, int diskNumber, unsigned sizeKb,
                    const std::string& imagePath, const std::string& shown,
                    const std::int64_t* fixedTime, std::string& error, std::string& summary) {
    std::vector<HostFile> files;
    std::string why;
    if (!filesOf(diskDir, files, why)) {
        error = "cannot read " + diskDir + ": " + why;
        return false;
    }
    // The label's time and the serial number: from the fixed time when there is one (the
    // same files then make the same image), else from the clock, as FORMAT takes them.
    const std::time_t madeAt =
        fixedTime ? static_cast<std::time_t>(*fixedTime) : std::time(nullptr);
    images::fat::Stamp labelTime;
    // For a time that a directory entry cannot hold. In the DOS date word 0x21 is year 0 (1980),
    // month 1 (0x20) and day 1.
    if (!dosStamp(madeAt, labelTime)) labelTime = images::fat::Stamp{0x21, 0}; // 1980-01-01
    // The disk number is mixed in so that disks made at the same time still differ. The product
    // wraps at 32 bits: disk 1 gives 0x9E3779B9, disk 2 gives 0x3C6EF372, each then combined with
    // the time.
    const std::uint32_t serial =
        static_cast<std::uint32_t>(madeAt) ^ (static_cast<std::uint32_t>(diskNumber) * 0x9E3779B9u);
    const std::vector<unsigned char> empty =
        images::fat::emptyFloppy(sizeKb, "DISK " + std::to_string(diskNumber), serial, labelTime);
    ::unlink(imagePath.c_str());
    // An older image has just been removed, and O_EXCL insists on a new file, so a link or file
    // that appears under the name in between is not written through.
    const int fd = ::open(imagePath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // An empty result from emptyFloppy means a size it cannot lay out. The file may exist by then,
    // so it is removed again.
    if (fd < 0 || empty.empty()) {
        error = "cannot make " + shown + ": " +
                (fd < 0 ? std::strerror(errno) : std::string("no floppy of that size"));
        if (fd >= 0) ::close(fd), ::unlink(imagePath.c_str());
        return false;
    }
    std::string failure;
    if (!images::pwriteWhole(fd, empty.data(), empty.size(), 0, failure)) {
        ::close(fd);
        ::unlink(imagePath.c_str());
        error = "cannot make " + shown + ": " + failure;
        return false;
    }
    // The files go in by the volume's own writer, straight into the new image.
    images::Outcome opened;
    // The descriptor goes to the source here, and no path below closes it by hand. The source
    // counts in sectors: an image of 1474560 bytes has 2880 of 512.
    std::unique_ptr<images::fat::FatVolume> volume =
        images::fat::FatVolume::open(std::make_unique<images::FileRegionSource>(
                                         fd, 0, empty.size() / 512, 512, true, "raw image"),
                                     opened);
    if (!volume) {
        error = "cannot make " + shown + ": " + opened.why;
        ::unlink(imagePath.c_str());
        return false;
    }
    const unsigned long long cluster = volume->clusterBytes();
    const unsigned long long rootEntries = volume->rootEntries();
    // Taken while the volume is still empty; both the fit test and the free bytes in the summary
    // start from it.
    const unsigned long long room = volume->freeBytes();
    // For failures from here on: lets go of the volume before removing the image, and returns
    // false so that a caller can return its result directly.
    auto fail = [&](const std::string& text) {
        error = text;
        volume.reset();
        ::unlink(imagePath.c_str());
        return false;
    };
    // Each file takes whole clusters and one root directory entry; the label takes one.
    unsigned long long needed = 0, total = 0;
    for (const HostFile& f : files) {
        // With clusters of 512 bytes a file of 513 needs 1024. An empty file needs no cluster, but
        // still an entry in the root directory.
        needed += (f.size + cluster - 1) / cluster * cluster;
        total += f.size;
    }
    const std::string where = "disk " + std::to_string(diskNumber) + " does not fit on a " +
                              std::to_string(sizeKb) + " KB image: ";
    // Both limits are tested before the first copy, so a set that is too large is refused with its
    // full figures and not in the middle of writing.
    if (needed > room)
        return fail(where + "its files need " + std::to_string(needed) +
                    " bytes, the image has room for " + std::to_string(room));
    // The one added is the label's entry: a root directory of 224 entries holds 223 files.
    if (files.size() + 1 > rootEntries)
        return fail(where + "it has " + std::to_string(files.size()) +
                    " files, the image's root directory holds " + std::to_string(rootEntries - 1));
    for (const HostFile& f : files) {
        std::string name = f.path.substr(f.path.rfind('/') + 1);
        // Only the letters a to z are changed, whatever the host's locale; other bytes reach the
        // name test as they are.
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!dos::detail::validName(name, false))
            return fail("cannot copy " + f.path + " into " + shown + ": it is no DOS 8.3 name");
        if (!copyIn(*volume, f, name, why))
            return fail("cannot copy " + f.path + " into " + shown + ": " + why);
    }
    // The volume writes out what it still holds before the source is synced. A failed sync is
    // turned into an outcome, so that one test covers both steps.
    images::Outcome o = volume->flush();
    if (o && !volume->source().sync(why)) o = images::refused(images::Refusal::Failed, why);
    if (!o) return fail("cannot write " + shown + ": " + o.why);
    volume.reset();
    summary = shown + ": " + std::to_string(sizeKb) + " KB image of disk " +
              std::to_string(diskNumber) + ", " + std::to_string(files.size()) + " file" +
              (files.size() == 1 ? "" : "s") + ", " + std::to_string(total) + " bytes, " +
              std::to_string(room - needed) + " bytes free";
    return true;
}

bool openDiskImage(const std::string& path, DiskImage& out, std::string& why) {
    // Emptied first, so a failed open does not leave the volume of an earlier one in `out`.
    out = DiskImage{};
    images::ImageName name;
    if (!images::imageName(path, name)) {
        why = "no such file";
        return false;
    }
    images::OpenedImage opened;
    const images::Outcome outcome = images::openImage(name, opened);
    if (!outcome) {
        why = outcome.why;
        return false;
    }
    out.volume = std::move(opened.volume);
    out.kind = opened.kind;
    return true;
}

bool isDiskImage(const std::string& path) {
    // Decided by opening the image in full, not by its name; the volume is dropped again on
    // return.
    DiskImage image;
    std::string why;
    return openDiskImage(path, image, why);
}

std::vector<std::string> archivesOf(const std::string& root) {
    std::vector<std::string> names;
    // A directory that cannot be opened gives an empty list, the same as one without archives.
    if (DIR* d = ::opendir(root.c_str())) {
        while (dirent* e = ::readdir(d))
            if (isArchiveName(e->d_name)) names.push_back(e->d_name);
        ::closedir(d);
    }
    sortWithoutCase(names);
    return names;
}

std::vector<std::string> archivesOf(const DiskImage& image) {
    std::vector<std::string> names;
    std::vector<images::fat::Node> entries;
    // No volume and an unreadable root directory also end as an empty list, with no reason given.
    if (!image.volume || !image.volume->list(images::fat::FatVolume::root(), entries)) return names;
    // The names DOS sees, each once (the first entry of a name is the one read).
    std::unordered_set<std::string> seen;
    for (const images::fat::Node& n : entries) {
        if (n.directory() || !isArchiveName(n.name) || !dos::detail::validName(n.name, false))
            continue;
        std::string key = n.name;
        for (char& c : key)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Names are compared in capitals but kept as spelled: of "a.vlm" and "A.VLM" only the
        // earlier entry is listed.
        if (seen.insert(key).second) names.push_back(n.name);
    }
    sortWithoutCase(names);
    return names;
}

// Returns null with the reason in `why` when the archive cannot be opened. For a file in an image,
// `readFailure`, if given, receives the text of a read that fails later.
Stream* openArchive(const ArchivePlace& place, std::string& why, std::string* readFailure) {
    if (!place.volume) {
        int hostError = 0;
        Stream* s = Stream::openHost(place.path.c_str(), "rb", &hostError);
        if (!s) why = std::strerror(hostError);
        return s;
    }
    images::fat::Node node;
    bool exists = false;
    images::Outcome outcome =
        place.volume->find(images::fat::FatVolume::root(), place.member, node, exists);
    if (!outcome) {
        why = outcome.why;
        return nullptr;
    }
    // The search can succeed without finding anything, so a missing file is told apart from a
    // volume that could not be read.
    if (!exists || node.directory()) {
        why = "not on the disk";
        return nullptr;
    }
    // The callback holds the bare pointer, so the string behind `readFailure` must live as long as
    // the stream may still be read.
    Stream* s = images::openVolumeFile(
        place.volume, node, "rb",
        [readFailure](const std::string& failure) {
            if (readFailure) *readFailure = failure;
            return false;
        },
        {}, outcome);
    // No stream in spite of a good outcome is put down to memory.
    if (!s) why = outcome ? "out of memory" : outcome.why;
    return s;
}

// A file that is missing or cannot be looked up counts as 0. DiskSetTest uses the length only to
// add up the progress total, and the real error shows when the archive is opened.
unsigned long long archiveLength(const ArchivePlace& place) {
    if (!place.volume) {
        struct stat st {};
        return ::stat(place.path.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size)
                                                    : 0;
    }
    images::fat::Node node;
    bool exists = false;
    if (!place.volume->find(images::fat::FatVolume::root(), place.member, node, exists) || !exists)
        return 0;
    return node.size;
}

} // namespace vlm::pack
