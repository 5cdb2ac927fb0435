/*
 * Carries out DOS file calls on a FAT volume held in an image file. A call turns its path into a
 * Place with locate(), which goes through reachable() and present() and so may open the image
 * anew. A changing call then asks changeable(), makes the change on volume_ and hands a failure to
 * refusedChange(); when that returns true, the call starts over from the path, because nodes found
 * earlier may belong to a volume that has been replaced. Changes reach the image only through
 * flush() and then commit(), while discard() drops them together with the volume's view of them.
 */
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
    // No names, which means the root directory, give an empty string; retryFault() then shows the
    // reason alone.
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : "\\") + n;
    return out;
}

// True when a search for `wanted` reports an entry: normal files always, directories,
// hidden and system files when asked for.
bool wantedBy(const Node& n, unsigned wanted) {
    // Each bit of `wanted` only widens the search, and each test stands alone: with just
    // kAttrDirectory set, a hidden directory is still left out. Read-only and archive play no
    // part.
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
    // The size goes out low byte first, so 0x1234 is kept as 34 12 00 00; findNext() puts it
    // together in the same order. A record is thus the name plus six bytes.
    const std::uint32_t size = n.directory() ? 0 : n.size;
    for (int i = 0; i < 4; ++i) matches += static_cast<char>((size >> (8 * i)) & 0xFF);
}

} // namespace

ImageDisk::ImageDisk(images::ImageName name, bool writes)
    : name_(std::move(name)), writes_(writes) {}

// Changes that commit() has not put in place are given up with the object.
ImageDisk::~ImageDisk() {
    discard();
}

// With partition 2, "/disks/dos.img" is shown as "dos.img@2"; partition 0 adds nothing.
std::string ImageDisk::shownName() const {
    const std::size_t slash = name_.path.rfind('/');
    std::string shown = slash == std::string::npos ? name_.path : name_.path.substr(slash + 1);
    if (name_.partition) shown += "@" + std::to_string(name_.partition);
    return shown;
}

const std::string& ImageDisk::token() const {
    return token_;
}

bool ImageDisk::pending() const {
    return work_ && work_->pending();
}

bool ImageDisk::present(int) {
    // A disk with changes stays on its work copy until they are put in place or given up.
    if (volume_ && pending()) return true;
    images::FileIdentity now;
    const bool there = images::identifyFile(name_.path, now);
    // Only a refusal of the kind Unreadable is tried again while the file is unchanged. After any
    // other refusal the same identity gives the same answer without opening the image.
    const bool standing = volume_ || outcome_.refusal != images::Refusal::Unreadable;
    if (read_ && there && now == identity_ && standing) return volume_ != nullptr;
    // Both are let go before the opening, so a failed one leaves volume_ null, which is how the
    // rest of the class knows that there is no disk.
    volume_.reset();
    work_.reset();
    // Failed readings count too, so each opening gets a token of its own and findNext() ends the
    // searches begun under an earlier one.
    ++readings_;
    token_ = "image " + std::to_string(readings_) + " " + name_.path;
    images::OpenedImage opened;
    outcome_ = images::openImage(name_, opened, writes_);
    // The identity kept is the one reported with the reading itself, not `now`, which was taken
    // before the image was opened.
    identity_ = opened.identity;
    read_ = true;
    if (outcome_) {
        volume_ = std::move(opened.volume);
        work_ = std::move(opened.work);
        // An empty reason means that the disk may take changes; changeable() tests for just that.
        readOnlyWhy_ = writes_ ? opened.readOnlyWhy
                               : "the disk is read, not written: a disk image is written only "
                                 "as the one disk of a drive from C: to Z:";
    }
    return volume_ != nullptr;
}

void ImageDisk::takeOut() {
    if (pending()) return; // a disk that is written stays in its drive
    volume_.reset();
    work_.reset();
    // Without this, the next present() would find the identity unchanged and answer from the
    // missing volume that the disk is not there.
    read_ = false;
}

// Has to come before commit(), which moves the work copy as it stands. A failed flush gives up all
// the pending changes, not just the tables, so a later commit() finds nothing to do.
bool ImageDisk::flush(std::string& why) {
    if (!pending() || !volume_) return true;
    const images::Outcome flushed = volume_->flush();
    if (flushed) return true;
    why = shownName() + ": " + flushed.why;
    discard();
    return false;
}

// A failure discards the changes as well. After success identity_ is taken again, since the
// image's name now stands for the former work copy; with the old identity, present() would take it
// for a replaced disk, read it again and end the running searches.
bool ImageDisk::commit(std::string& why) {
    if (!pending()) return true;
    if (!work_->commit(why)) {
        why = shownName() + ": " + why;
        discard();
        return false;
    }
    // The file that now has the image's name is the one this disk has read.
    images::identifyFile(name_.path, identity_);
    return true;
}

void ImageDisk::discard() {
    if (!work_) return;
    // Asked first, because work_ is gone by the time the answer is needed.
    const bool had = work_->pending();
    work_->discard();
    work_.reset();
    if (had) {
        // The volume's view is the copy's: the image is read afresh.
        volume_.reset();
        read_ = false;
    }
}

// Each Retry takes a new look at the image, and the question shows the reason that this look left
// in outcome_. After true, volume_ is set.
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

bool ImageDisk::retryChange(int drive, const std::string& why) {
    return retryAfter(CriticalKind::WriteProtected, drive, shownName(), why);
}

// The reason found at opening holds for the whole reading, while the volume's own answer is asked
// for at each change. `why` is left alone when the disk takes changes.
bool ImageDisk::changeable(std::string& why) {
    if (!writes_ || !readOnlyWhy_.empty() || !volume_) {
        why = readOnlyWhy_;
        return false;
    }
    const images::Outcome o = volume_->writable();
    if (!o) why = o.why;
    return static_cast<bool>(o);
}

// Sorts refusals into those worth a question and those with a fixed answer. A disk that refuses
// writing and a fault in reading go to the handler, and `code` is set only once it gives up; a
// full disk, an unsupported request or an open file fails at once. True leaves `code` untouched
// and tells the caller to loop.
bool ImageDisk::refusedChange(int drive, const images::Outcome& o, int& code,
                              const std::string& what) {
    switch (o.refusal) {
    case images::Refusal::None:
        code = 0;
        return false;
    case images::Refusal::ReadOnly:
    case images::Refusal::Failed:
        if (retryChange(drive, o.why)) return true;
        code = kWriteProtected;
        return false;
    case images::Refusal::Damaged:
    case images::Refusal::Unreadable:
        if (retryFault(drive, what, o.why)) return true;
        code = kReadFault;
        return false;
    case images::Refusal::NoRoom: // DOS's answer for a full disk or root directory
        code = kAccessDenied;
        return false;
    case images::Refusal::Unsupported:
    case images::Refusal::NotFat:
        // The exact wording of the reason decides here: "the file is open" gives a sharing
        // violation, any other text access denied.
        code = o.why == "the file is open" ? kSharingViolation : kAccessDenied;
        return false;
    }
    code = kAccessDenied;
    return false;
}

// Static and without arguments, so that openFile() can also hand it to a stream as its clock.
images::fat::Stamp ImageDisk::now() {
    images::fat::Stamp stamp;
    toDosWords(localNow(), stamp.date, stamp.time);
    return stamp;
}

// Needs volume_ to be set, which callers get from locate() returning Ok or present() returning
// true.
bool ImageDisk::inUse(const Node& node) const {
    return images::openForReading(*volume_, node) || volume_->isOpenForWriting(node.serial);
}

// Ok means that the path could be followed, not that it names something: callers must still look
// at `exists` and `parentExists`, whose difference becomes "file not found" or "path not found".
ImageDisk::Found ImageDisk::locate(const std::string& dosPath, Place& out) {
    out = Place{};
    if (!dosNames(dosPath, out.drive, out.names)) return Found::Invalid;
    for (;;) {
        if (!reachable(out.drive)) return Found::NoDisk;
        // For "C:\SUB\README.Z" the names are SUB and README.Z, and the parent is SUB alone. The
        // root has no last name to leave off, so the range stays empty rather than ending before
        // its start.
        std::vector<std::string> parent(out.names.begin(),
                                        out.names.end() - (out.names.empty() ? 0 : 1));
        Node dir;
        Outcome o = volume_->lookup(parent, dir, out.parentExists);
        // A file in the middle of a path, as in "README.Z\X", counts as a missing directory.
        if (o && out.parentExists && !dir.directory()) out.parentExists = false;
        if (o && out.parentExists) out.parent = dir;
        // The root has no entry in a parent, so it serves as both node and parent.
        if (o && out.parentExists && out.names.empty()) {
            out.node = dir;
            out.exists = true;
            return Found::Ok;
        }
        if (o && out.parentExists) o = volume_->find(dir, out.names.back(), out.node, out.exists);
        if (o) return Found::Ok;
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
        // Tested before the directory case, so with createNew a directory of that name also gives
        // kFileExists.
        if (createNew && p.exists) return fail(kFileExists);
        if (p.exists && p.node.directory()) return fail(kAccessDenied);
        if (!p.exists && !creates) return fail(p.parentExists ? kFileNotFound : kPathNotFound);
        Node file = p.node;
        const int drive = p.drive;
        // Copied out of the loop's Place so that the fault callback below can hold them by value,
        // with no tie to this object or its locals.
        const std::string disk = shownName(), what = joined(p.names);
        if (writes) {
            std::string why;
            if (!changeable(why)) {
                if (retryChange(drive, why)) continue;
                return fail(kWriteProtected);
            }
            if (p.exists && (p.node.attributes & images::fat::kAttrReadOnly))
                return fail(kAccessDenied);
            // Must come before the removal below, which would take the old file from under a
            // stream that still has it open.
            if (p.exists && inUse(p.node)) return fail(kSharingViolation);
            if (!p.parentExists) return fail(kPathNotFound);
            int code = 0;
            // A fresh Outcome counts as success: "r+" skips both steps and goes on with the node
            // that was found, while "w" puts the node of the new file in `file`.
            Outcome o;
            // Creating makes a new file in the old one's place.
            if (creates && p.exists) o = volume_->removeFile(p.node);
            if (o && creates)
                o = volume_->createFile(p.parent, p.names.back(), images::fat::kAttrArchive, now(),
                                        file);
            if (!o) {
                if (refusedChange(drive, o, code, what)) continue;
                return fail(code);
            }
        }
        // Only a stream that writes gets a clock. A null stream with a good outcome is the one
        // case reported as lack of memory.
        Outcome o;
        Stream* s = images::openVolumeFile(
            volume_, file, mode,
            [drive, disk, what](const std::string& why) {
                return retryAfter(CriticalKind::ReadFault, drive, disk, what + ": " + why);
            },
            writes ? images::VolumeFileBody::Clock(now) : images::VolumeFileBody::Clock(), o);
        if (s) {
            if (error) *error = 0;
            return s;
        }
        if (o) return fail(kInsufficientMemory);
        int code = 0;
        if (refusedChange(drive, o, code, what)) continue;
        return fail(code);
    }
}

// The order of the tests fixes which code a caller sees: a missing file is reported before a disk
// that takes no changes, and that before the file's own read-only attribute, which raises no
// question.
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
        if (!p.exists) return failed(p.parentExists ? kFileNotFound : kPathNotFound);
        if (p.node.directory()) return failed(kAccessDenied);
        std::string why;
        if (!changeable(why)) {
            if (retryChange(p.drive, why)) continue;
            return failed(kWriteProtected);
        }
        if (p.node.attributes & images::fat::kAttrReadOnly) return failed(kAccessDenied);
        if (inUse(p.node)) return failed(kSharingViolation);
        const Outcome o = volume_->removeFile(p.node);
        if (o) return 0;
        int code = 0;
        if (refusedChange(p.drive, o, code, joined(p.names))) continue;
        return failed(code);
    }
}

int ImageDisk::renameFile(const std::string& from, const std::string& to) {
    for (;;) {
        Place a, b;
        if (locate(from, a) != Found::Ok || a.names.empty() || !a.exists) return -1;
        // locate() resolves names on this object's volume whatever the drive letter, so a target
        // on another drive has to be turned away before it is looked up here.
        if (driveOf(to) != a.drive) return -1;
        if (locate(to, b) != Found::Ok || b.names.empty() || b.exists || !b.parentExists ||
            b.names.back().find_first_of("*?") != std::string::npos)
            return -1;
        std::string why;
        if (!changeable(why)) {
            if (retryChange(a.drive, why)) continue;
            return -1;
        }
        Node moved;
        const Outcome o = volume_->rename(a.node, b.parent, b.names.back(), moved);
        if (o) return 0;
        int code = 0;
        if (refusedChange(a.drive, o, code, joined(a.names))) continue;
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
        // The target is looked up only on the same drive, but a bad target path is reported ahead
        // of a missing source. A source on another drive than the target gets kNotSameDevice only
        // once it is known to be an existing file.
        if (sameDrive && (locate(to, b) != Found::Ok || b.names.empty() ||
                          b.names.back().find_first_of("*?") != std::string::npos))
            return failed(kPathNotFound);
        if (!a.exists) return failed(kFileNotFound);
        if (a.node.directory()) return failed(kAccessDenied);
        if (!sameDrive) return failed(kNotSameDevice);
        if (b.exists && b.node.directory()) return failed(kAccessDenied);
        if (!b.exists && !b.parentExists) return failed(kPathNotFound);
        std::string why;
        if (!changeable(why)) {
            if (retryChange(a.drive, why)) continue;
            return failed(kWriteProtected);
        }
        if (b.exists && (b.node.attributes & images::fat::kAttrReadOnly))
            return failed(kAccessDenied);
        if (b.exists && inUse(b.node)) return failed(kSharingViolation);
        // Two paths to one entry share its serial; returning here keeps the file from being
        // replaced by itself.
        if (b.exists && b.node.serial == a.node.serial) return 0; // the same file
        Node done;
        const Outcome o = b.exists ? volume_->replace(a.node, b.node, done)
                                   : volume_->rename(a.node, b.parent, b.names.back(), done);
        if (o) return 0;
        int code = 0;
        if (refusedChange(a.drive, o, code, joined(a.names))) continue;
        return failed(code);
    }
}

// Returns the DOS code itself, 0 for success, unlike the calls that return -1. Read faults and
// write protection both end as kAccessDenied, so the code from refusedChange() is not used.
int ImageDisk::makeDirectory(const std::string& dosPath) {
    for (;;) {
        Place p;
        const Found f = locate(dosPath, p);
        if (f == Found::Invalid || f == Found::NoDisk) return kPathNotFound;
        if (f == Found::Fault) return kAccessDenied;
        if (p.names.empty()) return kAccessDenied;
        if (p.names.back().find_first_of("*?") != std::string::npos) return kPathNotFound;
        if (p.exists) return p.node.directory() ? kAccessDenied : kFileExists;
        if (!p.parentExists) return kPathNotFound;
        std::string why;
        if (!changeable(why)) {
            if (retryChange(p.drive, why)) continue;
            return kAccessDenied;
        }
        Node made;
        const Outcome o = volume_->makeDirectory(p.parent, p.names.back(), now(), made);
        if (o) return 0;
        int code = 0;
        if (refusedChange(p.drive, o, code, joined(p.names))) continue;
        return kAccessDenied;
    }
}

// Uses present() and the volume directly instead of locate(), so no critical-error question is
// raised: a disk or directory that cannot be read simply answers Free.
FilePlace ImageDisk::filePlace(const std::string& dosPath, std::string*) {
    Place p;
    if (!dosNames(dosPath, p.drive, p.names) || !present(p.drive)) return FilePlace::Free;
    const std::vector<std::string> parent(p.names.begin(),
                                          p.names.end() - (p.names.empty() ? 0 : 1));
    Node dir;
    bool exists = false;
    if (!volume_->lookup(parent, dir, exists) || !exists) return FilePlace::Free;
    if (p.names.empty()) return FilePlace::NotAFile;
    Node leaf;
    bool there = false;
    if (!dir.directory() || !volume_->find(dir, p.names.back(), leaf, there) || !there)
        return FilePlace::Free;
    if (leaf.directory()) return FilePlace::NotAFile;
    if (leaf.attributes & images::fat::kAttrReadOnly) return FilePlace::ReadOnly;
    if (inUse(leaf)) return FilePlace::InUse;
    return FilePlace::File;
}

// The root has no entry to hold a date, so it fails here and in setFileTime(); other directories
// are accepted.
int ImageDisk::getFileTime(const std::string& dosPath, DateTime& out) {
    Place p;
    if (locate(dosPath, p) != Found::Ok || !p.exists || p.names.empty()) return -1;
    out = fromDosWords(p.node.date, p.node.time);
    return 0;
}

int ImageDisk::setFileTime(const std::string& dosPath, const DateTime& when) {
    images::fat::Stamp stamp;
    // A time that DOS words cannot hold fails before the disk is looked at.
    if (!toDosWords(when, stamp.date, stamp.time)) return -1;
    for (;;) {
        Place p;
        if (locate(dosPath, p) != Found::Ok || !p.exists || p.names.empty()) return -1;
        std::string why;
        if (!changeable(why)) {
            if (retryChange(p.drive, why)) continue;
            return -1;
        }
        const Outcome o = volume_->setStamp(p.node, stamp);
        if (o) return 0;
        int code = 0;
        if (refusedChange(p.drive, o, code, joined(p.names))) continue;
        return -1;
    }
}

int ImageDisk::findFirst(const std::string& dirPart, const std::string& namePart, unsigned attrib,
                         FindData& data) {
    Place p;
    if (locate(dirPart, p) != Found::Ok || !p.exists || !p.node.directory()) return -1;
    std::vector<Node> entries;
    for (;;) {
        const Outcome o = volume_->list(p.node, entries);
        if (o) break;
        if (!retryFault(p.drive, joined(p.names), o.why)) return -1;
        if (!reachable(p.drive)) return -1;
    }
    struct Match {
        std::string key;
        // Points into `entries`, which must not change until the matches have been written out.
        const Node* node;
    };
    std::vector<Match> found;
    found.reserve(entries.size());
    for (const Node& n : entries) {
        // Passing false for hidden names, this also drops "." and "..", so a search never reports
        // them.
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
    // The whole result goes into the caller's FindData and none of it stays in this object, so
    // several searches can run side by side.
    data.matches.clear();
    for (const Match& m : found) keepMatch(*m.node, data.matches);
    data.wanted = attrib;
    data.next = 0;
    data.pattern = joined(p.names);
    data.drive = p.drive;
    data.root = token();
    return findNext(data);
}

// The token is compared without a look at the file, so a search goes on until some other call has
// had the image read again.
int ImageDisk::findNext(FindData& data) {
    // A listing belongs to the reading of the image it was taken from: once the image is
    // read again (another disk, a replaced file), the search has ended.
    if (data.next >= data.matches.size() || token() != data.root) return -1;
    const std::size_t end = data.matches.find('\0', data.next);
    // For "A.TXT" at offset 0 the NUL is at 5, the attribute at 6, the size at 7 to 10, and the
    // next record starts at 11, which is end + 6. A record cut short ends the search.
    if (end == std::string::npos || end + 6 > data.matches.size()) return -1;
    const std::string name = data.matches.substr(data.next, end - data.next);
    const unsigned char* record =
        reinterpret_cast<const unsigned char*>(data.matches.data()) + end + 1;
    std::memset(data.name, 0, sizeof data.name);
    std::memcpy(data.name, name.data(), std::min(name.size(), sizeof data.name - 1));
    data.attrib = record[0];
    // The top byte is widened before its shift, so that a value of 0x80 or more does not land in
    // the sign bit of an int.
    data.size = record[1] | (record[2] << 8) | (record[3] << 16) |
                (static_cast<long long>(record[4]) << 24);
    data.next = end + 6;
    return 0;
}

std::uint32_t ImageDisk::freeBytes(int drive) {
    if (!reachable(drive)) return 0;
    constexpr std::uint64_t kLargestFree = 0x7FFFFFFF; // the most the 32-bit fields can tell
    // A volume with 3 GiB free, 3221225472 bytes, is reported as 2147483647.
    return static_cast<std::uint32_t>(std::min(volume_->freeBytes(), kLargestFree));
}

long ImageDisk::clusterSize(int drive) {
    if (!reachable(drive)) return -1;
    return static_cast<long>(volume_->clusterBytes());
}

} // namespace vlm::dos::detail
