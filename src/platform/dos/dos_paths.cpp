// DOS paths resolved under a drive's host directory, and host paths named the DOS way.
//
// A DOS path never reaches outside its drive: "." and ".." are taken by name and stop at
// the root, and an existing component that is a symlink is accepted only when it leads to
// a place inside the drive's real directory, so that neither a read nor a write can escape.
#include "platform/dos/dos_disk.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_names.h"

#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm::dos {

namespace {

std::string join(const std::string& root, const std::vector<std::string>& names) {
    std::string out = root;
    for (const std::string& n : names) {
        if (out.empty() || out.back() != '/') out += '/';
        out += n;
    }
    return out;
}

void splitDos(const std::string& text, std::vector<std::string>& into) {
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t j = text.find_first_of("\\/", i);
        if (j == std::string::npos) j = text.size();
        into.push_back(text.substr(i, j - i));
        i = j + 1;
    }
}

// Finds the entry of `dir` that the DOS name `name` stands for: its own spelling when that
// exists, else the first (in byte order) of the entries DOS sees as the same name; `st` is
// the entry's own status (a link not followed).
bool lookup(const std::string& dir, const std::string& name, std::string& found, struct stat& st) {
    const std::string spelled = detail::hostSpelling(name);
    const std::string slash = dir.back() == '/' ? "" : "/";
    if (::lstat((dir + slash + spelled).c_str(), &st) == 0) {
        found = spelled;
        return true;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        // Each byte has one spelling and case is ignored for A to Z only, so the same DOS
        // name is the same spelling ignoring ASCII case; the entry must be one DOS sees.
        if (!detail::sameName(e->d_name, spelled) || !detail::dosName(e->d_name)) continue;
        if (!any || found.compare(e->d_name) > 0) found = e->d_name;
        any = true;
    }
    ::closedir(d);
    return any && ::lstat((dir + slash + found).c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

namespace detail {

std::string realPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string out = real;
    std::free(real);
    return out;
}

bool within(const std::string& path, const std::string& dir) {
    if (dir == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, dir.size(), dir) == 0 &&
           (path.size() == dir.size() || path[dir.size()] == '/');
}

bool escapes(const std::string& hostPath, const std::string& rootReal) {
    struct stat st {};
    return ::lstat(hostPath.c_str(), &st) == 0 && linkEscapes(hostPath, st, rootReal);
}

bool linkEscapes(const std::string& hostPath, const struct stat& st, const std::string& rootReal) {
    if (!S_ISLNK(st.st_mode)) return false;
    std::string target = realPath(hostPath);
    return target.empty() || !within(target, rootReal);
}

Reach locate(const std::string& dosPath, Target& out) {
    out = Target{};
    std::string rest = dosPath;
    int number = currentDrive();
    if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        number = std::toupper(static_cast<unsigned char>(rest[0])) - 'A' + 1;
        rest.erase(0, 2);
    }
    out.drive = number;
    Drive* d = drive(number);
    if (!d || rest.find('\0') != std::string::npos) return Reach::Invalid;

    out.root = attach(number);
    std::string rootReal = realPath(out.root);
    bool present = !rootReal.empty() && isDirectory(rootReal);

    std::vector<std::string> tokens;
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) tokens = d->cwd;
    splitDos(rest, tokens);

    std::vector<std::string> names;
    std::size_t existing = 0; // leading names known to exist on the disk
    std::vector<bool> links;  // which of the existing names are symlinks
    std::string name;
    for (const std::string& t : tokens) {
        if (t.empty() || t == ".") continue;
        if (t == "..") {
            if (!names.empty()) names.pop_back();
            if (existing > names.size()) existing = names.size();
            if (links.size() > existing) links.resize(existing);
            continue;
        }
        if (!readComponent(t, name)) return Reach::Invalid;
        std::string found;
        struct stat st {};
        if (present && existing == names.size() && lookup(join(out.root, names), name, found, st)) {
            names.push_back(found);
            if (linkEscapes(join(out.root, names), st, rootReal)) return Reach::Refused;
            links.push_back(S_ISLNK(st.st_mode));
            ++existing;
        } else {
            names.push_back(hostSpelling(name));
        }
    }
    for (bool link : links) out.throughLink = out.throughLink || link;
    out.host = join(out.root, names);
    out.leaf = names.empty() ? std::string() : names.back();
    out.leafExists = present && existing == names.size();
    return present ? Reach::Ok : Reach::NoDisk;
}

bool dosNames(const std::string& dosPath, int& number, std::vector<std::string>& names) {
    names.clear();
    std::string rest = dosPath;
    number = driveOf(rest);
    if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);
    Drive* d = drive(number);
    if (!d || rest.find('\0') != std::string::npos) return false;
    std::vector<std::string> tokens;
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) tokens = d->cwd;
    splitDos(rest, tokens);
    std::string name;
    for (const std::string& t : tokens) {
        if (t.empty() || t == ".") continue;
        if (t == "..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        if (!readComponent(t, name)) return false;
        names.push_back(name);
    }
    return true;
}

} // namespace detail

std::string hostPath(const std::string& dosPath) {
    if (detail::imageDisk(detail::driveOf(dosPath))) return {}; // no host path inside an image
    detail::Target t;
    detail::Reach r = detail::locate(dosPath, t);
    return r == detail::Reach::Ok || r == detail::Reach::NoDisk ? t.host : std::string();
}

std::string dosPathOf(const std::string& host) {
    std::string path = host;
    if (path.empty()) return {};
    if (path[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return {};
        path = std::string(cwd) + "/" + path;
        std::free(cwd);
    }
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i && path.compare(i, j - i, ".") != 0) parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    // The deepest existing part is taken as the host sees it; the rest by name.
    std::string real;
    std::size_t k = parts.size();
    for (;; --k) {
        real =
            detail::realPath(join("/", std::vector<std::string>(parts.begin(), parts.begin() + k)));
        if (!real.empty() || k == 0) break;
    }
    if (real.empty()) real = "/";
    std::vector<std::string> tail;
    for (std::size_t n = 0; n < real.size();) {
        std::size_t j = real.find('/', n);
        if (j == std::string::npos) j = real.size();
        if (j > n) tail.push_back(real.substr(n, j - n));
        n = j + 1;
    }
    for (std::size_t n = k; n < parts.size(); ++n) {
        if (parts[n] == "..") {
            if (!tail.empty()) tail.pop_back();
        } else {
            tail.push_back(parts[n]);
        }
    }
    std::string full = join("/", tail);

    int best = 0;
    std::string bestRoot;
    for (int number = 1; number <= 26; ++number) {
        if (!driveValid(number)) continue;
        std::string root = detail::realPath(hostRoot(number));
        if (root.empty() || !detail::within(full, root)) continue;
        if (best == 0 || root.size() > bestRoot.size()) {
            best = number;
            bestRoot = root;
        }
    }
    if (best == 0) return {};
    std::string out(1, static_cast<char>('A' + best - 1));
    out += ':';
    std::string rel = full.substr(bestRoot == "/" ? 0 : bestRoot.size());
    if (rel.empty() || rel == "/") return out + "\\";
    // Every component must be a name DOS sees; it is given in its code page 437 bytes.
    std::string dos;
    for (std::size_t n = 1; n <= rel.size();) {
        std::size_t j = rel.find('/', n);
        if (j == std::string::npos) j = rel.size();
        if (!detail::dosName(rel.substr(n, j - n), nullptr, &dos)) return {};
        out += '\\';
        out += dos;
        n = j + 1;
    }
    return out;
}

} // namespace vlm::dos
