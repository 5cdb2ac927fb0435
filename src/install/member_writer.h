// Writing side of the archive format, for the tools that make master disks: the framing
// of a compressed stream, whole member records, the end record and the archive header.
#pragma once

#include "install/archive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlm {

// Appends a compressed stream framed for an archive: a block sum after every 4096 stream
// bytes, the final sum over the bytes after the last block sum, and a pad byte (0) when
// the final sum is 0.
void frameStream(const unsigned char* stream, std::size_t length, std::vector<unsigned char>& out);

enum class MemberBuild {
    Ok,
    NameTooLong, // more than 48 bytes (49 with the terminator)
    EmptyName,
    SizeNotStorable, // 65535 bytes (reads as the end of the list) or 4 GiB and more
};

// Appends one member record: the fixed header with the record length, the name with its
// terminator, the header sum, and for a non-empty member the framed LZHUF stream.
MemberBuild appendMemberRecord(const char* name, std::uint32_t versionStamp,
                               std::int32_t modificationTime, const unsigned char* data,
                               std::size_t size, std::vector<unsigned char>& out);

// Appends the record that ends the member list: a size of 65535 and zeros.
void appendEndRecord(std::vector<unsigned char>& out);

void appendArchiveHeader(std::uint32_t optionMask, std::uint16_t archiveNumber,
                         std::vector<unsigned char>& out);

} // namespace vlm
