/*
 * Builds the byte buffers that the benchmark encodes and decodes. Generated corpora come from a
 * small fixed-seed generator, so they repeat exactly from run to run, while host corpora join
 * prefixes of sorted file lists and depend on the machine. allCorpora gathers both sorts into one
 * list. Generated ones have exactly the requested size; host ones may be shorter or empty.
 */
#include "corpus.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vlm::bench {

namespace {

// A linear congruential generator that wraps modulo 2^64. It returns the top 31 bits, since the
// low bits of such a generator repeat after short periods.
struct Random {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

// At most `limit` bytes from the start of a host file.
Bytes readPrefix(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    Bytes out(limit);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(limit));
    // Trims to what was read; a file that cannot be opened gives an empty result.
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

bool isElf(const std::filesystem::path& path) {
    const Bytes magic = readPrefix(path.string(), 4);
    // The literal is split so that the E is not taken as another hex digit of the escape.
    return magic.size() == 4 && std::memcmp(magic.data(),
                                            "\x7F"
                                            "ELF",
                                            4) == 0;
}

// Regular files (not links) directly in `dir` that are ELF files, in name order.
std::vector<std::string> elfFiles(const char* dir) {
    std::vector<std::string> out;
    std::error_code ec;
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        std::error_code ec2;
        // The link test comes first because is_regular_file follows links.
        if (e.is_symlink(ec2) || !e.is_regular_file(ec2) || e.file_size(ec2) < 4096) continue;
        if (isElf(e.path())) out.push_back(e.path().string());
    }
    // Directory order is unspecified; sorting keeps the choice of files stable.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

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
        // 50 is the number of entries in words and must change with it.
        const char* w = words[r.next() % 50];
        out.insert(out.end(), w, w + std::strlen(w));
        inLine += static_cast<int>(std::strlen(w)) + 1;
        // About one word in eleven gets a mark, two commas for each full stop on average.
        if (r.next() % 11 == 0) out.push_back(r.next() % 3 ? ',' : '.');
        if (inLine > 70) {
            out.push_back('\r');
            out.push_back('\n');
            inLine = 0;
        } else {
            out.push_back(' ');
        }
    }
    // The last word or line end may have overshot, so the text can stop in mid-word.
    out.resize(size);
    return out;
}

Bytes selfBinaryCorpus(std::size_t size) {
    // This program's own machine code and data, repeated.
    std::ifstream in("/proc/self/exe", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    Bytes self((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Appending an empty buffer would never reach size and the loop below would not end.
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

Corpus hostBinaryCorpus(std::size_t size, std::size_t perFile) {
    Corpus c;
    c.name = "host-bin";
    c.kind = CorpusKind::Binary;
    c.source = "/usr/lib/x86_64-linux-gnu and /usr/bin";
    const std::vector<std::string> lists[2] = {elfFiles("/usr/lib/x86_64-linux-gnu"),
                                               elfFiles("/usr/bin")};
    std::size_t next[2] = {0, 0};
    c.data.reserve(size);
    for (unsigned turn = 0; c.data.size() < size; ++turn) {
        const unsigned which = turn % 2;
        // Both lists are used up, so the corpus stays shorter than size.
        if (next[0] >= lists[0].size() && next[1] >= lists[1].size()) break;
        // This list is used up; the other one gets the next turn.
        if (next[which] >= lists[which].size()) continue;
        const std::string& path = lists[which][next[which]++];
        // Limited by the room left as well, so data never grows past size.
        const Bytes part = readPrefix(path, std::min(perFile, size - c.data.size()));
        // An unreadable file is left out of the files list too.
        if (part.empty()) continue;
        c.data.insert(c.data.end(), part.begin(), part.end());
        c.files.push_back(path);
    }
    return c;
}

Corpus hostTextCorpus(std::size_t size) {
    Corpus c;
    c.name = "host-txt";
    c.kind = CorpusKind::Text;
    c.source = "/usr/include";
    std::vector<std::string> headers;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             "/usr/include", std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Kept apart from ec, so that a failed query skips one entry without ending the walk.
        std::error_code ec2;
        if (it->is_symlink(ec2) || !it->is_regular_file(ec2)) continue;
        const std::string path = it->path().string();
        if (path.size() > 2 && path.compare(path.size() - 2, 2, ".h") == 0) headers.push_back(path);
    }
    std::sort(headers.begin(), headers.end());
    c.data.reserve(size);
    for (const std::string& path : headers) {
        if (c.data.size() >= size) break;
        // The last header is cut when it does not fit.
        const Bytes part = readPrefix(path, size - c.data.size());
        if (part.empty()) continue;
        c.data.insert(c.data.end(), part.begin(), part.end());
        c.files.push_back(path);
    }
    return c;
}

std::vector<Corpus> allCorpora(std::size_t size) {
    std::vector<Corpus> out;
    out.push_back(Corpus{"text", CorpusKind::Text, textCorpus(size), {}, "generated words"});
    out.push_back(hostTextCorpus(size));
    out.push_back(
        Corpus{"binary", CorpusKind::Binary, selfBinaryCorpus(size), {}, "this program, repeated"});
    // At most 1 MiB per file, so a full corpus of 8,000,000 bytes draws on at least eight files.
    out.push_back(hostBinaryCorpus(size, 1u << 20));
    out.push_back(Corpus{"random", CorpusKind::Other, randomCorpus(size), {}, "generated"});
    out.push_back(Corpus{"zeros", CorpusKind::Other, zeroCorpus(size), {}, "generated"});
    return out;
}

} // namespace vlm::bench
