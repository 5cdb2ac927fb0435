// vlmbench: speed of the LZHUF decoder and encoder on generated and real corpora, each against a
// plain buffered copy of the same bytes, and the installer's decoder against a baseline
// that follows the decoding steps one call per bit and one stdio call per byte, and against
// a reference decoder of the published program's structure.
//
//     build-*/bench/vlmbench [--quick] [--mb N] [--runs N] [--corpus NAME] [--files]
#include "baseline_decoder.h"
#include "corpus.h"
#include "reference_decoder.h"

#include "archive/lzhuf.h"
#include "archive/lzhuf_encoder.h"
#include "archive/member_writer.h"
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

// The same buffer size serves the plain copy and the installer's decoder, so their times can be
// compared.
constexpr std::size_t kBuffer = 32768;

// The steady clock does not jump when the system time is set. Only differences between two calls
// have a meaning.
double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool writeFile(const std::string& path, const Bytes& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // because buffered data may fail only then.
    return std::fclose(f) == 0 && ok;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty buffer, which cannot equal the non-empty data it is compared
    // with in run.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns null when the file cannot be opened; the caller owns the stream and ends it with
// closeStream.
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
    // Opening the files stays outside the measured time, here and in the other timing functions.
    const double start = seconds();
    for (int c; (c = in->getc()) != Stream::kEof;) out->putc(c);
    // Flushing is measured, or the bytes still in the buffer would be left out of the cost.
    out->flush();
    const double t = seconds() - start;
    closeStream(in);
    closeStream(out);
    return t;
}

// Times one expansion of the framed file, with its sum checks, and reports through sound whether
// the sums matched. The decoder's memory is allocated once in run and reused, so its input state
// and failure flag are set again here.
double timeDecoder(LzhufDecoder& decoder, const std::string& archive, const std::string& to,
                   std::uint32_t size, bool& sound) {
    Stream* in = openStream(archive, "rb");
    Stream* out = openStream(to, "wb");
    MemberData data; // the whole file is the member's data
    data.open(*in, 0, in->length());
    const double start = seconds();
    resetInput(decoder, data);
    decoder.blockSumFailed = 0;
    expandMember(decoder, size, *out);
    // Has to precede the reading of blockSumFailed below, so that the final sum counts towards
    // sound.
    checkFinalSum(decoder);
    out->flush();
    const double t = seconds() - start;
    sound = decoder.blockSumFailed == 0;
    closeStream(in);
    closeStream(out);
    return t;
}

// Reads the same framed file as timeDecoder, so both pay for checking the sums.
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

// The reference decoder reads the bare stream, as the published program does.
double timeReference(const std::string& stream, const std::string& to, std::uint32_t size) {
    std::FILE* in = std::fopen(stream.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    const double start = seconds();
    referenceExpand(in, out, size);
    std::fflush(out);
    const double t = seconds() - start;
    std::fclose(in);
    std::fclose(out);
    return t;
}

// The median of `runs` timings.
template <class F> double median(int runs, F f) {
    std::vector<double> t;
    // f is called once per run, in order; run relies on this when it steps through times already
    // taken. runs must be at least 1, because an empty list has no middle element.
    for (int i = 0; i < runs; ++i) t.push_back(f());
    std::sort(t.begin(), t.end());
    // An even count averages the middle two: for four runs, the second and third fastest.
    return t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
}

// The decoder's speed-up over the baseline that each kind of corpus must reach.
double target(CorpusKind kind) {
    switch (kind) {
    case CorpusKind::Text:
        return 4.0;
    case CorpusKind::Binary:
        return 2.7;
    case CorpusKind::Other:
        break;
    }
    // Zero stands for no target, and run then neither prints nor tests one.
    return 0;
}

// The decoder's speed-up over the reference decoder wanted on a corpus: 2.5x on the
// generated English text, 2.0x on every other.
double referenceGoal(const Corpus& c) {
    // Goes by name, not kind: host-txt is text too but has the lower goal.
    return c.name == "text" ? 2.5 : 2.0;
}

const char* kindName(CorpusKind kind) {
    return kind == CorpusKind::Text ? "text" : kind == CorpusKind::Binary ? "binary" : "other";
}

struct Options {
    std::size_t size = 8000000;
    int runs = 5;
    bool listFiles = false;
    std::string only; // one corpus by name, or all
};

void describe(const Corpus& c, bool listFiles) {
    // Generated corpora list no files, and front() and back() below need at least one.
    if (c.files.empty()) {
        std::printf("  %-8s %s\n", c.name.c_str(), c.source.c_str());
        return;
    }
    std::printf("  %-8s %zu files from %s: %s ... %s\n", c.name.c_str(), c.files.size(),
                c.source.c_str(), c.files.front().c_str(), c.files.back().c_str());
    if (listFiles)
        for (const std::string& f : c.files) std::printf("           %s\n", f.c_str());
}

// Measures each selected corpus, checks the outputs and prints a table followed by a summary. The
// result is 1 when setup or writing fails or an output differs. A missed speed target is only
// reported, since timings vary with the machine.
int run(const Options& options) {
    const char* tmp = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored in favour of /tmp.
    std::string dirTemplate = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/vlmbench-XXXXXX";
    // mkdtemp replaces the X's in place and returns the same pointer, so dirTemplate must live as
    // long as dir is used.
    const char* dir = mkdtemp(dirTemplate.data());
    LzhufDecoder decoder; // the benchmark's own, apart from the installer's
    if (!dir || !allocateDecoder(decoder)) {
        std::fprintf(stderr, "vlmbench: no temporary directory or memory\n");
        return 1;
    }
    const std::string base = dir;
    const std::string original = base + "/original", archive = base + "/archive",
                      bare = base + "/stream", copied = base + "/copy", ours = base + "/ours",
                      baseline = base + "/baseline", reference = base + "/reference";
    // Every corpus is built even when one is selected; the name only filters what is shown and
    // measured.
    std::vector<Corpus> corpora = allCorpora(options.size);
    std::printf("vlmbench: up to %zu bytes per corpus, median of %d runs; MB/s of expanded bytes\n",
                options.size, options.runs);
    std::printf("corpora:\n");
    for (const Corpus& c : corpora)
        if (options.only.empty() || options.only == c.name) describe(c, options.listFiles);
    std::printf("%-8s %8s %8s %7s | %9s | %9s %6s | %9s %8s %6s | %9s %7s %9s | %9s %6s\n",
                "corpus", "bytes", "stream", "ratio", "copy", "decoder", "x copy", "baseline",
                "speedup", "target", "reference", "x ref", "goal", "encoder", "x copy");
    int status = 0;
    std::vector<std::string> missed, missedGoals;
    for (const Corpus& c : corpora) {
        if (!options.only.empty() && options.only != c.name) continue;
        const Bytes& data = c.data;
        // Happens when the host has no matching files. Skipping also avoids dividing by a zero
        // size in the ratio.
        if (data.empty()) {
            std::printf("%-8s (no files found in %s: skipped)\n", c.name.c_str(), c.source.c_str());
            continue;
        }
        Bytes stream, framed;
        const double encodeTime = median(options.runs, [&] {
            // Cleared before each run, outside the measured time, because the encoder's output is
            // needed again afterwards: the last run's stream and framed are written to disk below.
            stream.clear();
            framed.clear();
            const double start = seconds();
            lzhufEncode(data.data(), data.size(), stream);
            // Framing is part of the encoder's time. The bare stream is kept as well, for the
            // reference decoder.
            frameStream(stream.data(), stream.size(), framed);
            return seconds() - start;
        });
        if (!writeFile(original, data) || !writeFile(archive, framed) || !writeFile(bare, stream)) {
            std::fprintf(stderr, "vlmbench: cannot write to %s\n", dir);
            return 1;
        }
        // The decoders take a 32-bit size.
        const std::uint32_t n = static_cast<std::uint32_t>(data.size());
        bool oursSound = false, baselineSound = false;
        const double copyTime = median(options.runs, [&] { return timeCopy(original, copied); });
        // The decoder, the baseline and the reference alternate, so that all see the same
        // load.
        std::vector<double> decodeTimes, baselineTimes, referenceTimes;
        for (int i = 0; i < options.runs; ++i) {
            decodeTimes.push_back(timeDecoder(decoder, archive, ours, n, oursSound));
            baselineTimes.push_back(timeBaseline(archive, baseline, n, baselineSound));
            referenceTimes.push_back(timeReference(bare, reference, n));
        }
        int at = 0;
        // These calls measure nothing: the lambda hands out the stored times one by one, so at
        // must return to 0 before the next list.
        const double decodeTime = median(options.runs, [&] { return decodeTimes[at++]; });
        at = 0;
        const double baselineTime = median(options.runs, [&] { return baselineTimes[at++]; });
        at = 0;
        const double referenceTime = median(options.runs, [&] { return referenceTimes[at++]; });
        // The last match may run past the size: the reference's output is cut to it.
        Bytes referenced = readFile(reference);
        // The other outputs are compared uncut, so extra bytes there count as a difference.
        if (referenced.size() > data.size()) referenced.resize(data.size());
        // The files and flags hold the results of the last run. The reference has no flag because
        // the bare stream carries no sums.
        const bool identical = readFile(ours) == data && readFile(baseline) == data &&
                               referenced == data && readFile(copied) == data && oursSound &&
                               baselineSound;
        const double mb = double(data.size()) / 1e6;
        // A ratio of times, so larger means a faster decoder: 0.8 s against 0.2 s is 4.0x.
        const double speedup = baselineTime / decodeTime;
        const double wanted = target(c.kind);
        char targetText[16] = "";
        // Without a target the column stays blank.
        if (wanted > 0)
            std::snprintf(targetText, sizeof targetText, "%s%.1f", speedup >= wanted ? ">=" : "<",
                          wanted);
        const double overReference = referenceTime / decodeTime;
        const double goal = referenceGoal(c);
        char goalText[24];
        std::snprintf(goalText, sizeof goalText, "%.1f %s", goal,
                      overReference >= goal ? "met" : "NOT");
        std::printf("%-8s %8zu %8zu %6.1f%% | %9.1f | %9.1f %6.2f | %9.1f %7.2fx %6s | %9.1f "
                    "%6.2fx %9s | %9.1f %6.2f%s\n",
                    c.name.c_str(), data.size(), stream.size(),
                    100.0 * double(stream.size()) / double(data.size()), mb / copyTime,
                    mb / decodeTime, copyTime / decodeTime, mb / baselineTime, speedup, targetText,
                    mb / referenceTime, overReference, goalText, mb / encodeTime,
                    copyTime / encodeTime, identical ? "" : "  OUTPUT DIFFERS");
        // Shows each row as soon as it is ready, even when output goes to a pipe or file.
        std::fflush(stdout);
        if (!identical) status = 1;
        // Tested on the unrounded ratio, so a value just under the target can print as equal to it
        // and still be listed.
        if (wanted > 0 && speedup < wanted) {
            char text[96];
            std::snprintf(text, sizeof text, "%s (%s) %.2fx < %.1fx", c.name.c_str(),
                          kindName(c.kind), speedup, wanted);
            missed.push_back(text);
        }
        if (overReference < goal) {
            char text[96];
            std::snprintf(text, sizeof text, "%s %.2fx < %.1fx", c.name.c_str(), overReference,
                          goal);
            missedGoals.push_back(text);
        }
    }
    // The files go first, since rmdir removes only an empty directory.
    for (const std::string& f : {original, archive, bare, copied, ours, baseline, reference})
        std::remove(f.c_str());
    rmdir(dir);
    releaseDecoder(decoder);
    if (missed.empty()) {
        std::printf("targets met: decoder >= 4.0x the baseline on text, >= 2.7x on binaries\n");
    } else {
        std::printf("targets NOT met:");
        for (const std::string& m : missed) std::printf(" %s;", m.c_str());
        std::printf("\n");
    }
    if (missedGoals.empty()) {
        std::printf("goals against the reference met: decoder >= 2.0x on every corpus, >= 2.5x "
                    "on English text (text)\n");
    } else {
        std::printf("goals against the reference NOT met:");
        for (const std::string& m : missedGoals) std::printf(" %s;", m.c_str());
        std::printf("\n");
    }
    struct rusage usage {};
    // On Linux ru_maxrss is in kilobytes. It is the peak of the whole process, so it includes the
    // corpora and the encoder, not just the decoder.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld KB (resident set)\n", usage.ru_maxrss);
    std::printf("\"x copy\": speed as a fraction of the plain buffered copy of the same bytes;\n"
                "\"x ref\": the decoder's speed over the reference decoder's (the published "
                "program's structure, on the bare stream)\n");
    return status;
}

} // namespace
} // namespace vlm::bench

int main(int argc, char** argv) {
    vlm::bench::Options options;
    // Options apply from left to right and later ones win: --quick --runs 3 gives 200,000 bytes
    // and three runs, while --runs 3 --quick gives one run.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) {
            options.size = 200000;
            options.runs = 1;
        } else if (!std::strcmp(argv[i], "--mb") && i + 1 < argc) {
            // Megabytes are decimal and may be fractions: 0.5 gives 500,000 bytes.
            options.size = static_cast<std::size_t>(std::atof(argv[++i]) * 1e6);
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            // atoi gives 0 for text that is not a number; the lower bound turns that into one run,
            // which median needs.
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--corpus") && i + 1 < argc) {
            options.only = argv[++i];
        } else if (!std::strcmp(argv[i], "--files")) {
            options.listFiles = true;
        } else {
            // An option whose value is missing ends up here too, because its branch also requires
            // a following argument.
            std::fprintf(
                stderr,
                "usage: vlmbench [--quick] [--mb N] [--runs N] [--corpus NAME] [--files]\n");
            return 2;
        }
    }
    // Reached with --mb 0 or a value that is not a number. An empty corpus would be skipped, so
    // the quick size is used.
    if (options.size == 0) options.size = 200000;
    return vlm::bench::run(options);
}
