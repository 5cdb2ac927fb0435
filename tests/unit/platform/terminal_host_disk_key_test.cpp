// The disk-change key F12 on a terminal: it is never passed to the program; it changes the
// disk only while the program asks for one, and elsewhere rings the terminal's bell.
#include "platform/dos/dos.h"
#include "platform/terminal_host.h"
#include "support/pty_child.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vlm {
namespace {

using test::PtyChild;
using test::say;

constexpr const char* kF12 = "\x1b[24~";

TEST(TerminalDiskKey, ChangesTheDiskOnlyWhereOneIsAskedFor) {
    const std::string top = test::makeTempDirectory("vlm-diskkey-");
    ASSERT_FALSE(top.empty());
    std::filesystem::create_directories(top + "/d1");
    std::filesystem::create_directories(top + "/d2");
    PtyChild child(80, 25, [&top](std::string& result) {
        ::setenv("VLMSETUP_DRIVE_A", (top + "/d1:" + top + "/d2").c_str(), 1);
        dos::initDrives();
        TerminalHost h;
        if (!h.open()) return 3;
        say("<open>");
        const std::uint16_t first = h.readKey();
        result = std::to_string(first) + " " + dos::hostRoot(1).substr(top.size()) + "; ";
        say("<asked>");
        {
            dos::DiskRequest asking;
            const std::uint16_t second = h.readKey();
            result += std::to_string(second) + " " + dos::hostRoot(1).substr(top.size());
        }
        say("<done>");
        h.shutdown();
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitFor("<open>"));
    child.send(std::string(kF12) + "x");
    ASSERT_TRUE(child.waitFor("<asked>"));
    child.send(std::string(kF12) + "y");
    ASSERT_TRUE(child.waitFor("<done>"));
    int status = 0;
    ASSERT_TRUE(child.wait(status));
    EXPECT_EQ(status, 0);
    // The keys as the program read them ('x' 0x2D78, 'y' 0x1579): F12 is not among them.
    EXPECT_EQ(child.result(), std::to_string(0x2D78) + " /d1; " + std::to_string(0x1579) + " /d2");
    const std::string& out = child.output();
    const std::size_t open = out.find("<open>"), asked = out.find("<asked>"),
                      done = out.find("<done>");
    EXPECT_NE(out.substr(open, asked - open).find('\a'), std::string::npos) << "no bell";
    EXPECT_EQ(out.substr(asked, done - asked).find('\a'), std::string::npos) << "a bell";
    test::removeTempDirectory(top);
}

} // namespace
} // namespace vlm
