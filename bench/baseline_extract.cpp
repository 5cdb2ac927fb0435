// baseline_extract ARCHIVE DIR: expands every member of a distribution archive with the
// step-by-step baseline decoder into DIR/1, DIR/2, ... (in the order of the archive; empty
// members give empty files) and prints one line per member: number, size, name. Exit
// status 1 when a header or a sum does not check or a file cannot be written, 0 otherwise.
// The tests use it to check vlmpack's archives against a decoder that shares no code with
// the encoder.
#include "baseline_decoder.h"

#include "archive/archive.h"
#include "platform/memory.h"
#include "platform/stream.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

int extract(const char* archivePath, const std::string& dir) {
    vlm::Stream* archive = vlm::Stream::openHost(archivePath, "rb");
    std::FILE* raw = std::fopen(archivePath, "rb");
    if (!archive || !raw) {
        std::fprintf(stderr, "baseline_extract: cannot open %s\n", archivePath);
        if (archive) vlm::destroy(archive);
        if (raw) std::fclose(raw);
        return 1;
    }
    const long long length = archive->length();
    int status = 0;
    int number = 0;
    long long position = vlm::kArchiveHeaderBytes;
    for (;;) {
        archive->seek(position, 0);
        vlm::MemberRecord record;
        const vlm::MemberRead read = vlm::readMemberRecord(*archive, length, record);
        if (read == vlm::MemberRead::EndOfList) break;
        ++number;
        if (read != vlm::MemberRead::Member || !record.headerSumMatches) {
            std::fprintf(stderr, "baseline_extract: member %d: bad header\n", number);
            status = 1;
            break;
        }
        const std::string path = dir + "/" + std::to_string(number);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "baseline_extract: cannot write %s\n", path.c_str());
            status = 1;
            break;
        }
        bool failed = false;
        std::uint32_t count = 0;
        if (record.header.size > 0) {
            std::fseek(raw, static_cast<long>(record.dataPosition), SEEK_SET);
            count = vlm::bench::baselineExpand(raw, out, record.header.size, &failed);
        }
        if (std::fclose(out) != 0) failed = true;
        // A last match may run past the size: the file keeps only the member's bytes.
        if (count > record.header.size && truncate(path.c_str(), record.header.size) != 0)
            failed = true;
        std::printf("%d %u %s%s\n", number, record.header.size,
                    reinterpret_cast<const char*>(record.name), failed ? " BAD" : "");
        if (failed) status = 1;
        position = record.position + record.header.recordLength;
    }
    vlm::destroy(archive);
    std::fclose(raw);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: baseline_extract ARCHIVE DIR\n", stderr);
        return 2;
    }
    return extract(argv[1], argv[2]);
}
