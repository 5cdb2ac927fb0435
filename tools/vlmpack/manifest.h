// The master disk manifest of vlmpack build (the format is described in MANIFEST.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vlm::pack {

struct TimeSpec {
    bool fromFile = true;   // the host file's time of last change
    std::int64_t value = 0; // otherwise the stored modification time
};

struct ManifestMember {
    std::string hostPath; // resolved against the manifest's directory and `source`
    std::string dosName;  // code page 437 bytes, backslash separated
    std::uint32_t versionStamp = 0;
    TimeSpec time;
    int line = 0;
};

struct ManifestArchive {
    std::string fileName; // "readme.z" for the readme archive
    bool readme = false;
    std::uint32_t optionMask = 0;
    std::uint16_t number = 0;
    std::vector<ManifestMember> members;
    int line = 0;
};

struct ManifestDisk {
    int number = 0;
    std::string notice; // setup.upd text; empty for none
    std::vector<ManifestArchive> archives;
    int line = 0;
};

struct Manifest {
    std::vector<ManifestDisk> disks;
};

// Reads and checks a manifest. On failure `error` holds "FILE:LINE: reason".
bool parseManifest(const std::string& path, Manifest& manifest, std::string& error);

// Parses a time as the manifest writes it: YYYY-MM-DDTHH:MM:SS, YYYY-MM-DD, @SECONDS or file.
bool parseTime(const std::string& text, TimeSpec& time);

} // namespace vlm::pack
