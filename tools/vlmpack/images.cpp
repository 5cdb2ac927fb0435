#include "images.h"

#include "spawn.h"

#include "platform/dos/dos_names.h"
#include "platform/images/image_open.h"
#include "platform/images/volume_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace vlm::pack {

namespace {

struct HostFile {
    std::string path;
    unsigned long long size = 0;
};

// The regular files of a directory, by name, as absolute paths (so that no name is read
// as an option by the tools).
bool filesOf(const std::string& dir, std::vector<HostFile>& out, std::string& error) {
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
        if (::lstat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        f.size = static_cast<unsigned long long>(st.st_size);
        out.push_back(f);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(),
              [](const HostFile& a, const HostFile& b) { return a.path < b.path; });
    return true;
}

bool endsWithVlm(const std::string& name) {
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
    for (unsigned kb : {360u, 720u, 1200u, 1440u, 2880u})
        if (text && std::to_string(kb) == text) return kb;
    return 0;
}

bool writeDiskImage(const std::string& diskDir, int diskNumber, unsigned sizeKb,
                    const std::string& imageName, const std::string& shown,
                    const std::int64_t* fixedTime, std::string& error, std::string& summary) {
    // A relative path is made to begin with "./", so that the tools never read it as an
    // option.
    const std::string imagePath =
        imageName.empty() || imageName[0] == '/' ? imageName : "./" + imageName;
    std::vector<HostFile> files;
    std::string why;
    if (!filesOf(diskDir, files, why)) {
        error = "cannot read " + diskDir + ": " + why;
        return false;
    }
    ::unlink(imagePath.c_str());
    const std::string label = "DISK " + std::to_string(diskNumber);
    std::vector<std::string> make = {"mkfs.fat", "-C", "-n", label};
    if (fixedTime) {
        // --invariant fixes the label's time (and a serial number, replaced by -i after it).
        char serial[16];
        const std::uint32_t id = static_cast<std::uint32_t>(*fixedTime) ^
                                 (static_cast<std::uint32_t>(diskNumber) * 0x9E3779B9u);
        std::snprintf(serial, sizeof serial, "%08X", static_cast<unsigned>(id));
        make.insert(make.end(), {"--invariant", "-i", serial});
    }
    make.insert(make.end(), {imagePath, std::to_string(sizeKb)});
    if (!runProgram(make, why)) {
        error = "cannot make " + shown + ": " + why;
        ::unlink(imagePath.c_str());
        return false;
    }
    DiskImage made;
    if (!openDiskImage(imagePath, made, why)) {
        error = "mkfs.fat made " + shown + " unreadable: " + why;
        ::unlink(imagePath.c_str());
        return false;
    }
    const unsigned long long cluster = made.volume->clusterBytes();
    const unsigned long long rootEntries = made.volume->rootEntries();
    const unsigned long long room = made.volume->freeBytes();
    made = DiskImage{};
    // Each file takes whole clusters and one root directory entry; the label takes one.
    unsigned long long needed = 0, total = 0;
    for (const HostFile& f : files) {
        needed += (f.size + cluster - 1) / cluster * cluster;
        total += f.size;
    }
    const std::string where = "disk " + std::to_string(diskNumber) + " does not fit on a " +
                              std::to_string(sizeKb) + " KB image: ";
    if (needed > room) {
        error = where + "its files need " + std::to_string(needed) +
                " bytes, the image has room for " + std::to_string(room);
        ::unlink(imagePath.c_str());
        return false;
    }
    if (files.size() + 1 > rootEntries) {
        error = where + "it has " + std::to_string(files.size()) +
                " files, the image's root directory holds " + std::to_string(rootEntries - 1);
        ::unlink(imagePath.c_str());
        return false;
    }
    if (!files.empty()) {
        // The disk's files keep their times (-m); the image is a fresh one, so nothing is
        // asked about names already there.
        std::vector<std::string> copy = {"mcopy", "-i", imagePath, "-m"};
        for (const HostFile& f : files) copy.push_back(f.path);
        copy.push_back("::");
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
        if (!runProgram(copy, why)) {
            error = "cannot copy the files of disk " + std::to_string(diskNumber) + " into " +
                    shown + ": " + why;
            ::unlink(imagePath.c_str());
            return false;
        }
    }
    summary = shown + ": " + std::to_string(sizeKb) + " KB image of disk " +
              std::to_string(diskNumber) + ", " + std::to_string(files.size()) + " file" +
              (files.size() == 1 ? "" : "s") + ", " + std::to_string(total) + " bytes, " +
              std::to_string(room - needed) + " bytes free";
    return true;
}

bool openDiskImage(const std::string& path, DiskImage& out, std::string& why) {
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
    DiskImage image;
    std::string why;
    return openDiskImage(path, image, why);
}

std::vector<std::string> archivesOf(const std::string& root) {
    std::vector<std::string> names;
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
    if (!image.volume || !image.volume->list(images::fat::FatVolume::root(), entries)) return names;
    // The names DOS sees, each once (the first entry of a name is the one read).
    std::unordered_set<std::string> seen;
    for (const images::fat::Node& n : entries) {
        if (n.directory() || !isArchiveName(n.name) || !dos::detail::validName(n.name, false))
            continue;
        std::string key = n.name;
        for (char& c : key)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (seen.insert(key).second) names.push_back(n.name);
    }
    sortWithoutCase(names);
    return names;
}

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
    if (!exists || node.directory()) {
        why = "not on the disk";
        return nullptr;
    }
    Stream* s = images::openVolumeFile(
        place.volume, node, "rb",
        [readFailure](const std::string& failure) {
            if (readFailure) *readFailure = failure;
            return false;
        },
        {}, outcome);
    if (!s) why = outcome ? "out of memory" : outcome.why;
    return s;
}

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
