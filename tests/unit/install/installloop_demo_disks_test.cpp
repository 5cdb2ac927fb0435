// The sample product's master disks, as the build makes them, installed through the loop
// with every option chosen: the three disks in turn, the notice of the third, the Windows
// directory's settings files, and nothing left behind but the installed tree.
#include "support/install_fixture.h"

#include "options/install_config.h"
#include "options/option_table.h"

namespace vlm::test {
namespace {

// Copies the built disks and a Windows directory into the test's own root, maps the three disks to
// drive A: and runs the installation loop with scripted answers. Each queued step answers one
// wait: it notes the status text, may change the disk, then gives a key. A wait beyond the script
// throws UnansweredWait out of the loop, so the test fails instead of hanging. The installed tree
// and settings files are checked last.
struct UnansweredWait {};

class DemoDisksTest : public InstallTest {};

TEST_F(DemoDisksTest, WholeProductFromThreeDisks) {
    const std::filesystem::path disks = std::filesystem::path(VLM_BINARY_DIR) / "demo" / "disks";
    if (!std::filesystem::exists(disks / "disk3"))
        GTEST_SKIP() << "the demo disks are not built (target demo_disks)";
    std::string mapping;
    for (int d = 1; d <= 3; ++d) {
        const std::string name = "disk" + std::to_string(d);
        // Without the recursive option, copy takes only the files directly in the directory, not
        // its subdirectories.
        std::filesystem::copy(disks / name, root_ + "/" + name);
        mapping += (d > 1 ? ":" : "") + root_ + "/" + name;
    }
    std::filesystem::copy(std::filesystem::path(VLM_SOURCE_DIR) / "demo" / "windows",
                          root_ + "/c/WINDOWS");
    makeDirectory("c/VELMORA");
    makeDirectory("c/TEMP");
    ::setenv("VLMSETUP_DRIVE_A", mapping.c_str(), 1);
    ::setenv("TEMP", "C:\\TEMP", 1);
    // Must follow the setenv calls, so that the drives are set up from the new mapping.
    dos::initDrives();

    InstallConfig config{};
    config.sourceDrive = 'a';
    std::strcpy(config.destinationPath, "C:\\VELMORA");
    config.destinationDepth = 1;
    config.selection = 0x000FFFFF; // every option, model and processor part
    std::strcpy(config.windowsDirectory, "C:\\WINDOWS");
    config.clusterBytes = kClusterBytes;
    config.updateProgramManager = 1;
    config.autoOpen = 0;
    config.summarySet = BitSet16(0x1FFF);

    std::vector<std::string> statuses;
    auto at = [&](std::uint16_t key, int disk) {
        machine.queueStep([&statuses, key, disk](MemoryHost& m) {
            statuses.push_back(m.rowText(18).substr(43, 35));
            // Disk 0 leaves the drive as it is; the index counts from zero, so disk 3 passes 2.
            if (disk) dos::insertDisk(1, disk - 1);
            m.pushKey(key);
        });
    };
    machine.onExhausted = [] { throw UnansweredWait{}; };
    at('x', 0);            // commence
    at('x', 2);            // disk 2
    at('x', 3);            // disk 3
    at(kKeyWordEscape, 0); // completion
    InstallationLoop loop(config);
    try {
        loop.run();
    } catch (UnansweredWait&) {
        FAIL() << "the installation waited for more input";
    }
    // Too few waits show up here, since a step notes its status only when it runs.
    ASSERT_EQ(statuses.size(), 4u);
    EXPECT_EQ(statuses[3].substr(0, 28), "Installation complete. Press");
    EXPECT_EQ(loop.extraction.crcErrorSeen, 0);
    EXPECT_TRUE(filesUnder("c/TEMP").empty());
    EXPECT_GT(filesUnder("c/VELMORA").size(), 30u);
    EXPECT_FALSE(filesUnder("c/VELMORA/README").empty());
    const Bytes progman = readFile("c/WINDOWS/PROGMAN.INI");
    EXPECT_NE(std::string(progman.begin(), progman.end()).find("vlm30.grp"), std::string::npos);
    const Bytes wmt = readFile("c/WINDOWS/WMT.INI");
    // The blank pads No to the length of Yes.
    EXPECT_NE(std::string(wmt.begin(), wmt.end()).find("AutoOpen=No "), std::string::npos);
    EXPECT_GT(loop.extraction.installedBytes, 0);
}

} // namespace
} // namespace vlm::test
