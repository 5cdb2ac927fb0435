#include "platform/dos/dos.h"
#include "platform/script_host.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace vlm {
namespace {

using Kind = ScriptLine::Kind;

ScriptLine parsed(const char* text) {
    ScriptLine line;
    std::string error;
    EXPECT_EQ(parseScriptLine(text, 7, line, error), 1) << text << ": " << error;
    return line;
}

TEST(ScriptParse, CommentsAndBlankLinesAreSkipped) {
    ScriptLine line;
    std::string error;
    for (const char* text : {"", "   ", "# key Enter", "  # indented", "\r"})
        EXPECT_EQ(parseScriptLine(text, 1, line, error), 0) << text;
}

TEST(ScriptParse, Keys) {
    const struct {
        const char* text;
        Kind kind;
        std::uint16_t key;
    } cases[] = {
        {"key Enter", Kind::Key, 0x1C0D}, {"key C-PgDn", Kind::Key, 0x7600},
        {"key F10", Kind::Key, 0x4400},   {"key y", Kind::Key, 0x1579},
        {"key  ", Kind::Key, 0x3920},     {"key \xC3\xA9", Kind::Key, 0x0082},
        {"key Break", Kind::Break, 0},    {"key F12", Kind::DiskKey, 0},
        {"key Esc\r", Kind::Key, 0x011B}, {"now key Esc", Kind::Key, 0x011B},
    };
    for (const auto& c : cases) {
        const ScriptLine line = parsed(c.text);
        EXPECT_EQ(line.kind, c.kind) << c.text;
        EXPECT_EQ(line.key, c.key) << c.text;
    }
    EXPECT_TRUE(parsed("now key Esc").now);
    EXPECT_FALSE(parsed("key Esc").now);
}

TEST(ScriptParse, TextKeepsEverythingAfterTheFirstSpace) {
    EXPECT_EQ(parsed("type C:\\VELMORA").text, "C:\\VELMORA");
    EXPECT_EQ(parsed("type  two  spaces ").text, " two  spaces ");
    EXPECT_EQ(parsed("expect Install options").text, "Install options");
    const ScriptLine at = parsed("expect-at 3 10 Hello  there");
    EXPECT_EQ(at.kind, Kind::ExpectAt);
    EXPECT_EQ(at.row, 3);
    EXPECT_EQ(at.col, 10);
    EXPECT_EQ(at.text, "Hello  there");
    EXPECT_EQ(parsed("snapshot").text, "");
    EXPECT_EQ(parsed("snapshot after the menu").text, "after the menu");
}

TEST(ScriptParse, MouseLines) {
    const struct {
        const char* text;
        Kind kind;
        int row, col, button;
    } cases[] = {
        {"press 4 20", Kind::Press, 4, 20, 1},
        {"press 4 20 right", Kind::Press, 4, 20, 2},
        {"release 0 79 middle", Kind::Release, 0, 79, 4},
        {"click 24 3", Kind::Click, 24, 3, 1},
        {"click 1 2 left", Kind::Click, 1, 2, 1},
        {"move 10 11", Kind::Move, 10, 11, 1},
    };
    for (const auto& c : cases) {
        const ScriptLine line = parsed(c.text);
        EXPECT_EQ(line.kind, c.kind) << c.text;
        EXPECT_EQ(line.row, c.row) << c.text;
        EXPECT_EQ(line.col, c.col) << c.text;
        EXPECT_EQ(line.button, c.button) << c.text;
    }
}

TEST(ScriptParse, OtherCommands) {
    EXPECT_EQ(parsed("expect-attr 0 0 1f").attr, 0x1F);
    EXPECT_EQ(parsed("expect-attr 24 79 7E").attr, 0x7E);
    EXPECT_EQ(parsed("idle 12").count, 12);
    EXPECT_EQ(parsed("disk").count, 0);
    EXPECT_EQ(parsed("disk 3").count, 3);
    EXPECT_EQ(parsed("disk 3").kind, Kind::Disk);
}

TEST(ScriptParse, RejectsLinesItCannotRun) {
    ScriptLine line;
    for (const char* text : {"key",
                             "key Enterr",
                             "key ab",
                             "key \xE2\x82\xAC",
                             "type",
                             "press 4",
                             "press 4 80",
                             "press 50 1",
                             "press 4 5 both",
                             "move 1 2 3",
                             "expect",
                             "expect-at 1 2",
                             "expect-attr 1 2 1",
                             "expect-attr 1 2 XY",
                             "expect-attr 1 2 123",
                             "idle",
                             "idle x",
                             "disk 0",
                             "disk x",
                             "now expect x",
                             "now idle 2",
                             "jump 3",
                             "press -1 2"}) {
        std::string error;
        EXPECT_EQ(parseScriptLine(text, 1, line, error), -1) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(Snapshot, HasTheNameRowsAndAttributes) {
    VideoMemory video{};
    for (auto& row : video.cells)
        for (auto& cell : row) cell = 0x0720;
    video.cells[0][0] = 0x1FC9;
    video.cells[0][1] = 0x1FCD;
    video.cells[1][79] = 0x7041;
    std::istringstream in(formatSnapshot(video, 25, "line 3"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "--- line 3 ---");
    std::getline(in, line);
    EXPECT_EQ(line, "\u2554\u2550" + std::string(78, ' '));
    std::getline(in, line);
    EXPECT_EQ(line, std::string(79, ' ') + "A");
    for (int row = 2; row < 25; ++row) {
        std::getline(in, line);
        EXPECT_EQ(line, std::string(80, ' '));
    }
    std::getline(in, line);
    EXPECT_EQ(line, "--- attributes ---");
    std::getline(in, line);
    EXPECT_EQ(
        line, "1F1F" + [] {
            std::string s;
            for (int i = 0; i < 78; ++i) s += "07";
            return s;
        }());
    std::getline(in, line);
    EXPECT_EQ(line.size(), 160u);
    EXPECT_EQ(line.substr(158), "70");
    int rows = 2;
    while (std::getline(in, line)) {
        EXPECT_EQ(line.size(), 160u);
        ++rows;
    }
    EXPECT_EQ(rows, 25);
}

// A script host whose failures are recorded instead of ending the process.
class Script : public ::testing::Test {
  protected:
    void load(const char* text) {
        std::string error;
        ASSERT_TRUE(host.loadText(text, error)) << error;
        host.onFailure = [](int status) { failures = status; };
        failures = 0;
        // One log per test process: the tests run in parallel.
        log = testing::TempDir() + "script_test_log_" + std::to_string(getpid()) + ".txt";
        std::remove(log.c_str());
        host.setScreenLog(log);
    }
    void TearDown() override {
        if (!log.empty()) std::remove(log.c_str());
    }
    void put(int row, int col, const char* text, std::uint8_t attr = 0x07) {
        for (; *text; ++text, ++col)
            host.video().cells[row][col] =
                static_cast<std::uint16_t>(attr << 8 | static_cast<std::uint8_t>(*text));
    }
    std::string logText() const {
        std::ifstream in(log);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ScriptHost host;
    std::string log;
    static int failures;
};
int Script::failures = 0;

TEST_F(Script, EachBlockingWaitHandsOverOneInputLine) {
    load("key a\ntype bc\nkey Up\n");
    EXPECT_EQ(host.peekKey(), 0); // a look takes nothing from the script
    EXPECT_EQ(host.readKey(), 0x1E61);
    EXPECT_EQ(host.peekKey(), 0);
    host.waitForInput();
    EXPECT_EQ(host.readKey(), 0x3062);
    EXPECT_EQ(host.readKey(), 0x2E63);
    EXPECT_EQ(host.readKey(), 0x4800);
    EXPECT_EQ(failures, 0);
    host.waitForInput();
    EXPECT_EQ(failures, 2); // the script has ended while the program waits
}

TEST_F(Script, ExpectationsAreCheckedAtTheNextWait) {
    load("expect Hello\nexpect-at 2 5 Hello\nexpect-attr 2 5 1E\nkey x\nexpect Gone\n");
    put(2, 5, "Hello", 0x1E);
    EXPECT_EQ(host.readKey(), 0x2D78);
    EXPECT_EQ(failures, 0);
    host.waitForInput();
    EXPECT_EQ(failures, 2);
    EXPECT_NE(logText().find("--- line 5 ---"), std::string::npos);
}

TEST_F(Script, ExpectAtComparesTheCellsAsUnicode) {
    load("expect-at 0 0 \u2554\u2550 Title\nkey x\n");
    put(0, 0, "\xC9\xCD Title");
    host.waitForInput();
    EXPECT_EQ(failures, 0);
}

TEST_F(Script, ExpectAtAndAttrFailOnTheWrongCell) {
    const char* scripts[] = {"expect-at 2 6 Hello\nkey x\n", "expect-attr 2 5 1F\nkey x\n",
                             "expect-at 2 78 Hello\nkey x\n", "expect Hellx\nkey x\n"};
    for (const char* script : scripts) {
        load(script);
        put(2, 5, "Hello", 0x1E);
        host.waitForInput();
        EXPECT_EQ(failures, 2) << script;
    }
}

TEST_F(Script, ClickGivesPressThenReleaseAndCallsTheHandler) {
    load("click 3 10\npress 4 2 right\nmove 5 2\nrelease 5 2 right\n");
    static int calls, cx, cy;
    calls = 0;
    host.setMouseHandler(2, [](int, int, int x, int y) {
        ++calls;
        cx = x;
        cy = y;
    });
    int b, x, y;
    host.waitForInput();
    host.mouseState(b, x, y);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 24);
    host.mouseState(b, x, y);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cx, 80);
    EXPECT_EQ(cy, 24);
    host.waitForInput();
    host.mouseState(b, x, y);
    EXPECT_EQ(b, 2);
    host.waitForInput();
    host.mouseState(b, x, y);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(y, 40);
    host.waitForInput();
    host.mouseState(b, x, y);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(calls, 1); // right presses are not left presses
}

TEST_F(Script, NowLinesReachTheProgramAtTheNextLook) {
    load("key Enter\nnow key Esc\nnow click 1 1\n");
    EXPECT_EQ(host.readKey(), 0x1C0D);
    EXPECT_EQ(host.peekKey(), 0x011B); // busy: the look itself receives the line
    EXPECT_EQ(host.readKey(), 0x011B);
    int b, x, y;
    host.mouseState(b, x, y);
    EXPECT_EQ(b, 1);
}

TEST_F(Script, TimedWaitsTakeInputLinesAndIdleLetsThemTimeOut) {
    load("press 5 79\nidle 2\nrelease 5 79\nexpect x\n");
    host.waitForInput();
    int b, x, y;
    host.mouseState(b, x, y);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(host.timedWait(60));
    EXPECT_FALSE(host.timedWait(60));
    EXPECT_TRUE(host.timedWait(60)); // the release line
    host.mouseState(b, x, y);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(host.timedWait(60)); // an expectation waits for a blocking wait
    EXPECT_EQ(failures, 0);
}

TEST_F(Script, TimedWaitsTheScriptNeverAnswersEndTheRun) {
    load("press 5 79\n");
    host.waitForInput();
    int waits = 0;
    while (failures == 0 && waits < 20000) {
        host.timedWait(60);
        ++waits;
    }
    EXPECT_EQ(failures, 2);
    EXPECT_GT(waits, 1000);
}

TEST_F(Script, BreakCallsTheHandlerAndLeavesWordZero) {
    load("key Break\n");
    static int breaks;
    breaks = 0;
    host.setBreakHandler([] { ++breaks; });
    host.waitForInput();
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(host.readKey(), 0);
}

TEST_F(Script, SnapshotsGoToTheLog) {
    load("snapshot\nsnapshot menu\nkey x\n");
    host.waitForInput();
    const std::string text = logText();
    EXPECT_EQ(text.find("--- line 1 ---\n"), 0u);
    EXPECT_NE(text.find("--- menu ---\n"), std::string::npos);
    EXPECT_EQ(failures, 0);
}

TEST_F(Script, ShutdownChecksWhatIsLeftAndPrintsTheFinalText) {
    load("key q\nexpect Done\n");
    host.readKey();
    put(0, 0, "Done");
    host.setCursor(1, 0);
    host.markFinalText();
    testing::internal::CaptureStdout();
    host.shutdown();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Done\n");
    EXPECT_EQ(failures, 0);
}

TEST_F(Script, ShutdownFailsOnAnExpectationTheFinalScreenMisses) {
    load("key q\nexpect Done\n");
    host.readKey();
    host.shutdown();
    EXPECT_EQ(failures, 2);
}

// The script's disk command and `key F12` follow the rule of the disk-change key: disks
// change only while the program asks for one. F12 elsewhere beeps and changes nothing; a
// disk line elsewhere is held, and carried out when the program next asks for a disk.
TEST_F(Script, DiskLinesWaitUntilTheProgramAsksForADisk) {
    const std::string top = test::makeTempDirectory("vlm-script-disk-");
    ASSERT_FALSE(top.empty());
    for (const char* d : {"d1", "d2", "d3"}) std::filesystem::create_directories(top + "/" + d);
    const char* saved = std::getenv("VLMSETUP_DRIVE_A");
    const std::string before = saved ? saved : "";
    ::setenv("VLMSETUP_DRIVE_A", (top + "/d1:" + top + "/d2:" + top + "/d3").c_str(), 1);
    dos::initDrives();
    auto disk = [&top] { return dos::hostRoot(1).substr(top.size()); };

    load("key F12\ndisk 3\nkey a\nkey F12\nkey b\ndisk 2\nkey c\n");
    EXPECT_EQ(host.readKey(), 0x1E61); // F12, then the held disk line, then a
    EXPECT_EQ(host.beeps(), 1);
    EXPECT_EQ(disk(), "/d1");
    {
        dos::DiskRequest asking;
        EXPECT_EQ(disk(), "/d3"); // the held line
        EXPECT_EQ(host.readKey(), 0x3062);
        EXPECT_EQ(disk(), "/d1"); // F12: the next disk, wrapping
        EXPECT_EQ(host.readKey(), 0x2E63);
        EXPECT_EQ(disk(), "/d2"); // disk 2 at once
    }
    EXPECT_EQ(host.beeps(), 1);
    EXPECT_EQ(failures, 0);

    if (saved)
        ::setenv("VLMSETUP_DRIVE_A", before.c_str(), 1);
    else
        ::unsetenv("VLMSETUP_DRIVE_A");
    dos::initDrives();
    test::removeTempDirectory(top);
}

TEST(ScriptLoad, ReportsTheLineThatCannotBeRead) {
    ScriptHost host;
    std::string error;
    EXPECT_FALSE(host.loadText("key Enter\n\nkey Nope\n", error));
    EXPECT_EQ(error, "script line 3: key Nope: unknown key \"Nope\"");
}

} // namespace
} // namespace vlm
