// A fresh in-memory machine with a temporary drive C: for each install display test, with a
// readme registry of its own.
#pragma once

#include "display/installdisplay.h"
#include "display/readme_registry.h"
#include "display/scrollbar.h"
#include "display/text.h"
#include "display/tree.h"
#include "platform/dos/dos.h"
#include "support/answers.h"
#include "support/host_files.h"
#include "support/temp_drive.h"
#include "support/ui_fixture.h"
#include "ui/colours.h"
#include "ui/program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vlm::test {

// The destination the display is rooted at, and the readme directory below it.
inline constexpr const char* kDestination = "C:\\VELMORA";
inline const std::string kReadmeHostDir = "VELMORA/readme";

// BIOS key words as the keyboard delivers them.
constexpr std::uint16_t kWordEscape = 0x011B;
constexpr std::uint16_t kWordEnter = 0x1C0D;
constexpr std::uint16_t kWordDown = 0x5000;
constexpr std::uint16_t kWordPageDown = 0x5100;

class DisplayTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        root_ = makeTempDirectory("vlmdisplay");
        ASSERT_FALSE(root_.empty());
        environment_.save();
        setenv("VLMSETUP_DRIVE_C", root_.c_str(), 1);
        dos::initDrives();
        monochromeDisplay = 0;
        eventQueue(); // the pointer is shown, as during the run
    }
    void TearDown() override {
        display_.reset();
        monochromeDisplay = 0;
        removeTempDirectory(root_);
        environment_.restore();
        dos::initDrives();
        UiTest::TearDown();
    }

    // The display of the installation screen, rooted at the destination.
    InstallDisplay& display(const char* rootPath = kDestination) {
        display_ =
            std::make_unique<InstallDisplay>(nullptr, kDisplayTop, kDisplayLeft, kDisplayHeight,
                                             kDisplayWidth, displayScheme, rootPath, true, readmes);
        return *display_;
    }
    void closeDisplay() { display_.reset(); }

    // A file on drive C: by its path from the drive's root ("VELMORA/readme/a.txt").
    void writeFile(const std::string& relative, const std::string& bytes) const {
        writeHostFile(std::filesystem::path(root_) / relative, bytes);
    }
    // A readme file extracted and registered, as the readme archive leaves it.
    void addReadme(const std::string& name, const std::string& text) {
        writeFile(kReadmeHostDir + "/" + name, text);
        readmes.registerReadme(("C:\\VELMORA\\readme\\" + name).c_str());
    }
    bool hostExists(const std::string& relative) const {
        return std::filesystem::exists(std::filesystem::path(root_) / relative);
    }

    // Every line of a viewer's document that was appended (the empty last line left out).
    static std::vector<std::string> documentLines(TextViewer& viewer) {
        std::vector<std::string> lines;
        const int keep = viewer.currentLine;
        for (int n = 1; n < viewer.lineCount; ++n) {
            viewer.goToLine(n);
            lines.emplace_back(viewer.editText(), viewer.editLength());
        }
        viewer.goToLine(keep);
        return lines;
    }
    // The text of the display's inside row r (0 = screen row 2), trailing spaces dropped.
    std::string shownRow(int r) const {
        std::string text = textAt(2 + r, 1, 40);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    // The frame's top line, where the title stands.
    std::string titleLine() const { return textAt(1, 0, 42); }

    std::string root_;
    // The readme files the display offers.
    ReadmeRegistry readmes;
    std::unique_ptr<InstallDisplay> display_;

  private:
    SavedEnvironment environment_{isDriveVariable};
};

} // namespace vlm::test
