// Small helpers of the image tests: a volume opened on bytes in memory, and a file of it
// read whole.
#pragma once

#include "platform/images/fat_volume.h"
#include "platform/images/memory_source.h"

#include <gtest/gtest.h>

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
    const std::vector<images::fat::Node>* entries = nullptr;
    const images::Outcome o = v.list(dir, entries);
    std::vector<std::string> out;
    if (!o) {
        ADD_FAILURE() << o.why;
        return out;
    }
    for (const images::fat::Node& n : *entries) out.push_back(n.name);
    return out;
}

inline std::string pattern(std::size_t n, unsigned seed = 0) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7 + i / 13 + seed) % 26);
    return s;
}

} // namespace vlm::test
