// Helpers of the archive tests: archives held in temporary host files, the known-answer
// vectors, and one-call expansion of a member's data.
#pragma once

#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "archive/member_data.h"
#include "platform/memory.h"
#include "platform/stream.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace vlm::test {

using Bytes = std::vector<unsigned char>;

// The bytes of a whole host file. A file that cannot be read is a fatal failure of the
// running test, one line naming the file, and gives no bytes: a fixture's SetUp that reads
// it keeps the test body from running, and a body returns at once (`if (HasFatalFailure())
// return;`) rather than go on with nothing.
inline Bytes readHostFile(const std::string& path, const char* what = "file") {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        [&] { FAIL() << "cannot read the " << what << " " << path; }();
        return {};
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string vectorPath(const std::string& name) {
    const char* env = std::getenv("VLM_VECTORS_DIR");
    return std::string(env && *env ? env : VLM_VECTORS_DIR) + "/" + name;
}

// A known-answer vector (VLM_VECTORS_DIR, or the vectors folder configure named).
inline Bytes vector(const std::string& name) {
    return readHostFile(vectorPath(name), "known-answer vector");
}

// Bytes in a temporary host file, opened for reading.
class ArchiveFile {
  public:
    explicit ArchiveFile(const Bytes& bytes) {
        std::string name = tempPattern("vlm-archive-");
        int fd = mkstemp(name.data());
        path_ = name;
        if (fd >= 0) {
            std::size_t done = 0;
            while (done < bytes.size()) {
                ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        }
        stream_ = Stream::openHost(path_.c_str(), "rb");
    }
    ~ArchiveFile() {
        destroy(stream_);
        std::remove(path_.c_str());
    }
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    Stream& stream() { return *stream_; }
    long long length() { return stream_->length(); }
    // The file from `from` to its end as a member's data, the stream placed there.
    MemberData& data(long long from = 0) {
        stream_->seek(from, 0);
        data_.open(*stream_, from, length());
        return data_;
    }

  private:
    std::string path_;
    Stream* stream_ = nullptr;
    MemberData data_;
};

struct Expansion {
    Bytes bytes;
    std::uint32_t count = 0;
    bool sumFailed = false;
    std::uint32_t finalSum = 0;
    long long endPosition = 0; // position of the data after checkFinalSum
};

// Expands the framed data at `position` of the open archive as extraction does.
inline Expansion expandAt(LzhufDecoder& decoder, ArchiveFile& archive, long long position,
                          std::uint32_t size, const ExpandHooks* hooks = nullptr) {
    Expansion result;
    result.bytes.resize(size + MAX_MATCH);
    MemberData& data = archive.data(position);
    resetInput(decoder, data);
    decoder.blockSumFailed = 0;
    MemorySink sink{result.bytes.data(), result.bytes.size(), 0};
    result.count = expandMember(decoder, size, sink, hooks);
    checkFinalSum(decoder);
    result.bytes.resize(sink.length < size ? sink.length : size);
    result.sumFailed = decoder.blockSumFailed != 0;
    result.finalSum = decoder.storedSum;
    result.endPosition = data.position();
    decoder.blockSumFailed = 0;
    return result;
}

// Gives every test a decoder of its own, with its storage.
class DecoderTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(allocateDecoder(decoder)); }
    void TearDown() override { releaseDecoder(decoder); }

    Expansion expandAt(ArchiveFile& archive, long long position, std::uint32_t size,
                       const ExpandHooks* hooks = nullptr) {
        return test::expandAt(decoder, archive, position, size, hooks);
    }

    LzhufDecoder decoder;
};

} // namespace vlm::test
