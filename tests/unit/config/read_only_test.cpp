// Settings files that are themselves read-only, in directories that are not: each step after
// the installation leaves its file as it was, silently, without the critical-error question
// that belongs to write-protected disks.
#include "config/envreset.h"
#include "config/progman.h"
#include "config/wmtini.h"
#include "options/install_config.h"
#include "support/drive_fixture.h"
#include "support/read_only.h"

#include <cstring>

namespace vlm {
namespace {

// The list outlives the single test, so SetUp() has to empty it before each case.
std::vector<dos::CriticalError>& criticalCalls() {
    static std::vector<dos::CriticalError> calls;
    return calls;
}
// Answering Ignore lets the step go on, so an unwanted question shows up in the test's check of
// the list.
dos::CriticalAction recordCall(const dos::CriticalError& error) {
    criticalCalls().push_back(error);
    return dos::CriticalAction::Ignore;
}

// The contents are chosen so that the step would change or delete the file if it were writable;
// otherwise an untouched file would prove nothing.
struct Case {
    const char* name;
    const char* file; // relative to C:'s root
    const char* contents;
    void (*step)();
};

void setKeys() {
    setPrototyperKey("C:\\WINDOWS", "AutoOpen=", "No ");
    setPrototyperKey("C:\\WINDOWS", "BMP=", "C:\\PAINT.EXE");
}
void registerTheGroup() {
    registerGroup("C:\\WINDOWS");
}
// The drive fixture has cleared INIT, so the destination's file is the only one this step can be
// after.
void resetConfig() {
    InstallConfig config{};
    std::strcpy(config.destinationPath, "C:\\VELMORA");
    resetEnvironmentConfig(config);
}

const Case kCases[] = {
    {"WmtIni", "WINDOWS/wmt.ini", "AutoOpen=Yes\r\nBMP=             \r\n", setKeys},
    {"ProgmanIni", "WINDOWS/progman.ini", "[Groups]\r\nGroup1=A.GRP\r\n", registerTheGroup},
    {"VdeCfg", "VELMORA/bin/vde.cfg", "settings", resetConfig},
};

class ReadOnlySettings : public testing::DriveC, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        DriveC::SetUp();
        criticalCalls().clear();
        previous_ = dos::setCriticalHandler(recordCall);
    }
    // Protection is lifted before the base class deletes the directory tree. The path is empty
    // when the test was skipped, and then there is nothing to undo.
    void TearDown() override {
        if (!protected_.empty()) vlm::test::undoWriteProtect(protected_);
        dos::setCriticalHandler(previous_);
        DriveC::TearDown();
    }
    std::string protected_;
    dos::CriticalHandler previous_ = nullptr;
};

TEST_P(ReadOnlySettings, FileLeftAsItWasWithoutAQuestion) {
    const Case& c = GetParam();
    writeFile(c.file, c.contents);
    // Without the group file, registration would leave progman.ini alone for that reason and the
    // read-only case would not be reached. It is written before the listing is taken, so it counts
    // as already present.
    writeFile("WINDOWS/vlm30.grp", "group");
    const std::string dir = std::filesystem::path(c.file).parent_path().string();
    const std::vector<std::string> before = listing(dir);
    if (!vlm::test::writeProtect(host(c.file)))
        GTEST_SKIP() << "this file system cannot write-protect a file for root";
    // Recorded only once the protection holds, and before the step runs, so TearDown() lifts it
    // however the checks turn out.
    protected_ = host(c.file);
    c.step();
    EXPECT_TRUE(criticalCalls().empty());
    EXPECT_EQ(readFile(c.file), c.contents);
    // An equal listing rules out a leftover backup or temporary file.
    EXPECT_EQ(listing(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Steps, ReadOnlySettings, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vlm
