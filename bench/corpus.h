// The data the benchmark measures on: generated corpora (text, this program's own binary
// repeated, random bytes, zeros) and real ones gathered from the host (its executables and
// libraries, its C headers), each cut to a fixed size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vlm::bench {

using Bytes = std::vector<unsigned char>;

enum class CorpusKind { Text, Binary, Other };

struct Corpus {
    std::string name;
    CorpusKind kind = CorpusKind::Other;
    Bytes data;
    std::vector<std::string> files; // the host files a real corpus was gathered from
    std::string source;             // where they came from, for the report
};

Bytes textCorpus(std::size_t size);
Bytes selfBinaryCorpus(std::size_t size);
Bytes randomCorpus(std::size_t size);
Bytes zeroCorpus(std::size_t size);

// Executables and shared libraries (ELF files) from /usr/lib/x86_64-linux-gnu and /usr/bin,
// taken in turn from the two folders in name order, at most `perFile` bytes of each, up to
// `size` bytes. Empty when the host has none.
Corpus hostBinaryCorpus(std::size_t size, std::size_t perFile);

// C headers from /usr/include and below, whole, in path order, up to `size` bytes.
Corpus hostTextCorpus(std::size_t size);

// Every corpus in the order the benchmark reports them.
std::vector<Corpus> allCorpora(std::size_t size);

} // namespace vlm::bench
