// A directory of half a million entries is listed and searched in time proportional to it.
#include "platform/images/fat_volume.h"
#include "support/memory_source.h"
#include "support/volume_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vlm::images::fat {
namespace {

// A FAT16 volume of 2 KB clusters whose directory BIG holds `files` empty files N0000000.TXT
// and on, followed by `again` entries that spell the first names in lower case.
std::vector<unsigned char> bigDirectoryImage(std::size_t files, std::size_t again) {
    constexpr std::size_t kSector = 512, kPerCluster = 4, kCluster = kSector * kPerCluster;
    constexpr std::size_t kRootEntries = 512;
    const std::size_t entries = 2 + files + again; // with "." and ".."
    const std::size_t dirClusters = (entries * 32 + kCluster - 1) / kCluster;
    const std::size_t clusters = std::max<std::size_t>(dirClusters + 16, 4200);
    const std::size_t fatSectors = ((clusters + 2) * 2 + kSector - 1) / kSector;
    const std::size_t rootSectors = kRootEntries * 32 / kSector;
    const std::size_t total = 1 + fatSectors + rootSectors + clusters * kPerCluster;
    std::vector<unsigned char> b(total * kSector, 0);
    auto put16 = [&](std::size_t at, std::size_t v) {
        b[at] = v & 0xFF;
        b[at + 1] = (v >> 8) & 0xFF;
    };
    put16(11, kSector);
    b[13] = kPerCluster;
    put16(14, 1);
    b[16] = 1;
    put16(17, kRootEntries);
    b[21] = 0xF8;
    put16(22, fatSectors);
    b[32] = total & 0xFF, b[33] = (total >> 8) & 0xFF, b[34] = (total >> 16) & 0xFF;
    const std::size_t fat = kSector, root = kSector * (1 + fatSectors);
    const std::size_t data = root + rootSectors * kSector;
    put16(fat, 0xFFF8), put16(fat + 2, 0xFFFF);
    for (std::size_t i = 0; i < dirClusters; ++i)
        put16(fat + (2 + i) * 2, i + 1 == dirClusters ? 0xFFFF : 3 + i);
    auto entry = [&](std::size_t at, const char* name11, unsigned char attributes,
                     std::size_t first) {
        std::memcpy(b.data() + at, name11, 11);
        b[at + 11] = attributes;
        put16(at + 26, first);
    };
    entry(root, "BIG        ", kAttrDirectory, 2);
    entry(data, ".          ", kAttrDirectory, 2);
    entry(data + 32, "..         ", kAttrDirectory, 0);
    char name[12];
    for (std::size_t i = 0; i < files + again; ++i) {
        std::snprintf(name, sizeof name, i < files ? "N%07zuTXT" : "n%07zutxt", i % files);
        entry(data + (2 + i) * 32, name, 0x20, 0);
    }
    return b;
}

TEST(FatVolumeLargeDirectory, HalfAMillionEntriesAreListedAndSearchedInLinearTime) {
    constexpr std::size_t kFiles = 500000, kAgain = 1000;
    const std::vector<unsigned char> bytes = bigDirectoryImage(kFiles, kAgain);
    // Listed in a child that a generous alarm ends: a listing that compares every name with
    // every earlier one takes hours here, one that reads each entry once takes well under a
    // second in an optimised build and a few with the sanitizers on a loaded machine.
    constexpr unsigned kSeconds = 60;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(kSeconds);
        Outcome o;
        auto v = test::volumeOf(bytes, o);
        if (!v) ::_exit(2);
        Node big;
        if (!test::entryAt(*v, "BIG", big)) ::_exit(3);
        std::vector<Node> entries;
        if (!v->list(big, entries) || entries.size() != kFiles + kAgain) ::_exit(4);
        // The first of two spellings of a name is the one found.
        Node found;
        bool exists = false;
        if (!v->find(big, "n0499999.txt", found, exists) || !exists ||
            found.name != "N0499999.TXT")
            ::_exit(5);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFSIGNALED(status))
        FAIL() << "the directory was not listed within " << kSeconds << " s (signal "
               << WTERMSIG(status) << ")";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2: refused, 3: BIG not found, 4: wrong count, 5: the wrong name found";
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // In an optimised build without sanitizers, the bound the users are promised.
    EXPECT_LT(seconds, 2.0);
#endif
    RecordProperty("seconds", std::to_string(seconds));
}

} // namespace
} // namespace vlm::images::fat
