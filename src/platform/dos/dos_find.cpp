// Directory searches with DOS wildcards: the search splits its pattern into the directory and
// the name, and the back end of the drive's disk lists the directory. The matches of a
// search are collected and sorted by name at its start, so that a disk always lists in the
// same order.
//
// On a folder disk only host names that DOS can see are listed: UTF-8 names of code page 437
// characters that form DOS 8.3 names, reported in their code page 437 bytes. A longer or otherwise
// foreign host name has no DOS name and stays invisible. Names beginning with '.' are hidden files,
// directories are found only when the search asks for them, and other host entries
// (devices, sockets) never are.
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_folder_disk.h"
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace vlm::dos {

namespace {

std::string upper(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// What the search reports of an entry; false when it is not to be reported at all.
bool describe(const std::string& dir, const std::string& name, const std::string& hostName,
              unsigned wanted, FindData& data) {
    bool hidden = false;
    if (!detail::validName(name, true, &hidden)) return false;
    if (hidden && !(wanted & kAttrHidden)) return false;
    struct stat st {};
    if (::stat((dir + "/" + hostName).c_str(), &st) != 0) return false;
    unsigned attrib = hidden ? kAttrHidden : 0;
    if (S_ISDIR(st.st_mode)) {
        if (!(wanted & kAttrDirectory)) return false;
        attrib |= kAttrDirectory;
    } else if (!S_ISREG(st.st_mode)) {
        return false;
    }
    std::memset(data.name, 0, sizeof data.name);
    std::memcpy(data.name, name.data(), name.size()); // an 8.3 name has at most 12
    data.attrib = attrib;
    data.size = S_ISDIR(st.st_mode) ? 0 : static_cast<long long>(st.st_size);
    return true;
}

} // namespace

int findFirst(const std::string& pattern, unsigned attrib, FindData& data) {
    data.matches.clear();
    data.next = 0;
    data.wanted = attrib;
    std::size_t cut = pattern.find_last_of("\\/");
    std::string dirPart, namePart;
    if (cut != std::string::npos) {
        dirPart = pattern.substr(0, cut + 1);
        namePart = pattern.substr(cut + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        dirPart = pattern.substr(0, 2);
        namePart = pattern.substr(2);
    } else {
        namePart = pattern;
    }
    if (namePart.empty() || namePart == "." || namePart == "..") return -1;
    data.drive = detail::driveOf(dirPart);
    return detail::diskOf(data.drive).findFirst(dirPart, namePart, attrib, data);
}

int findNext(FindData& data) {
    // A search of an image goes on over the listing it took, without a new look at the file.
    if (detail::ImageDisk* image = detail::madeImageDisk(data.drive)) return image->findNext(data);
    return detail::diskOf(data.drive).findNext(data);
}

long long fileSizeBySearch(const std::string& dosPath) {
    FindData data;
    if (findFirst(dosPath, kAttrHidden | kAttrSystem, data) != 0) return -1;
    return data.size;
}

namespace detail {

int FolderDisk::findFirst(const std::string& dirPart, const std::string& namePart, unsigned,
                          FindData& data) {
    detail::Target t;
    if (detail::reach(dirPart, t) != detail::Reach::Ok || !t.leafExists) return -1;
    std::string rootReal = detail::realPath(t.root);
    DIR* dir = ::opendir(t.host.c_str());
    if (!dir) return -1;
    struct Match {
        std::string key, name, host; // upper-cased DOS name, DOS name, host name
        bool operator<(const Match& o) const {
            return key != o.key ? key < o.key : (name != o.name ? name < o.name : host < o.host);
        }
    };
    std::vector<Match> found;
    std::string name;
    while (dirent* e = ::readdir(dir)) {
        if (!detail::dosName(e->d_name, nullptr, &name) || !detail::matchesPattern(name, namePart))
            continue;
        // Only a link can lead elsewhere: the others need no look at their status.
        const bool maybeLink = e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
        if (maybeLink && detail::escapes(t.host + "/" + e->d_name, rootReal)) continue;
        found.push_back(Match{upper(name), name, e->d_name});
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    for (const Match& f : found) {
        data.matches += f.name;
        data.matches += '\0';
        data.matches += f.host;
        data.matches += '\0';
    }
    data.pattern = t.host; // the searched directory; findNext filters by attribute
    data.drive = t.drive;
    data.root = t.root;
    return findNext(data);
}

} // namespace detail

namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The searched directory is there, on the disk the search started on. While it is missing
// the disk is out of the drive: the handler is asked, and Retry looks again. False once it
// gave up, or when another disk is in the drive.
bool searchedDiskThere(const FindData& data) {
    for (;;) {
        if (hostRoot(data.drive) != data.root) return false;
        if (isDirectory(data.pattern)) return true;
        if (!detail::retryAfter(CriticalKind::NoDisk, data.drive)) return false;
    }
}

} // namespace

namespace detail {

int FolderDisk::findNext(FindData& data) {
    // A listing belongs to its disk.
    if (data.next < data.matches.size() && hostRoot(data.drive) != data.root) return -1;
    while (data.next < data.matches.size()) {
        std::size_t end = data.matches.find('\0', data.next);
        if (end == std::string::npos) end = data.matches.size();
        std::string name = data.matches.substr(data.next, end - data.next);
        std::size_t hostEnd = data.matches.find('\0', end + 1);
        if (hostEnd == std::string::npos) hostEnd = data.matches.size();
        std::string hostName = data.matches.substr(end + 1, hostEnd - end - 1);
        if (describe(data.pattern, name, hostName, data.wanted, data)) {
            data.next = hostEnd + 1;
            return 0;
        }
        // An entry that cannot be looked at is passed over, unless the directory itself
        // went away with it: then the same entry is looked at again once it is back.
        if (isDirectory(data.pattern))
            data.next = hostEnd + 1;
        else if (!searchedDiskThere(data))
            return -1;
    }
    return -1;
}

} // namespace detail

} // namespace vlm::dos
