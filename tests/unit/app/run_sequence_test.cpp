/*
 * Checks the frame that runSequence puts around the stages: the switch to 80x25 and back, the
 * checksum notice, the completion texts and the display globals. The stub stage does nothing and
 * returns nothing; a checksum failure is signalled through the global crcErrorSeen, which a test
 * sets before the run. The run works on an in-memory machine whose queued step looks at the screen
 * during the notice and supplies the key that ends it.
 */
#include "app/arguments.h"
#include "app/entry.h"
#include "install/extract.h"
#include "options/install_config.h"
#include "platform/memory_host.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The dialogue and the installation are tested on their own; here only the frame around them.
void noStages(vlm::InstallConfig&) {}

class RunSequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vlm::setHost(&machine);
        vlm::consoleReset();
        vlm::closeEventQueue();
        vlm::savedVideoMode = 0;
        vlm::monochromeDisplay = 0;
        // Left at 1 by the forty-column test, it would bring the notice into tests that expect no
        // wait.
        vlm::crcErrorSeen = 0;
    }
    void TearDown() override {
        vlm::closeEventQueue();
        vlm::consoleReset();
        // Detached last, before the machine member is destroyed with the fixture.
        vlm::setHost(nullptr);
    }
    std::string screenText() const {
        std::string all;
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
    vlm::crcErrorSeen = 1;
    int rowsDuringRun = 0, modeDuringRun = 0;
    std::string notice;
    // The rows and mode must be read during the run, since both are back at 50 and 1 once
    // runSequence returns.
    machine.queueStep([&](vlm::MemoryHost& m) {
        rowsDuringRun = m.rows();
        modeDuringRun = m.videoMode();
        notice = m.rowText(3);
        m.pushKey(0x1C0D);
    });
    EXPECT_EQ(vlm::runSequence(machine, vlm::CommandLine{}, noStages), 0);
    EXPECT_EQ(rowsDuringRun, 25);
    EXPECT_EQ(modeDuringRun, 3);
    EXPECT_NE(notice.find("There were CRC errors found during installation."), std::string::npos);
    EXPECT_EQ(vlm::savedVideoMode, 0x81);
    EXPECT_EQ(machine.videoMode(), 1);
    EXPECT_EQ(machine.rows(), 50);
}

TEST_F(RunSequenceTest, NoChecksumNoticeWithoutAFailure) {
    vlm::runSequence(machine, vlm::CommandLine{}, noStages);
    // The notice would have to wait for a key, so no waits means no notice.
    EXPECT_EQ(machine.waits(), 0);
    EXPECT_EQ(screenText().find("CRC errors"), std::string::npos);
}

TEST_F(RunSequenceTest, MonochromeFromTheAdapterOrTheSwitchAndBiosOutput) {
    machine.setVideoMode(7);
    vlm::runSequence(machine, vlm::CommandLine{}, noStages);
    EXPECT_EQ(vlm::monochromeDisplay, 1);

    // Puts monochromeDisplay back to 0, so that the 1 checked below was set by the second run.
    SetUp();
    vlm::CommandLine line;
    line.monochrome = true;
    line.useBios = true;
    vlm::runSequence(machine, line, noStages);
    EXPECT_EQ(vlm::monochromeDisplay, 1);
    EXPECT_TRUE(vlm::consoleUsesBios());
}

} // namespace
