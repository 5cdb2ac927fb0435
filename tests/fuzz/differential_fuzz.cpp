// libFuzzer target: the installer's decoder against the step-by-step baseline decoder on
// arbitrary framed streams and member sizes. The first two bytes are the member's size
// (little-endian), the rest is the data as it stands in an archive after a member header:
// compressed bytes with their block sums, then the final sum. With the first size bit set
// the rest is framed first (its sums made right), so that sound streams are met too.
// Oracle: both give the same byte count, the same bytes (as far as the size), the same sum
// verdict, and leave the input at the same place; where the data ends inside the member,
// both fail the sums and the installer's bytes are the first of the baseline's.
#include "archive/lzhuf.h"
#include "archive/member_writer.h"
#include "baseline_decoder.h"
#include "platform/memory.h"
#include "platform/stream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "differential oracle: %s\n", what);
    std::abort();
}

struct Result {
    std::vector<unsigned char> bytes;
    std::uint32_t count = 0;
    bool sumFailed = false;
    long long consumed = 0;
    bool ranOut = false; // the data ended inside the member
};

Result fast(const std::vector<unsigned char>& framed, std::uint32_t size) {
    static vlm::LzhufDecoder decoder;
    static int fd = [] {
        const int f = memfd_create("vlm-differential", 0);
        if (f < 0 || !vlm::allocateDecoder(decoder)) finding("no memory file or decoder");
        return f;
    }();
    if (ftruncate(fd, 0) != 0) finding("cannot reset the memory file");
    if (!framed.empty() &&
        pwrite(fd, framed.data(), framed.size(), 0) != static_cast<ssize_t>(framed.size()))
        finding("cannot fill the memory file");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    vlm::Stream* in = vlm::Stream::openHost(path.c_str(), "rb");
    if (!in) finding("cannot open the memory file");
    Result r;
    r.bytes.resize(size);
    vlm::MemorySink sink{r.bytes.data(), r.bytes.size(), 0};
    static vlm::MemberData data;
    data.open(*in, 0, in->length());
    vlm::resetInput(decoder, data);
    decoder.blockSumFailed = 0;
    r.count = vlm::expandMember(decoder, size, sink);
    r.ranOut = decoder.lastInputByte == -1;
    vlm::checkFinalSum(decoder);
    r.sumFailed = decoder.blockSumFailed != 0;
    decoder.blockSumFailed = 0;
    r.consumed = data.position();
    vlm::destroy(in);
    r.bytes.resize(std::min<std::size_t>(sink.length, size));
    return r;
}

Result baseline(const std::vector<unsigned char>& framed, std::uint32_t size) {
    Result r;
    std::vector<unsigned char> copy = framed;
    copy.push_back(0); // fmemopen needs a buffer of at least one byte
    std::FILE* in = fmemopen(copy.data(), framed.size(), "rb");
    char* written = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&written, &length);
    if (!in || !out) finding("no memory stream");
    r.count = vlm::bench::baselineExpand(in, out, size, &r.sumFailed);
    r.consumed = std::ftell(in);
    std::fclose(out);
    r.bytes.assign(written, written + std::min<std::size_t>({length, r.count, size}));
    std::free(written);
    std::fclose(in);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t memberSize = (data[0] | data[1] << 8) >> 1;
    if (memberSize == 0) return 0; // a member of size 0 has no data part to expand
    std::vector<unsigned char> framed(data + 2, data + size);
    if (data[0] & 1) {
        std::vector<unsigned char> made;
        vlm::frameStream(framed.data(), framed.size(), made);
        framed.swap(made);
    }
    const Result a = fast(framed, memberSize);
    const Result b = baseline(framed, memberSize);
    if (a.ranOut) {
        // The installer's decoder stops after the symbol in progress once the data ends (a
        // damaged size must not make it write on without end); the baseline reads on as the
        // method says. Both fail the sums, and what the installer wrote the baseline wrote.
        if (!a.sumFailed || !b.sumFailed) {
            std::fprintf(
                stderr,
                "counts %u and %u, sums %d and %d, consumed %lld and %lld of %zu, size %u\n",
                a.count, b.count, a.sumFailed, b.sumFailed, a.consumed, b.consumed, framed.size(),
                memberSize);
            finding("data that ended early passed the sums");
        }
        if (a.bytes.size() > b.bytes.size() ||
            !std::equal(a.bytes.begin(), a.bytes.end(), b.bytes.begin()))
            finding("the bytes before the end differ");
        return 0;
    }
    if (a.count != b.count) finding("the byte counts differ");
    if (a.bytes != b.bytes) finding("the bytes differ");
    if (a.sumFailed != b.sumFailed) finding("the sum verdicts differ");
    if (a.consumed != b.consumed) finding("the input is left at different places");
    return 0;
}
