// The four commands of vlmpack. Each returns the process exit status.
#pragma once

#include "install/archive.h"
#include "install/lzhuf_encoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vlm::pack {

// With imageKb (not 0) each disk is also written as OUTDIR/diskN.img of that many KB.
int buildCommand(const char* manifestPath, const char* outDir, LzhufParse parse,
                 unsigned imageKb = 0);
int listCommand(const char* archivePath);
int testCommand(const char* archivePath);

// What a test of one archive of a disk set read.
struct MemberFacts {
    std::string name;  // as shown (UTF-8)
    std::string bytes; // the stored name, code page 437
    std::uint32_t versionStamp = 0;
    bool headerSound = false;
};
struct ArchiveFacts {
    bool hasHeader = false;
    ArchiveHeader header;
    std::vector<MemberFacts> members;
    int failures = 0;
};
// Tests one archive of a disk set: prints "BAD SHOWN: ..." for each problem and nothing
// else; 0 when it is sound.
int testArchive(const std::string& path, const std::string& shown, ArchiveFacts& facts);
// Lists one archive under the name `shown`.
int listArchive(const std::string& path, const std::string& shown);
// vlmpack list of an image, and vlmpack test of a disk set (directories and images).
int listImageCommand(const char* imagePath);
int testDiskSetCommand(const std::vector<std::string>& disks);
int extractCommand(const char* archivePath, const char* outDir);

} // namespace vlm::pack
