/*
 * Builds archive records by passing data through a chain of sinks: the encoder compresses into the
 * framing sink, which adds sums and hands the bytes to the output. A record is written by begin,
 * any number of writes, then finish, in that order. The record length is known only at the end, so
 * appendMemberRecord patches it into the bytes already in its vector.
 */
#include "archive/member_writer.h"

#include "archive/lzhuf_encoder.h"
#include "archive/lzhuf_model.h"

#include <algorithm>
#include <cstring>

namespace vlm {

namespace {

// Low byte first: 0x12345678 goes out as 78 56 34 12.
void put32(ByteSink& out, std::uint32_t v) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    out.put(bytes, 4);
}

} // namespace

void FramingSink::put(const unsigned char* bytes, std::size_t count) {
    // Whole pieces up to the end of each block go on at once.
    while (count > 0) {
        // With 4000 bytes in the block and 200 given, 96 complete the block and its sum follows;
        // the other 104 start the next one.
        const std::size_t n = std::min(count, BLOCK_SIZE - inBlock_);
        for (std::size_t i = 0; i < n; ++i) sum_ += bytes[i];
        next_.put(bytes, n);
        framed_ += n;
        bytes += n;
        count -= n;
        inBlock_ += n;
        if (inBlock_ == BLOCK_SIZE) {
            put32(next_, sum_);
            framed_ += 4;
            sum_ = 0;
            inBlock_ = 0;
        }
    }
}

// Call once, after the last put. A stream of exactly 4096 bytes ends with its block sum, a final
// sum of 0 over no bytes and the pad: 4096 + 4 + 4 + 1 = 4105 bytes.
void FramingSink::finish() {
    put32(next_, sum_);
    framed_ += 4;
    if (sum_ == 0) {
        const unsigned char pad = 0;
        next_.put(&pad, 1);
        ++framed_;
    }
}

void frameStream(const unsigned char* stream, std::size_t length, std::vector<unsigned char>& out) {
    VectorSink sink(out);
    FramingSink framing(sink);
    framing.put(stream, length);
    framing.finish();
}

MemberBuild MemberRecordWriter::begin(const char* name, std::uint32_t versionStamp,
                                      std::int32_t modificationTime, std::uint64_t size) {
    // All checks come before the first put, so a refused member leaves the output untouched.
    const std::size_t nameLength = std::strlen(name);
    if (nameLength == 0) return MemberBuild::EmptyName;
    if (nameLength + 1 > static_cast<std::size_t>(kMaxNameBytes)) return MemberBuild::NameTooLong;
    if (size == kEndOfMembersSize || size > 0xFFFFFFFFull) return MemberBuild::SizeNotStorable;
    size_ = size;
    written_ = 0;
    const int nameBytes = static_cast<int>(nameLength + 1);
    MemberHeader header;
    header.size = static_cast<std::uint32_t>(size);
    header.versionStamp = versionStamp;
    header.modificationTime = modificationTime;
    unsigned char fixed[kMemberFixedBytes];
    encodeMemberHeader(header, fixed);
    out_.put(fixed, kMemberFixedBytes);
    const unsigned char nameLengthBytes[kNameLengthBytes] = {static_cast<unsigned char>(nameBytes),
                                                             0};
    out_.put(nameLengthBytes, kNameLengthBytes);
    const unsigned char* nameData = reinterpret_cast<const unsigned char*>(name);
    out_.put(nameData, static_cast<std::size_t>(nameBytes)); // with its terminator
    put32(out_, headerSum(header.size, modificationTime, nameData, nameBytes));
    headerBytes_ = kMemberFixedBytes + kNameLengthBytes + nameBytes + kHeaderSumBytes;
    framing_.reset();
    encoder_.reset();
    // An empty member gets no encoder and no framing, so its record ends at the header sum,
    // without even a final sum.
    if (size > 0) {
        framing_ = std::make_unique<FramingSink>(out_);
        encoder_ = std::make_unique<LzhufEncoder>(parse_, *framing_);
    }
    return MemberBuild::Ok;
}

void MemberRecordWriter::write(const unsigned char* data, std::size_t count) {
    // Counted even without an encoder, so that data given for a member announced as empty still
    // ends in SizeChanged.
    written_ += count;
    if (encoder_ && count) encoder_->write(data, count);
}

MemberBuild MemberRecordWriter::finish(std::uint32_t& recordLength) {
    std::uint64_t length = headerBytes_;
    if (encoder_) {
        // The encoder ends first, so that what it still puts out is covered by the final sum; only
        // then is framedBytes complete.
        encoder_->finish();
        framing_->finish();
        length += framing_->framedBytes();
        // The encoder was given a reference to the framing sink, so it is destroyed before it.
        encoder_.reset();
        framing_.reset();
    }
    // Set on failure too, and cut to 32 bits; use it only when the result is Ok.
    recordLength = static_cast<std::uint32_t>(length);
    if (written_ != size_) return MemberBuild::SizeChanged;
    if (length > 0xFFFFFFFFull) return MemberBuild::RecordTooLong;
    return MemberBuild::Ok;
}

MemberBuild appendMemberRecord(const char* name, std::uint32_t versionStamp,
                               std::int32_t modificationTime, const unsigned char* data,
                               std::size_t size, std::vector<unsigned char>& out,
                               LzhufParse parse) {
    VectorSink sink(out);
    MemberRecordWriter writer(sink, parse);
    const std::size_t start = out.size();
    MemberBuild result = writer.begin(name, versionStamp, modificationTime, size);
    // Nothing to undo here, while a failed finish has to cut the partial record off again.
    if (result != MemberBuild::Ok) return result;
    writer.write(data, size);
    std::uint32_t recordLength = 0;
    result = writer.finish(recordLength);
    if (result != MemberBuild::Ok) {
        out.resize(start);
        return result;
    }
    // Counted from start, as out may already hold earlier records; low byte first.
    for (int i = 0; i < 4; ++i)
        out[start + kRecordLengthOffset + i] = static_cast<unsigned char>(recordLength >> (8 * i));
    return MemberBuild::Ok;
}

// Only the fixed header is written: no name, header sum or stream follows.
void appendEndRecord(std::vector<unsigned char>& out) {
    MemberHeader end;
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
