// The machine of the run, as the program starts it.
#include "platform/run_host.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace vlm {
namespace {

// A write past the file size limit (ulimit -f) or into a pipe with no reader fails with an
// error that the program's own write checks report; no signal ends the process first.
int writeFailure(bool pipeWithNoReader) {
    unsetenv("VLMSETUP_SCRIPT");
    startHost();
    int fd = -1;
    std::string path;
    if (pipeWithNoReader) {
        int fds[2];
        if (pipe(fds) != 0) return 3;
        close(fds[0]);
        fd = fds[1];
    } else {
        std::string name = test::tempPattern("vlmlimit");
        fd = mkstemp(name.data());
        path = name;
        rlimit limit{4096, 4096};
        if (fd < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    }
    static char block[8192];
    ssize_t n = 0;
    do {
        n = write(fd, block, sizeof block);
    } while (n > 0);
    const int error = errno;
    if (!path.empty()) unlink(path.c_str());
    return error == (pipeWithNoReader ? EPIPE : EFBIG) ? 0 : 4;
}

TEST(RunHostDeathTest, AFailedWriteIsAnErrorNotASignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(writeFailure(false)), testing::ExitedWithCode(0), "")
        << "past the file size limit";
    EXPECT_EXIT(std::_Exit(writeFailure(true)), testing::ExitedWithCode(0), "")
        << "into a pipe with no reader";
}

} // namespace
} // namespace vlm
