// Small helpers of the image tests: a volume opened on bytes in memory, and a file of it
// read whole.
#pragma once

#include "platform/images/fat_volume.h"
#include "support/memory_source.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vlm::test {

inline std::unique_ptr<images::fat::FatVolume> volumeOf(const std::vector<unsigned char>& bytes,
                                                        images::Outcome& outcome,
                                                        std::set<std::uint64_t> unreadable = {}) {
    return images::fat::FatVolume::open(
        std::make_unique<MemorySource>(bytes, std::move(unreadable)), outcome);
}

// The entry at a backslash-separated path, or a failure.
inline ::testing::AssertionResult entryAt(images::fat::FatVolume& v, const std::string& path,
                                          images::fat::Node& out) {
    std::vector<std::string> names;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '\\'))
        if (!part.empty()) names.push_back(part);
    bool exists = false;
    const images::Outcome o = v.lookup(names, out, exists);
    if (!o) return ::testing::AssertionFailure() << path << ": " << o.why;
    if (!exists) return ::testing::AssertionFailure() << path << " is not there";
    return ::testing::AssertionSuccess();
}

// The whole of a file at a path; the refusal's reason in `why` when it cannot be read.
inline bool contentsOf(images::fat::FatVolume& v, const std::string& path, std::string& out,
                       std::string& why) {
    images::fat::Node node;
    const ::testing::AssertionResult found = entryAt(v, path, node);
    if (!found) {
        why = found.message();
        return false;
    }
    images::fat::VolumeFile file;
    images::Outcome o = v.openFile(node, file);
    if (!o) {
        why = o.why;
        return false;
    }
    out.assign(file.size(), '\0');
    std::size_t got = 0;
    o = file.read(0, out.size(), reinterpret_cast<unsigned char*>(out.data()), got);
    if (!o) {
        why = o.why;
        return false;
    }
    out.resize(got);
    return true;
}

inline std::string contentsOf(images::fat::FatVolume& v, const std::string& path) {
    std::string out, why;
    if (!contentsOf(v, path, out, why)) ADD_FAILURE() << path << ": " << why;
    return out;
}

// The names of a directory's entries as the volume lists them.
inline std::vector<std::string> namesIn(images::fat::FatVolume& v, const images::fat::Node& dir) {
    std::vector<images::fat::Node> entries;
    const images::Outcome o = v.list(dir, entries);
    std::vector<std::string> out;
    if (!o) {
        ADD_FAILURE() << o.why;
        return out;
    }
    for (const images::fat::Node& n : entries) out.push_back(n.name);
    return out;
}

// Every entry below a directory by path ("SUB\\A.TXT"), a directory as "<dir>" and a file
// as its bytes (or "<refused: why>").
inline void treeOf(images::fat::FatVolume& v, const images::fat::Node& dir,
                   const std::string& prefix, std::map<std::string, std::string>& out,
                   int depth = 0) {
    std::vector<images::fat::Node> copy;
    if (!v.list(dir, copy) || depth > 16) return;
    for (const images::fat::Node& n : copy) {
        const std::string path = prefix.empty() ? n.name : prefix + "\\" + n.name;
        if (n.directory()) {
            out[path] = "<dir>";
            treeOf(v, n, path, out, depth + 1);
            continue;
        }
        images::fat::VolumeFile file;
        images::Outcome o = v.openFile(n, file);
        std::string bytes(file.size(), '\0');
        std::size_t got = 0;
        if (o) o = file.read(0, bytes.size(), reinterpret_cast<unsigned char*>(bytes.data()), got);
        out[path] = o ? bytes.substr(0, got) : "<refused: " + o.why + ">";
    }
}

inline std::map<std::string, std::string> treeOf(images::fat::FatVolume& v) {
    std::map<std::string, std::string> out;
    treeOf(v, images::fat::FatVolume::root(), "", out);
    return out;
}

// Compares two trees and names what differs, briefly: the paths of one and not the other,
// and for a file in both its two sizes and the first byte where they part.
inline ::testing::AssertionResult sameTree(const std::map<std::string, std::string>& actual,
                                           const std::map<std::string, std::string>& expected) {
    std::ostringstream diff;
    for (const auto& [path, bytes] : expected) {
        const auto it = actual.find(path);
        if (it == actual.end()) {
            diff << "\n  missing " << path;
            continue;
        }
        if (it->second == bytes) continue;
        std::size_t at = 0;
        while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
        diff << "\n  " << path << ": " << it->second.size() << " bytes, expected " << bytes.size()
             << ", first difference at " << at;
        if (it->second.rfind("<", 0) == 0) diff << " (" << it->second.substr(0, 120) << ")";
    }
    for (const auto& [path, bytes] : actual)
        if (!expected.count(path)) diff << "\n  unexpected " << path;
    if (diff.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the trees differ:" << diff.str();
}

inline std::string pattern(std::size_t n, unsigned seed = 0) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7 + i / 13 + seed) % 26);
    return s;
}

} // namespace vlm::test
