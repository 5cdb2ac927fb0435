#include "platform/dos/dos_image_disk.h"

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_time.h"
#include "platform/images/volume_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vlm::dos::detail {

namespace {

using images::Outcome;
using images::fat::Node;

std::string upper(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// A path of names on the disk, as the question names it ("SUB\\README.Z").
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : "\\") + n;
    return out;
}

// True when a search for `wanted` reports an entry: normal files always, directories,
// hidden and system files when asked for.
bool wantedBy(const Node& n, unsigned wanted) {
    if (n.directory() && !(wanted & kAttrDirectory)) return false;
    if ((n.attributes & kAttrHidden) && !(wanted & kAttrHidden)) return false;
    if ((n.attributes & kAttrSystem) && !(wanted & kAttrSystem)) return false;
    return true;
}

// A match as the search keeps it: the name, a NUL, the attribute byte and the size in four
// bytes.
void keepMatch(const Node& n, std::string& matches) {
    matches += n.name;
    matches += '\0';
    matches +=
        static_cast<char>(n.attributes & (images::fat::kAttrReadOnly | kAttrHidden | kAttrSystem |
                                          kAttrDirectory | images::fat::kAttrArchive));
    const std::uint32_t size = n.directory() ? 0 : n.size;
    for (int i = 0; i < 4; ++i) matches += static_cast<char>((size >> (8 * i)) & 0xFF);
}

} // namespace

ImageDisk::ImageDisk(images::ImageName name) : name_(std::move(name)) {}

std::string ImageDisk::shownName() const {
    const std::size_t slash = name_.path.rfind('/');
    std::string shown = slash == std::string::npos ? name_.path : name_.path.substr(slash + 1);
    if (name_.partition) shown += "@" + std::to_string(name_.partition);
    return shown;
}

const std::string& ImageDisk::token() const {
    return token_;
}

bool ImageDisk::present(int) {
    images::FileIdentity now;
    const bool there = images::identifyFile(name_.path, now);
    const bool standing = volume_ || outcome_.refusal != images::Refusal::Unreadable;
    if (read_ && there && now == identity_ && standing) return volume_ != nullptr;
    volume_.reset();
    ++readings_;
    token_ = "image " + std::to_string(readings_) + " " + name_.path;
    images::OpenedImage opened;
    outcome_ = images::openImage(name_, opened);
    identity_ = opened.identity;
    read_ = true;
    if (outcome_) volume_ = std::move(opened.volume);
    return volume_ != nullptr;
}

void ImageDisk::takeOut() {
    volume_.reset();
    read_ = false;
}

bool ImageDisk::reachable(int drive) {
    for (;;) {
        if (present(drive)) return true;
        if (!retryAfter(CriticalKind::NoDisk, drive, shownName(), outcome_.why)) return false;
    }
}

bool ImageDisk::retryFault(int drive, const std::string& what, const std::string& why) {
    return retryAfter(CriticalKind::ReadFault, drive, shownName(),
                      what.empty() ? why : what + ": " + why);
}

bool ImageDisk::retryChange(int drive) {
    return retryAfter(CriticalKind::WriteProtected, drive);
}

ImageDisk::Found ImageDisk::locate(const std::string& dosPath, Place& out) {
    out = Place{};
    if (!dosNames(dosPath, out.drive, out.names)) return Found::Invalid;
    for (;;) {
        if (!reachable(out.drive)) return Found::NoDisk;
        std::vector<std::string> parent(out.names.begin(),
                                        out.names.end() - (out.names.empty() ? 0 : 1));
        Node dir;
        Outcome o = volume_->lookup(parent, dir, out.parentExists);
        if (o && out.parentExists && !dir.directory()) out.parentExists = false;
        if (o && out.parentExists && out.names.empty()) {
            out.node = dir;
            out.exists = true;
            return Found::Ok;
        }
        const Node* leaf = nullptr;
        if (o && out.parentExists) o = volume_->find(dir, out.names.back(), leaf);
        if (o) {
            out.exists = leaf != nullptr;
            if (leaf) out.node = *leaf;
            return Found::Ok;
        }
        // A directory on the way cannot be read.
        if (!retryFault(out.drive, joined(parent), o.why)) return Found::Fault;
    }
}

Stream* ImageDisk::openFile(const std::string& dosPath, const char* mode, bool createNew,
                            int* error) {
    auto fail = [&](int code) -> Stream* {
        if (error) *error = code;
        return nullptr;
    };
    if (!mode || !*mode) return fail(kAccessDenied);
    const bool writes = mode[0] == 'w' || std::strchr(mode, '+') != nullptr;
    const bool creates = mode[0] == 'w';
    for (;;) {
        Place p;
        const Found f = locate(dosPath, p);
        if (f == Found::Fault) return fail(kReadFault);
        if (f != Found::Ok || p.names.empty() ||
            p.names.back().find_first_of("*?") != std::string::npos)
            return fail(f == Found::Ok && p.names.empty() ? kAccessDenied : kPathNotFound);
        if (createNew && p.exists) return fail(kFileExists);
        if (p.exists && p.node.directory()) return fail(kAccessDenied);
        if (!p.exists && !creates) return fail(kFileNotFound);
        if (writes) {
            if (retryChange(p.drive)) continue;
            return fail(kWriteProtected);
        }
        const int drive = p.drive;
        const std::string disk = shownName(), what = joined(p.names);
        Outcome o;
        Stream* s = images::openVolumeFile(
            volume_, p.node, mode,
            [drive, disk, what](const std::string& why) {
                return retryAfter(CriticalKind::ReadFault, drive, disk, what + ": " + why);
            },
            o);
        if (s) {
            if (error) *error = 0;
            return s;
        }
        if (o) return fail(kInsufficientMemory);
        if (retryFault(p.drive, what, o.why)) continue;
        return fail(kReadFault);
    }
}

int ImageDisk::removeFile(const std::string& dosPath, int* error) {
    auto failed = [&](int code) {
        if (error) *error = code;
        return -1;
    };
    for (;;) {
        Place p;
        const Found f = locate(dosPath, p);
        if (f == Found::Fault) return failed(kReadFault);
        if (f != Found::Ok || p.names.empty())
            return failed(f == Found::Ok ? kAccessDenied : kPathNotFound);
        if (!p.exists) return failed(kFileNotFound);
        if (p.node.directory()) return failed(kAccessDenied);
        if (retryChange(p.drive)) continue;
        return failed(kWriteProtected);
    }
}

int ImageDisk::renameFile(const std::string& from, const std::string& to) {
    for (;;) {
        Place a, b;
        if (locate(from, a) != Found::Ok || a.names.empty() || !a.exists) return -1;
        if (driveOf(to) != a.drive) return -1;
        if (locate(to, b) != Found::Ok || b.names.empty() || b.exists) return -1;
        if (retryChange(a.drive)) continue;
        return -1;
    }
}

int ImageDisk::replaceFile(const std::string& from, const std::string& to, int* error) {
    auto failed = [&](int code) {
        if (error) *error = code;
        return -1;
    };
    for (;;) {
        Place a, b;
        const Found f = locate(from, a);
        if (f == Found::Fault) return failed(kReadFault);
        if (f != Found::Ok || a.names.empty())
            return failed(f == Found::Ok ? kAccessDenied : kPathNotFound);
        const bool sameDrive = driveOf(to) == a.drive;
        if (sameDrive && (locate(to, b) != Found::Ok || b.names.empty()))
            return failed(kPathNotFound);
        if (!a.exists) return failed(kFileNotFound);
        if (a.node.directory()) return failed(kAccessDenied);
        if (!sameDrive) return failed(kNotSameDevice);
        if (b.exists && b.node.directory()) return failed(kAccessDenied);
        if (retryChange(a.drive)) continue;
        return failed(kWriteProtected);
    }
}

int ImageDisk::makeDirectory(const std::string& dosPath) {
    for (;;) {
        Place p;
        const Found f = locate(dosPath, p);
        if (f == Found::Invalid || f == Found::NoDisk) return kPathNotFound;
        if (f == Found::Fault) return kAccessDenied;
        if (p.names.empty()) return kAccessDenied;
        if (p.names.back().find_first_of("*?") != std::string::npos) return kPathNotFound;
        if (p.exists) return p.node.directory() ? kAccessDenied : kFileExists;
        if (retryChange(p.drive)) continue;
        return kAccessDenied;
    }
}

FilePlace ImageDisk::filePlace(const std::string& dosPath, std::string*) {
    Place p;
    if (!dosNames(dosPath, p.drive, p.names) || !present(p.drive)) return FilePlace::Free;
    const std::vector<std::string> parent(p.names.begin(),
                                          p.names.end() - (p.names.empty() ? 0 : 1));
    Node dir;
    bool exists = false;
    if (!volume_->lookup(parent, dir, exists) || !exists) return FilePlace::Free;
    if (p.names.empty()) return FilePlace::NotAFile;
    const Node* leaf = nullptr;
    if (!dir.directory() || !volume_->find(dir, p.names.back(), leaf) || !leaf)
        return FilePlace::Free;
    if (leaf->directory()) return FilePlace::NotAFile;
    if (leaf->attributes & images::fat::kAttrReadOnly) return FilePlace::ReadOnly;
    return FilePlace::File;
}

int ImageDisk::getFileTime(const std::string& dosPath, DateTime& out) {
    Place p;
    if (locate(dosPath, p) != Found::Ok || !p.exists || p.names.empty()) return -1;
    out = fromDosWords(p.node.date, p.node.time);
    return 0;
}

int ImageDisk::setFileTime(const std::string& dosPath, const DateTime&) {
    for (;;) {
        Place p;
        if (locate(dosPath, p) != Found::Ok || !p.exists || p.names.empty()) return -1;
        if (retryChange(p.drive)) continue;
        return -1;
    }
}

int ImageDisk::findFirst(const std::string& dirPart, const std::string& namePart, unsigned attrib,
                         FindData& data) {
    Place p;
    if (locate(dirPart, p) != Found::Ok || !p.exists || !p.node.directory()) return -1;
    const std::vector<Node>* entries = nullptr;
    for (;;) {
        const Outcome o = volume_->list(p.node, entries);
        if (o) break;
        if (!retryFault(p.drive, joined(p.names), o.why)) return -1;
        if (!reachable(p.drive)) return -1;
    }
    struct Match {
        std::string key;
        const Node* node;
    };
    std::vector<Match> found;
    found.reserve(entries->size());
    for (const Node& n : *entries) {
        if (!validName(n.name, false) || !matchesPattern(n.name, namePart) || !wantedBy(n, attrib))
            continue;
        found.push_back(Match{upper(n.name), &n});
    }
    // Sorted by name; of two entries of one name DOS finds the first, the later stays unseen.
    std::stable_sort(found.begin(), found.end(),
                     [](const Match& a, const Match& b) { return a.key < b.key; });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Match& a, const Match& b) { return a.key == b.key; }),
                found.end());
    data.matches.clear();
    for (const Match& m : found) keepMatch(*m.node, data.matches);
    data.wanted = attrib;
    data.next = 0;
    data.pattern = joined(p.names);
    data.drive = p.drive;
    data.root = token();
    return findNext(data);
}

int ImageDisk::findNext(FindData& data) {
    // A listing belongs to the reading of the image it was taken from: once the image is
    // read again (another disk, a replaced file), the search has ended.
    if (data.next >= data.matches.size() || token() != data.root) return -1;
    const std::size_t end = data.matches.find('\0', data.next);
    if (end == std::string::npos || end + 6 > data.matches.size()) return -1;
    const std::string name = data.matches.substr(data.next, end - data.next);
    const unsigned char* record =
        reinterpret_cast<const unsigned char*>(data.matches.data()) + end + 1;
    std::memset(data.name, 0, sizeof data.name);
    std::memcpy(data.name, name.data(), std::min(name.size(), sizeof data.name - 1));
    data.attrib = record[0];
    data.size = record[1] | (record[2] << 8) | (record[3] << 16) |
                (static_cast<long long>(record[4]) << 24);
    data.next = end + 6;
    return 0;
}

std::uint32_t ImageDisk::freeBytes(int drive) {
    if (!reachable(drive)) return 0;
    constexpr std::uint64_t kLargestFree = 0x7FFFFFFF; // the most the 32-bit fields can tell
    return static_cast<std::uint32_t>(std::min(volume_->freeBytes(), kLargestFree));
}

long ImageDisk::clusterSize(int drive) {
    if (!reachable(drive)) return -1;
    return static_cast<long>(volume_->clusterBytes());
}

} // namespace vlm::dos::detail
