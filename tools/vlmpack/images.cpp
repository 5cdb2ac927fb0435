#include "images.h"

#include "spawn.h"

#include "platform/fat_image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vlm::pack {

namespace {

constexpr std::size_t kLargestImage = 64u << 20;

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
                    const std::string& imageName) {
    // A relative path is made to begin with "./", so that the tools never read it as an
    // option.
    const std::string imagePath =
        imageName.empty() || imageName[0] == '/' ? imageName : "./" + imageName;
    std::vector<HostFile> files;
    std::string error;
    if (!filesOf(diskDir, files, error)) {
        std::fprintf(stderr, "vlmpack: cannot read %s: %s\n", diskDir.c_str(), error.c_str());
        return false;
    }
    ::unlink(imagePath.c_str());
    const std::string label = "DISK " + std::to_string(diskNumber);
    if (!runProgram({"mkfs.fat", "-C", "-n", label, imagePath, std::to_string(sizeKb)}, error)) {
        std::fprintf(stderr, "vlmpack: cannot make %s: %s\n", imageName.c_str(), error.c_str());
        ::unlink(imagePath.c_str());
        return false;
    }
    std::vector<unsigned char> bytes;
    fat::Image fs;
    if (!readFileSystem(imagePath, bytes, fs, error)) {
        std::fprintf(stderr, "vlmpack: mkfs.fat made %s unreadable: %s\n", imageName.c_str(),
                     error.c_str());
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
    if (needed > room || files.size() + 1 > fs.rootEntries) {
        if (needed > room)
            std::fprintf(stderr,
                         "vlmpack: disk %d does not fit on a %u KB image: its files need %llu "
                         "bytes, the image has room for %llu\n",
                         diskNumber, sizeKb, needed, room);
        else
            std::fprintf(stderr,
                         "vlmpack: disk %d does not fit on a %u KB image: it has %zu files, the "
                         "image's root directory holds %u\n",
                         diskNumber, sizeKb, files.size(), fs.rootEntries - 1);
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
        if (!runProgram(copy, error)) {
            std::fprintf(stderr, "vlmpack: cannot copy the files of disk %d into %s: %s\n",
                         diskNumber, imageName.c_str(), error.c_str());
            ::unlink(imagePath.c_str());
            return false;
        }
    }
    std::printf("%s: %u KB image of disk %d, %zu files, %llu bytes, %llu bytes free\n",
                imageName.c_str(), sizeKb, diskNumber, files.size(), total, room - needed);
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
