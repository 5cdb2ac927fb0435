// Writing side of the archive format, for the tools that make master disks: the framing
// of a compressed stream, whole member records, the end record and the archive header.
#pragma once

#include "archive/archive.h"
#include "archive/lzhuf_encoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vlm {

// Appends a compressed stream framed for an archive: a block sum after every 4096 stream
// bytes, the final sum over the bytes after the last block sum, and a pad byte (0) when
// the final sum is 0.
void frameStream(const unsigned char* stream, std::size_t length, std::vector<unsigned char>& out);

// The same framing for a stream that passes through in pieces on its way to `next`.
class FramingSink final : public ByteSink {
  public:
    explicit FramingSink(ByteSink& next) : next_(next) {}
    void put(const unsigned char* bytes, std::size_t count) override;
    // The final sum and, when it is 0, the pad byte.
    void finish();
    // Bytes handed on so far.
    std::uint64_t framedBytes() const { return framed_; }

  private:
    ByteSink& next_;
    std::uint32_t sum_ = 0;
    std::size_t inBlock_ = 0;
    std::uint64_t framed_ = 0;
};

enum class MemberBuild {
    Ok,
    NameTooLong, // more than 48 bytes (49 with the terminator)
    EmptyName,
    SizeNotStorable, // 65535 bytes (reads as the end of the list) or 4 GiB and more
    RecordTooLong,   // the record, with its framed stream, does not fit a 32-bit length
    SizeChanged,     // the data given was not as long as the size announced
};

// Where the record length lies in a member record; it is known only when the data has
// been compressed, so the writer of a stream puts it there last.
constexpr int kRecordLengthOffset = MemberHeader::kRecordLengthAt;

// One member record written as its data comes, so that the data need not be held whole:
// begin() checks the name and the size and writes the fixed header (with a record length
// of 0), the name with its terminator and the header sum; write() compresses the data;
// finish() ends the framed stream and gives the record length, which the caller puts at
// kRecordLengthOffset from the record's start.
class MemberRecordWriter {
  public:
    explicit MemberRecordWriter(ByteSink& out, LzhufParse parse = kDefaultParse)
        : out_(out), parse_(parse) {}

    MemberBuild begin(const char* name, std::uint32_t versionStamp, std::int32_t modificationTime,
                      std::uint64_t size);
    void write(const unsigned char* data, std::size_t count);
    MemberBuild finish(std::uint32_t& recordLength);

  private:
    ByteSink& out_;
    LzhufParse parse_;
    std::uint64_t size_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t headerBytes_ = 0;
    std::unique_ptr<FramingSink> framing_;
    std::unique_ptr<LzhufEncoder> encoder_;
};

// Appends one member record: the fixed header with the record length, the name with its
// terminator, the header sum, and for a non-empty member the framed LZHUF stream.
MemberBuild appendMemberRecord(const char* name, std::uint32_t versionStamp,
                               std::int32_t modificationTime, const unsigned char* data,
                               std::size_t size, std::vector<unsigned char>& out,
                               LzhufParse parse = kDefaultParse);

// Appends the record that ends the member list: a size of 65535 and zeros.
void appendEndRecord(std::vector<unsigned char>& out);

void appendArchiveHeader(std::uint32_t optionMask, std::uint16_t archiveNumber,
                         std::vector<unsigned char>& out);

} // namespace vlm
