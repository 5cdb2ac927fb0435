// vlmbench: speed of the LZHUF decoder and encoder on four kinds of data, each against a
// plain buffered copy of the same bytes, and the installer's decoder against a baseline
// that follows the decoding steps one call per bit and one stdio call per byte.
//
//     build-*/bench/vlmbench [--quick] [--mb N]
#include "baseline_decoder.h"

#include "install/current_archive.h"
#include "install/lzhuf.h"
#include "install/lzhuf_encoder.h"
#include "install/member_writer.h"
#include "platform/memory.h"
#include "platform/stream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace vlm::bench {
namespace {

using Bytes = std::vector<unsigned char>;
constexpr std::size_t kBuffer = 32768;

struct Random {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

Bytes textCorpus(std::size_t size) {
    static const char* const words[] = {
        "the",     "installer", "expands",   "every", "member", "of",     "an",      "archive",
        "into",    "a",         "directory", "on",    "disk",   "and",    "checks",  "its",
        "block",   "sums",      "while",     "user",  "reads",  "readme", "file",    "in",
        "window",  "with",      "scroll",    "bar",   "which",  "can",    "be",      "moved",
        "by",      "mouse",     "or",        "keys",  "memory", "model",  "library", "options",
        "Windows", "tools",     "are",       "set",   "up",     "after",  "files",   "have",
        "been",    "written"};
    Random r{1};
    Bytes out;
    out.reserve(size + 64);
    int inLine = 0;
    while (out.size() < size) {
        const char* w = words[r.next() % 50];
        out.insert(out.end(), w, w + std::strlen(w));
        inLine += static_cast<int>(std::strlen(w)) + 1;
        if (r.next() % 11 == 0) out.push_back(r.next() % 3 ? ',' : '.');
        if (inLine > 70) {
            out.push_back('\r');
            out.push_back('\n');
            inLine = 0;
        } else {
            out.push_back(' ');
        }
    }
    out.resize(size);
    return out;
}

Bytes binaryCorpus(std::size_t size) {
    // This program's own machine code and data, repeated.
    std::ifstream in("/proc/self/exe", std::ios::binary);
    Bytes self((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (self.empty()) self = textCorpus(4096);
    Bytes out;
    out.reserve(size);
    while (out.size() < size) out.insert(out.end(), self.begin(), self.end());
    out.resize(size);
    return out;
}

Bytes randomCorpus(std::size_t size) {
    Random r{7};
    Bytes out(size);
    for (auto& b : out) b = static_cast<unsigned char>(r.next() >> 7);
    return out;
}

Bytes zeroCorpus(std::size_t size) {
    return Bytes(size, 0);
}

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool writeFile(const std::string& path, const Bytes& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Stream* openStream(const std::string& path, const char* mode) {
    Stream* s = Stream::openHost(path.c_str(), mode);
    if (s) s->setBuffer(kBuffer);
    return s;
}

void closeStream(Stream* s) {
    s->close();
    destroy(s);
}

// The plain buffered copy: every byte through the same streams, one getc and one putc.
double timeCopy(const std::string& from, const std::string& to) {
    Stream* in = openStream(from, "rb");
    Stream* out = openStream(to, "wb");
    const double start = seconds();
    for (int c; (c = in->getc()) != Stream::kEof;) out->putc(c);
    out->flush();
    const double t = seconds() - start;
    closeStream(in);
    closeStream(out);
    return t;
}

double timeDecoder(const std::string& archive, const std::string& to, std::uint32_t size,
                   bool& sound) {
    Stream* in = openStream(archive, "rb");
    Stream* out = openStream(to, "wb");
    currentArchive = in;
    const double start = seconds();
    resetInput();
    blockSumFailed = 0;
    expandMember(size, *out);
    checkFinalSum();
    out->flush();
    const double t = seconds() - start;
    sound = blockSumFailed == 0;
    blockSumFailed = 0;
    currentArchive = nullptr;
    closeStream(in);
    closeStream(out);
    return t;
}

double timeBaseline(const std::string& archive, const std::string& to, std::uint32_t size,
                    bool& sound) {
    std::FILE* in = std::fopen(archive.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    const double start = seconds();
    bool failed = false;
    baselineExpand(in, out, size, &failed);
    std::fflush(out);
    const double t = seconds() - start;
    sound = !failed;
    std::fclose(in);
    std::fclose(out);
    return t;
}

template <class F> double best(int runs, F f) {
    double t = 1e30;
    for (int i = 0; i < runs; ++i) t = std::min(t, f());
    return t;
}

struct Corpus {
    const char* name;
    Bytes (*make)(std::size_t);
    bool needsSpeedup; // the decoder must beat the baseline by 2x here
};

int run(std::size_t size, int runs) {
    char dirTemplate[] = "/tmp/vlmbench-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir || !allocateDecoder()) {
        std::fprintf(stderr, "vlmbench: no temporary directory or memory\n");
        return 1;
    }
    const std::string base = dir;
    const std::string original = base + "/original", archive = base + "/archive",
                      copied = base + "/copy", ours = base + "/ours", baseline = base + "/baseline";
    const Corpus corpora[] = {{"text", textCorpus, true},
                              {"binary", binaryCorpus, true},
                              {"random", randomCorpus, false},
                              {"zeros", zeroCorpus, false}};
    std::printf("vlmbench: %zu bytes per corpus, best of %d runs; MB/s of expanded bytes\n", size,
                runs);
    std::printf("%-7s %8s %7s | %9s | %9s %6s | %9s %8s | %9s %6s\n", "corpus", "stream", "ratio",
                "copy", "decoder", "x copy", "baseline", "speedup", "encoder", "x copy");
    int status = 0;
    for (const Corpus& c : corpora) {
        const Bytes data = c.make(size);
        Bytes stream, framed;
        const double encodeTime = best(runs, [&] {
            stream.clear();
            framed.clear();
            const double start = seconds();
            lzhufEncode(data.data(), data.size(), stream);
            frameStream(stream.data(), stream.size(), framed);
            return seconds() - start;
        });
        if (!writeFile(original, data) || !writeFile(archive, framed)) {
            std::fprintf(stderr, "vlmbench: cannot write to %s\n", dir);
            return 1;
        }
        const std::uint32_t n = static_cast<std::uint32_t>(data.size());
        bool oursSound = false, baselineSound = false;
        const double copyTime = best(runs, [&] { return timeCopy(original, copied); });
        const double decodeTime =
            best(runs, [&] { return timeDecoder(archive, ours, n, oursSound); });
        const double baselineTime =
            best(runs, [&] { return timeBaseline(archive, baseline, n, baselineSound); });
        const bool identical = readFile(ours) == data && readFile(baseline) == data &&
                               readFile(copied) == data && oursSound && baselineSound;
        const double mb = double(size) / 1e6;
        const double speedup = baselineTime / decodeTime;
        std::printf("%-7s %8zu %6.1f%% | %9.1f | %9.1f %6.2f | %9.1f %7.2fx | %9.1f %6.2f%s\n",
                    c.name, stream.size(), 100.0 * double(stream.size()) / double(size),
                    mb / copyTime, mb / decodeTime, copyTime / decodeTime, mb / baselineTime,
                    speedup, mb / encodeTime, copyTime / encodeTime,
                    identical ? "" : "  OUTPUT DIFFERS");
        if (!identical) status = 1;
        if (c.needsSpeedup && speedup < 2.0)
            std::printf("        note: decoder below 2x the baseline on %s\n", c.name);
    }
    for (const std::string& f : {original, archive, copied, ours, baseline}) std::remove(f.c_str());
    rmdir(dir);
    releaseDecoder();
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld KB (resident set)\n", usage.ru_maxrss);
    std::printf("\"x copy\": speed as a fraction of the plain buffered copy of the same bytes\n");
    return status;
}

} // namespace
} // namespace vlm::bench

int main(int argc, char** argv) {
    std::size_t mb = 8;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) {
            mb = 0;
            runs = 1;
        } else if (!std::strcmp(argv[i], "--mb") && i + 1 < argc) {
            mb = static_cast<std::size_t>(std::atol(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: vlmbench [--quick] [--mb N]\n");
            return 2;
        }
    }
    return vlm::bench::run(mb ? mb * 1000000 : 200000, runs);
}
