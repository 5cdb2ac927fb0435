#include "images.h"

#include "spawn.h"

#include "platform/images/fat_image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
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

bool readFileSystem(const std::string& path, std::vector<unsigned char>& bytes, fat::Image& fs,
                    std::string& why) {
    return fat::readImageFile(path, kLargestImage, bytes, why) && fat::readImage(bytes, fs, why);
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
    std::vector<unsigned char> bytes;
    fat::Image fs;
    if (!readFileSystem(imagePath, bytes, fs, why)) {
        error = "mkfs.fat made " + shown + " unreadable: " + why;
        ::unlink(imagePath.c_str());
        return false;
    }
    // Each file takes whole clusters and one root directory entry; the label takes one.
    unsigned long long needed = 0, total = 0;
    for (const HostFile& f : files) {
        needed += (f.size + fs.clusterBytes - 1) / fs.clusterBytes * fs.clusterBytes;
        total += f.size;
    }
    const unsigned long long room = 1ull * fs.freeClusters * fs.clusterBytes;
    const std::string where = "disk " + std::to_string(diskNumber) + " does not fit on a " +
                              std::to_string(sizeKb) + " KB image: ";
    if (needed > room) {
        error = where + "its files need " + std::to_string(needed) +
                " bytes, the image has room for " + std::to_string(room);
        ::unlink(imagePath.c_str());
        return false;
    }
    if (files.size() + 1 > fs.rootEntries) {
        error = where + "it has " + std::to_string(files.size()) +
                " files, the image's root directory holds " + std::to_string(fs.rootEntries - 1);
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

bool isDiskImage(const std::string& path) {
    std::vector<unsigned char> bytes;
    fat::Image fs;
    std::string why;
    return readFileSystem(path, bytes, fs, why);
}

bool openDiskImage(const std::string& path, dos::detail::ImageFolder& folder, std::string& why) {
    std::vector<unsigned char> bytes;
    fat::Image fs;
    if (!readFileSystem(path, bytes, fs, why)) return false;
    if (!dos::detail::layOutImage(path, folder)) {
        why = "its files cannot be laid out in a temporary folder";
        return false;
    }
    return true;
}

} // namespace vlm::pack

namespace vlm::pack {

namespace {

bool endsWithVlm(const std::string& name) {
    return name.size() > 4 && ::strcasecmp(name.c_str() + name.size() - 4, ".vlm") == 0;
}

} // namespace

std::vector<std::string> archivesOf(const std::string& root) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(root.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (endsWithVlm(name) || ::strcasecmp(name.c_str(), "readme.z") == 0)
                names.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return ::strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

} // namespace vlm::pack
