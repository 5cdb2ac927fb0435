// A directory of half a million entries is listed and searched in time proportional to it.
#include "platform/images/fat_volume.h"
#include "support/big_directory_image.h"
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

TEST(FatVolumeLargeDirectory, HalfAMillionEntriesAreListedAndSearchedInLinearTime) {
    constexpr std::size_t kFiles = 500000, kAgain = 1000;
    const std::vector<unsigned char> bytes = test::bigDirectoryImage(kFiles, kAgain);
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
        if (!v->find(big, "n0499999.txt", found, exists) || !exists || found.name != "N0499999.TXT")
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
