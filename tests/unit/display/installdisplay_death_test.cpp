// The install display and the readme registry without memory: every part they cannot get
// ends the program with the out-of-memory stop (exit status 1), whichever allocation it is.
#include "support/display_fixture.h"

#include "platform/memory.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace vlm::test {
namespace {

constexpr int kBuilt = 7;

class DisplayMemoryTest : public DisplayTest {
  protected:
    // Runs the action in a child process with allocations failing after n more; its exit
    // status, or kBuilt when the action got through.
    template <class Action> int statusWith(int n, Action action) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            failAllocationsAfter(n);
            action();
            _exit(kBuilt);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Fails each allocation of the action in turn: all but the last run must stop with 1.
    template <class Action> void expectEveryShortageFatal(Action action) {
        int n = 0;
        for (; n < 100; ++n) {
            const int status = statusWith(n, action);
            if (status == kBuilt) break;
            EXPECT_EQ(status, 1) << "allocation " << n;
        }
        EXPECT_GT(n, 0);
        EXPECT_LT(n, 100);
    }
};

TEST_F(DisplayMemoryTest, EachMissingPartOfTheDisplayIsFatal) {
    expectEveryShortageFatal([this] { display(); });
}

TEST_F(DisplayMemoryTest, AReadmeThatCannotBeRegisteredIsFatal) {
    readmes.registerReadme("C:\\VELMORA\\readme\\first.txt");
    expectEveryShortageFatal([this] { readmes.registerReadme("C:\\VELMORA\\readme\\second.txt"); });
    EXPECT_EQ(readmes.readmeCount, 1);
}

} // namespace
} // namespace vlm::test
