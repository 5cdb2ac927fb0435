// libFuzzer target: a whole archive as input, walked as the tools walk it: the archive
// header, every member record, and every member's data expanded and checked.
#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "archive/member_name.h"
#include "platform/memory.h"
#include "platform/stream.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The fuzz target's own decoder.
vlm::LzhufDecoder decoder;

// The input lives in an in-memory file that a Stream opens by its /proc path.
int memoryFile() {
    static int fd = -1;
    if (fd < 0) {
        fd = memfd_create("vlm-fuzz", 0);
        if (fd < 0) __builtin_trap();
        if (!vlm::allocateDecoder(decoder)) __builtin_trap();
    }
    return fd;
}

void walk(vlm::Stream& archive) {
    vlm::ArchiveHeader header;
    if (!vlm::readArchiveHeader(archive, header)) return;
    const long long length = archive.length();
    for (int members = 0; members < 1000; ++members) {
        vlm::MemberRecord r;
        vlm::resetInput(decoder, archive);
        if (vlm::readMemberRecord(archive, length, r) != vlm::MemberRead::Member) break;
        if (r.nameBytes > vlm::kMaxNameBytes || r.dataPosition > length) __builtin_trap();
        (void)vlm::checkMemberName(r.name, r.nameBytes);
        (void)vlm::memberDateTime(r.header.modificationTime);
        long long next = r.position + r.header.recordLength;
        if (r.header.size != 0) {
            // Expand whatever the header sum says, to reach the decoder with any bytes.
            decoder.blockSumFailed = 0;
            vlm::NullSink sink;
            const std::uint32_t count = vlm::expandMember(decoder, r.header.size, sink);
            vlm::checkFinalSum(decoder);
            // Data that ended early must count as a checksum failure.
            if (count < r.header.size && !decoder.blockSumFailed) __builtin_trap();
            if (!decoder.blockSumFailed) next = archive.tell() + (decoder.storedSum == 0 ? 1 : 0);
            decoder.blockSumFailed = 0;
        }
        if (next <= r.position || next > length) break;
        archive.seek(next, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memoryFile();
    if (ftruncate(fd, 0) != 0) return 0;
    if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    vlm::Stream* archive = vlm::Stream::openHost(path.c_str(), "rb");
    if (!archive) return 0;
    walk(*archive);
    vlm::destroy(archive);
    return 0;
}
