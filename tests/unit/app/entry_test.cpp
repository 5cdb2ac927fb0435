/*
 * Runs runSequence from start to end on an in-memory machine, with stub stages standing in for the
 * dialogue and the installation. What a stub returns decides which notices and closing lines the
 * run shows. A notice waits for a key, so tests that expect one queue a step on the machine
 * beforehand; it copies the screen while the notice stands and then pushes the key. After the run
 * the tests read the screen, the video state and the globals in vlm, which outlive each run and
 * are therefore reset by the fixture.
 */
#include "app/arguments.h"
#include "app/entry.h"
#include "install/installloop.h"
#include "options/install_config.h"
#include "platform/memory_host.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The dialogue and the installation are tested on their own; here only the frame around them.
vlm::InstallOutcome noStages(vlm::InstallConfig&) {
    return {};
}
// Stages after which the user is told of a checksum failure, and also of files not installed.
vlm::InstallOutcome checksumFailure(vlm::InstallConfig&) {
    // The first value brings the checksum notice, the second the notice and closing line about
    // files not installed.
    return {1, 0};
}
vlm::InstallOutcome checksumFailureAndFilesNotInstalled(vlm::InstallConfig&) {
    return {1, 1};
}

// SetUp is also called by hand inside some tests, to begin a second run on the same machine.
class RunSequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vlm::setHost(&machine);
        vlm::consoleReset();
        vlm::closeEventQueue();
        // A run leaves these two set (savedVideoMode is 0x81 after the forty-column test), so each
        // test starts them from 0.
        vlm::savedVideoMode = 0;
        vlm::monochromeDisplay = 0;
    }
    void TearDown() override {
        vlm::closeEventQueue();
        vlm::consoleReset();
        // The machine is a member and is destroyed after TearDown, so the host must be detached
        // here.
        vlm::setHost(nullptr);
    }
    std::string screenText() const {
        std::string all;
        // Each row ends in a newline, so a searched text must lie within one row; a sentence that
        // wraps needs one search for each row.
        for (int row = 0; row < 25; ++row) all += machine.rowText(row) + "\n";
        return all;
    }
    vlm::MemoryHost machine;
};

TEST_F(RunSequenceTest, CompletesWithTheCompletionTexts) {
    EXPECT_EQ(vlm::runSequence(machine, vlm::CommandLine{}, noStages), 0);
    std::string text = screenText();
    EXPECT_NE(text.find("VLMSETUP complete.Thank you for supporting our products."),
              std::string::npos);
    EXPECT_TRUE(machine.finalText());
    EXPECT_EQ(vlm::monochromeDisplay, 0);
    EXPECT_EQ(vlm::savedVideoMode, 3);
}

TEST_F(RunSequenceTest, FortyColumnAndManyLineScreensAreRunIn80x25AndGivenBack) {
    machine.setVideoMode(1);
    machine.setRows(50);
    // The checksum notice waits for a key: look at the screen while it is shown.
    int rowsDuringRun = 0, modeDuringRun = 0;
    std::string notice;
    // The step runs inside runSequence and writes to these locals by reference.
    machine.queueStep([&](vlm::MemoryHost& m) {
        rowsDuringRun = m.rows();
        modeDuringRun = m.videoMode();
        notice = m.rowText(3);
        m.pushKey(0x1C0D);
    });
    EXPECT_EQ(vlm::runSequence(machine, vlm::CommandLine{}, checksumFailure), 0);
    EXPECT_EQ(rowsDuringRun, 25);
    EXPECT_EQ(modeDuringRun, 3);
    EXPECT_NE(notice.find("There were CRC errors found during installation."), std::string::npos);
    // Mode 1 with bit 0x80 set as well; the completion test, which leaves mode and rows alone,
    // gets a plain 3.
    EXPECT_EQ(vlm::savedVideoMode, 0x81);
    EXPECT_EQ(machine.videoMode(), 1);
    EXPECT_EQ(machine.rows(), 50);
}

TEST_F(RunSequenceTest, NoChecksumNoticeWithoutAFailure) {
    vlm::runSequence(machine, vlm::CommandLine{}, noStages);
    // No key is queued here: a count of 0 shows that the run never stopped for one.
    EXPECT_EQ(machine.waits(), 0);
    EXPECT_EQ(screenText().find("CRC errors"), std::string::npos);
}

// Files that were not installed for what stood in their place: a notice after the
// installation (after the checksum notice), and a line after the completion texts.
TEST_F(RunSequenceTest, FilesNotInstalledAreToldAfterTheInstallationAndAtTheEnd) {
    std::vector<std::string> notices;
    for (int k = 0; k < 2; ++k)
        machine.queueStep([&](vlm::MemoryHost& m) {
            // Row 3 holds the start of the notice, row 6 its prompt to continue.
            notices.push_back(m.rowText(3) + m.rowText(6));
            m.pushKey(0x1C0D);
        });
    EXPECT_EQ(vlm::runSequence(machine, vlm::CommandLine{}, checksumFailureAndFilesNotInstalled),
              0);
    // Fatal, because both elements are indexed below.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].find("There were CRC errors found"), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find("Some files were not installed: a link, a directory, or a file"),
              std::string::npos)
        << notices[1];
    EXPECT_NE(notices[1].find("mouse click to continue."), std::string::npos) << notices[1];
    const std::string text = screenText();
    EXPECT_NE(text.find("VLMSETUP complete.Thank you for supporting our products."),
              std::string::npos);
    EXPECT_NE(text.find("NB Some files were not installed: a link, a directory, or a file that"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("is read-only or in use stood in their place."), std::string::npos);

    // A second run on the same machine must leave none of the first run's text on the screen.
    SetUp();
    vlm::runSequence(machine, vlm::CommandLine{}, noStages);
    EXPECT_EQ(screenText().find("not installed"), std::string::npos);
}

TEST_F(RunSequenceTest, MonochromeFromTheAdapterOrTheSwitchAndBiosOutput) {
    machine.setVideoMode(7);
    vlm::runSequence(machine, vlm::CommandLine{}, noStages);
    EXPECT_EQ(vlm::monochromeDisplay, 1);

    SetUp();
    vlm::CommandLine line;
    line.monochrome = true;
    line.useBios = true;
    vlm::runSequence(machine, line, noStages);
    EXPECT_EQ(vlm::monochromeDisplay, 1);
    EXPECT_TRUE(vlm::consoleUsesBios());
}

} // namespace
