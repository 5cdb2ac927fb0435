/*
 * Builds the bytes of an archive in memory, each function appending to the caller's vector. A
 * whole archive comes from calling them in file order: the archive header, one record for each
 * member, then the end record. appendMemberRecord compresses and frames the data before it writes
 * anything, because the record length in the fixed header counts the framed bytes.
 */
#include "install/member_writer.h"

#include "install/lzhuf_encoder.h"
#include "install/lzhuf_model.h"

#include <cstring>

namespace vlm {

namespace {

// The low byte goes first: 0x00000102 becomes 02 01 00 00.
void append32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

} // namespace

// A stream of 5000 bytes becomes 4096 bytes, their sum, 904 bytes and the final sum. One of
// exactly 4096 bytes ends with its block sum, a final sum of 0 over no bytes, and the pad byte:
// 4105 bytes in all.
void frameStream(const unsigned char* stream, std::size_t length, std::vector<unsigned char>& out) {
    std::uint32_t sum = 0;
    std::size_t inBlock = 0;
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(stream[i]);
        sum += stream[i];
        if (++inBlock == BLOCK_SIZE) {
            append32(out, sum);
            sum = 0;
            inBlock = 0;
        }
    }
    append32(out, sum);
    if (sum == 0) out.push_back(0);
}

MemberBuild appendMemberRecord(const char* name, std::uint32_t versionStamp,
                               std::int32_t modificationTime, const unsigned char* data,
                               std::size_t size, std::vector<unsigned char>& out) {
    const std::size_t nameLength = std::strlen(name);
    // The refusals come before the first append, so out is unchanged when the result is not Ok.
    if (nameLength == 0) return MemberBuild::EmptyName;
    if (nameLength + 1 > static_cast<std::size_t>(kMaxNameBytes)) return MemberBuild::NameTooLong;
    if (size == kEndOfMembersSize || size > 0xFFFFFFFFull) return MemberBuild::SizeNotStorable;

    std::vector<unsigned char> framed;
    // An empty member gets no stream and not even a final sum; the reading side goes straight from
    // its header to the next record.
    if (size > 0) {
        std::vector<unsigned char> stream;
        lzhufEncode(data, size, stream);
        frameStream(stream.data(), stream.size(), framed);
    }
    const int nameBytes = static_cast<int>(nameLength + 1);
    MemberHeader header;
    header.size = static_cast<std::uint32_t>(size);
    header.versionStamp = versionStamp;
    // The length covers the record from its fixed part through the last framed byte, pad byte
    // included.
    header.recordLength = static_cast<std::uint32_t>(kMemberFixedBytes + kNameLengthBytes +
                                                     nameBytes + kHeaderSumBytes + framed.size());
    header.modificationTime = modificationTime;
    unsigned char fixed[kMemberFixedBytes];
    encodeMemberHeader(header, fixed);
    out.insert(out.end(), fixed, fixed + kMemberFixedBytes);
    // The name length takes two bytes, low byte first. The limit checked above keeps it below 256,
    // so the high byte is 0.
    out.push_back(static_cast<unsigned char>(nameBytes));
    out.push_back(0);
    const unsigned char* nameData = reinterpret_cast<const unsigned char*>(name);
    out.insert(out.end(), nameData, nameData + nameBytes); // with its terminator
    // The sum covers the size, the time and the name with its terminator, but not the version
    // stamp or the record length.
    append32(out, headerSum(header.size, modificationTime, nameData, nameBytes));
    out.insert(out.end(), framed.begin(), framed.end());
    return MemberBuild::Ok;
}

void appendEndRecord(std::vector<unsigned char>& out) {
    MemberHeader end;
    // Nothing follows the fixed part here: no name length, name or header sum.
    end.size = kEndOfMembersSize;
    unsigned char fixed[kMemberFixedBytes];
    encodeMemberHeader(end, fixed);
    out.insert(out.end(), fixed, fixed + kMemberFixedBytes);
}

void appendArchiveHeader(std::uint32_t optionMask, std::uint16_t archiveNumber,
                         std::vector<unsigned char>& out) {
    ArchiveHeader header;
    header.magic = kArchiveMagic;
    header.optionMask = optionMask;
    header.archiveNumber = archiveNumber;
    unsigned char bytes[kArchiveHeaderBytes];
    encodeArchiveHeader(header, bytes);
    out.insert(out.end(), bytes, bytes + kArchiveHeaderBytes);
}

} // namespace vlm
