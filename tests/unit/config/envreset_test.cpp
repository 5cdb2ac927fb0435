/*
 * Checks that resetting the environment's configuration deletes vde.cfg from BIN below the
 * destination and from the directory that INIT names, and leaves the files beside them alone. The
 * fixture puts a copy in both places before each test, and the drive fixture below it clears INIT,
 * so a test starts with only the destination in play. Tests that need the second place call
 * setInit() before the reset.
 */
#include "config/envreset.h"
#include "support/drive_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vlm {
namespace {

class EnvResetTest : public testing::DriveC {
  protected:
    void SetUp() override {
        testing::DriveC::SetUp();
        std::strcpy(config_.destinationPath, "c:\\velmora");
        writeFile("VELMORA/BIN/VDE.CFG", "settings");
        writeFile("VELMORA/BIN/VDE.EXE", "program");
        writeFile("CFG/vde.cfg", "settings");
        writeFile("CFG/other.cfg", "other");
    }
    // The drive layer is initialised again after the variable changes, as the base fixture does
    // after its own changes to the environment.
    void setInit(const std::string& value) {
        setenv("INIT", value.c_str(), 1);
        dos::initDrives();
    }
    // This initializer runs when the fixture is constructed; SetUp() fills in the destination
    // afterwards.
    InstallConfig config_ = sourceA();
    static InstallConfig sourceA() {
        InstallConfig config{};
        config.sourceDrive = 'a';
        return config;
    }
};

TEST_F(EnvResetTest, WithoutInitOnlyTheDestinationsFileGoes) {
    resetEnvironmentConfig(config_);
    EXPECT_FALSE(exists("VELMORA/BIN/VDE.CFG"));
    EXPECT_TRUE(exists("VELMORA/BIN/VDE.EXE"));
    EXPECT_TRUE(exists("CFG/vde.cfg"));
}

class EnvResetInit : public EnvResetTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EnvResetInit, BothFilesGo) {
    setInit(GetParam());
    resetEnvironmentConfig(config_);
    EXPECT_FALSE(exists("CFG/vde.cfg"));
    EXPECT_FALSE(exists("VELMORA/BIN/VDE.CFG"));
    EXPECT_TRUE(exists("CFG/other.cfg"));
    EXPECT_TRUE(exists("VELMORA/BIN/VDE.EXE"));
}

// With and without the closing backslash, and in lower case, the value has to lead to the same
// file.
INSTANTIATE_TEST_SUITE_P(Spellings, EnvResetInit,
                         ::testing::Values("C:\\CFG", "C:\\CFG\\", "c:\\cfg"));

TEST_F(EnvResetTest, InitAtDriveRootNamesTheRootsFile) {
    writeFile("vde.cfg", "settings");
    setInit("C:\\");
    resetEnvironmentConfig(config_);
    EXPECT_FALSE(exists("vde.cfg"));
    EXPECT_TRUE(exists("CFG/vde.cfg"));
}

// The first reset removes the destination's file and the second, with INIT set, the one in CFG.
// Only the third finds neither.
TEST_F(EnvResetTest, NeitherFilePresentNothingHappens) {
    resetEnvironmentConfig(config_);
    setInit("C:\\CFG");
    resetEnvironmentConfig(config_);
    resetEnvironmentConfig(config_);
    EXPECT_TRUE(exists("CFG/other.cfg"));
    EXPECT_TRUE(exists("VELMORA/BIN/VDE.EXE"));
    EXPECT_EQ(listing("CFG"), std::vector<std::string>{"other.cfg"});
}

// Starting from 6 characters, 222 additions of 9 make a value of 2004. It begins with C:\CFG,
// where a vde.cfg exists, so a path cut back to that beginning would delete the wrong file.
TEST_F(EnvResetTest, VeryLongInitIsHarmless) {
    std::string init = "C:\\CFG";
    while (init.size() < 2000) init += "\\ABCDEFGH";
    setInit(init);
    resetEnvironmentConfig(config_);
    EXPECT_TRUE(exists("CFG/vde.cfg"));
    EXPECT_FALSE(exists("VELMORA/BIN/VDE.CFG"));
}

TEST_F(EnvResetTest, DestinationFillingItsWholeField) {
    // 34 characters and the terminator: the longest destination the record holds.
    std::string base = "c:\\";
    // The same directories in host form, without the drive and with forward slashes.
    std::string hostBase;
    for (int i = 0; i < 3; ++i) {
        base += "DDDDDDDD\\";
        hostBase += "DDDDDDDD/";
    }
    base += "EEEE";
    hostBase += "EEEE";
    ASSERT_EQ(base.size(), 34u);
    std::strcpy(config_.destinationPath, base.c_str());
    // With \BIN\VDE.CFG behind it the full path has 46 characters, more than the destination field
    // itself can hold.
    writeFile(hostBase + "/BIN/VDE.CFG", "settings");
    resetEnvironmentConfig(config_);
    EXPECT_FALSE(exists(hostBase + "/BIN/VDE.CFG"));
}

} // namespace
} // namespace vlm
