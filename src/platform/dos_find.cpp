// Directory searches with DOS wildcards. The matches of a search are collected and sorted
// by name at its start, so that a disk always lists in the same order.
//
// Only host names that are valid DOS 8.3 names are listed: a longer or otherwise foreign
// host name has no DOS name and stays invisible to searches (it can still be reached by
// its full name). Names beginning with '.' are hidden files, directories are found only
// when the search asks for them, and other host entries (devices, sockets) never are.
#include "platform/dos_drives.h"
#include "platform/dos_names.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace vlm::dos {

namespace {

std::string upper(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// What the search reports of an entry; false when it is not to be reported at all.
bool describe(const std::string& dir, const std::string& name, unsigned wanted, FindData& data) {
    bool hidden = false;
    if (!detail::dosName(name, &hidden)) return false;
    if (hidden && !(wanted & kAttrHidden)) return false;
    struct stat st {};
    if (::stat((dir + "/" + name).c_str(), &st) != 0) return false;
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

    detail::Target t;
    if (detail::reach(dirPart, t) != detail::Reach::Ok || !t.leafExists) return -1;
    std::string rootReal = detail::realPath(t.root);
    DIR* dir = ::opendir(t.host.c_str());
    if (!dir) return -1;
    std::vector<std::pair<std::string, std::string>> found; // (upper-cased, as on disk)
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (!detail::dosName(name) || !detail::matchesPattern(name, namePart)) continue;
        if (detail::escapes(t.host + "/" + name, rootReal)) continue;
        found.emplace_back(upper(name), std::move(name));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    for (const auto& f : found) {
        data.matches += f.second;
        data.matches += '\0';
    }
    data.pattern = t.host; // the searched directory; findNext filters by attribute
    return findNext(data);
}

int findNext(FindData& data) {
    while (data.next < data.matches.size()) {
        std::size_t end = data.matches.find('\0', data.next);
        if (end == std::string::npos) end = data.matches.size();
        std::string name = data.matches.substr(data.next, end - data.next);
        data.next = end + 1;
        if (describe(data.pattern, name, data.wanted, data)) return 0;
    }
    return -1;
}

long long fileSizeBySearch(const std::string& dosPath) {
    FindData data;
    if (findFirst(dosPath, kAttrHidden | kAttrSystem, data) != 0) return -1;
    return data.size;
}

} // namespace vlm::dos
