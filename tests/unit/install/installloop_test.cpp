// The installation loop on a drive A: with several disks and a hard disk C:: the readme
// step, the disk prompts, archives already met, archives not needed, old headers, the disk
// notice, the local copy and its fall-back to the floppy, and the finishing steps.
#include "support/install_fixture.h"

#include "app/critical_error.h"
#include "options/dialogue.h"
#include "options/install_config.h"
#include "options/option_table.h"
#include "options/windows_settings.h"
#include "support/read_only.h"

#include <functional>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

namespace vlm::test {
namespace {

// A wait that no step of the test answers.
struct UnansweredWait {};

// What one disk holds: file name and bytes.
using Disk = std::map<std::string, Bytes>;

constexpr std::uint16_t kAnyKey = 'x';
// Status window inside: rows 18 to 20 from column 43, 35 columns.
constexpr int kStatusRow = 18, kStatusCol = 43, kStatusWidth = 35;

class InstallLoopTest : public InstallTest {
  protected:
    void SetUp() override {
        InstallTest::SetUp();
        makeDirectory("c/VELMORA");
        makeDirectory("c/WINDOWS");
        machine.onExhausted = [] { throw UnansweredWait{}; };
        config.sourceDrive = 'a';
        std::strcpy(config.destinationPath, "C:\\VELMORA");
        config.destinationDepth = 1;
        config.selection = SEL_COMMON | OPT_DOS16 | SEL_CONFIRMED;
        config.requiredKb = 0;
        std::strcpy(config.windowsDirectory, "C:\\WINDOWS");
        config.clusterBytes = kClusterBytes;
        config.updateProgramManager = 0;
        config.autoOpen = 1;
        config.summarySet = BitSet16(3);
    }
    void TearDown() override {
        loop.reset();
        InstallTest::TearDown();
    }

    // Writes the disks to d1, d2, ... and maps them all to A:, the first one inserted.
    void makeDisks(const std::vector<Disk>& disks) {
        std::string mapping;
        for (std::size_t i = 0; i < disks.size(); ++i) {
            const std::string dir = "d" + std::to_string(i + 1);
            makeDirectory(dir);
            for (const auto& [name, bytes] : disks[i]) writeFile(dir + "/" + name, bytes);
            if (i) mapping += ":";
            mapping += root_ + "/" + dir;
        }
        ::setenv("VLMSETUP_DRIVE_A", mapping.c_str(), 1);
        dos::initDrives();
    }

    // The status window's three rows, trailing blanks removed.
    std::string statusText(const MemoryHost& m) const {
        std::string all;
        for (int r = kStatusRow; r < kStatusRow + 3; ++r) {
            std::string row = m.rowText(r).substr(kStatusCol, kStatusWidth);
            row.erase(row.find_last_not_of(' ') + 1);
            if (r > kStatusRow) all += "|";
            all += row;
        }
        return all;
    }

    // One blocking wait: notes the status window and the whole screen, runs an action
    // (a disk change), then gives a key.
    void at(std::uint16_t keyWord, std::function<void()> action = {}) {
        machine.queueStep([this, keyWord, action](MemoryHost& m) {
            statuses.push_back(statusText(m));
            std::string screen;
            for (int r = 0; r < 25; ++r) screen += m.rowText(r) + "\n";
            screens.push_back(screen);
            if (action) action();
            m.pushKey(keyWord);
        });
    }
    void insert(int disk) { dos::insertDisk(1, disk - 1); }

    // A new run of the loop (kept for a look at what it owns afterwards), run.
    void run() {
        loop.reset();
        loop = std::make_unique<InstallationLoop>(config);
        try {
            loop->run();
        } catch (UnansweredWait&) {
            ADD_FAILURE() << "the installation waited for input that the test did not give";
        }
    }

    // The last wait of the run: the letter R opens the readme menu, whose items are noted
    // before Escape cancels it, and Escape ends the run.
    void readmeMenuAtTheEnd(std::vector<std::string>& items) {
        at('r');
        at(kKeyWordEscape, [this, &items] {
            constexpr char kFrameSide = char(0xBA), kFrameCorner = char(0xC8);
            for (int row = kReadmeMenuTop + 1; row < 25; ++row) {
                const std::string text = machine.rowText(row);
                if (text[kReadmeMenuLeft] == kFrameCorner) break; // the lower frame line
                const std::size_t end = text.find(kFrameSide, kReadmeMenuLeft + 1);
                std::string item = text.substr(kReadmeMenuLeft + 2, end - kReadmeMenuLeft - 2);
                item.erase(item.find_last_not_of(' ') + 1);
                items.push_back(item);
            }
        });
        at(kKeyWordEscape);
    }

    // Archives needed by the selection: n of them with masks inside it.
    int needed() const { return selectionArchives(config.selection); }

    std::vector<std::string> installedFiles() { return filesUnder("c/VELMORA"); }

    static Bytes readme() { return archiveOf(0, 0, {{"README\\INTRO.TXT", text("Welcome.\n")}}); }

    InstallConfig config{};
    std::unique_ptr<InstallationLoop> loop;
    int firstHighlight = -1;
    std::vector<std::string> statuses;
    std::vector<std::string> screens;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Row r of a screen noted by at().
std::string rowOf(const std::string& screen, int r) {
    std::size_t start = 0;
    for (int i = 0; i < r && start != std::string::npos; ++i) start = screen.find('\n', start) + 1;
    return screen.substr(start, screen.find('\n', start) - start);
}

// The installer's disk error question answers critical errors while one lives.
struct CriticalQuestion {
    CriticalQuestion() { installCriticalErrorHandler(); }
    ~CriticalQuestion() { removeCriticalErrorHandler(); }
};

// Critical errors counted and answered Ignore while one lives.
struct CountedCriticalErrors {
    CountedCriticalErrors() {
        calls = 0;
        previous = dos::setCriticalHandler([](const dos::CriticalError&) {
            ++calls;
            return dos::CriticalAction::Ignore;
        });
    }
    ~CountedCriticalErrors() { dos::setCriticalHandler(previous); }
    static inline int calls = 0;
    dos::CriticalHandler previous = nullptr;
};

// Archive k of a product: one file named after it.
Bytes product(int k, std::uint32_t mask = SEL_COMMON) {
    return archiveOf(mask, static_cast<std::uint16_t>(k),
                     {{"BIN\\FILE" + std::to_string(k) + ".TXT",
                       repeated(100 + k, "file " + std::to_string(k) + " ")}});
}
std::string productFile(int k) {
    return "BIN/FILE" + std::to_string(k) + ".TXT";
}

TEST_F(InstallLoopTest, ReadmeThenEveryDiskInAnyOrderThenCompletion) {
    const int n = needed();
    ASSERT_GE(n, 2);
    // Disk 1: the readme archive and the first archive; disk 2 the rest.
    Disk first{{"readme.z", readme()}, {"P1.VLM", product(1)}};
    Disk second;
    for (int k = 2; k <= n; ++k) second["P" + std::to_string(k) + ".VLM"] = product(k);
    makeDisks({first, second});
    at(kAnyKey);                        // commence installation
    at(kAnyKey, [this] { insert(2); }); // next disk
    at(kKeyWordEscape);                 // completion
    run();

    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0], "Readme files installed. Press|any key to commence installation|");
    EXPECT_EQ(statuses[1], " Insert next disk| in source drive and press a key|");
    EXPECT_EQ(statuses[2], "Installation complete. Press|Escape to exit to system|");
    EXPECT_TRUE(contains(screens[1], "[ to  Readme  click  here ]"));
    EXPECT_TRUE(contains(screens[1], "Velmora Directory Structure"));
    EXPECT_TRUE(contains(screens[0], "Installed"));

    std::vector<std::string> expected{"BIN/FILE1.TXT", "README/INTRO.TXT"};
    for (int k = 2; k <= n; ++k) expected.push_back(productFile(k));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(installedFiles(), expected);
    EXPECT_EQ(readFile("c/VELMORA/" + productFile(1)), repeated(101, "file 1 "));
    // The local copies (in the destination, without TEMP) are gone again.
    EXPECT_TRUE(filesUnder("c").size() == expected.size());
    EXPECT_EQ(loop->archive.localCopyPath, nullptr);
    EXPECT_EQ(loop->archive.localCopyInUse, 0);
    EXPECT_EQ(loop->archive.currentArchive, nullptr);
    EXPECT_EQ(loop->extraction.crcErrorSeen, 0);
    EXPECT_FALSE(machine.stepsLeft());
}

// The tree starts from the destination's depth as the dialogue's results give it: a
// destination two directories deep is shortened to "..." before its last directory.
TEST_F(InstallLoopTest, TheTreeTakesTheDepthFromTheResults) {
    config.selection = SEL_CONFIRMED; // nothing to install
    makeDirectory("c/VELMORA/LIB");
    std::strcpy(config.destinationPath, "C:\\VELMORA\\LIB");
    config.destinationDepth = 2;
    makeDisks({Disk{{"readme.z", readme()}}});
    at(kAnyKey); // commence
    at(kKeyWordEscape);
    run();
    ASSERT_EQ(screens.size(), 2u);
    // The tree shown at the end: its root line is the shortened destination, with the last
    // directory below it.
    const std::string& shown = screens[1];
    const std::size_t rootLine = shown.find("\n" + std::string(1, char(0xB3)) + "...VELMORA ");
    ASSERT_NE(rootLine, std::string::npos) << shown;
    EXPECT_NE(shown.find("\\LIB", rootLine), std::string::npos) << shown;
}

// The option summary beside the display highlights the lines the record says.
TEST_F(InstallLoopTest, TheSummaryHighlightsTheLinesOfTheRecord) {
    config.selection = SEL_CONFIRMED; // nothing to install
    makeDisks({Disk{{"readme.z", readme()}}});
    // The attribute of the summary lines of option rows 1 and 2 (lines 4 and 5).
    const auto attributes = [](const MemoryHost& m) {
        std::vector<int> found;
        for (const int row : {0, 1}) {
            const std::string title(kOptionTitles[row]);
            for (int r = 0; r < 25; ++r) {
                const std::size_t at = m.rowText(r).find(title);
                if (at != std::string::npos && at >= 56) found.push_back(m.attrAt(r, int(at)));
            }
        }
        return found;
    };
    for (const int line : {4, 5}) {
        SCOPED_TRACE(line);
        freshRun();
        std::filesystem::remove_all(host("c/VELMORA"));
        makeDirectory("c/VELMORA");
        config.summarySet = BitSet16(static_cast<std::uint16_t>(1u << (line - 1)));
        std::vector<int> seen;
        machine.queueStep([&](MemoryHost& m) {
            seen = attributes(m);
            m.pushKey(kAnyKey);
        });
        at(kKeyWordEscape);
        run();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_NE(seen[0], seen[1]);
        const int highlighted = seen[line - 4], plain = seen[5 - line];
        if (line == 4) firstHighlight = highlighted;
        if (line == 5) {
            EXPECT_EQ(highlighted, firstHighlight);
            EXPECT_NE(plain, firstHighlight);
        }
    }
}

// No disk met held the readme archive: the warning comes when the disks are done, before
// the completion.
TEST_F(InstallLoopTest, MissingReadmeArchiveWarnsAndSaysSo) {
    config.selection = SEL_CONFIRMED; // nothing to install
    ASSERT_EQ(needed(), 0);
    makeDisks({Disk{}});
    at(kAnyKey); // commence
    at(kAnyKey); // the warning
    at(kKeyWordEscape);
    run();
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(statuses[0], "Press|any key to commence installation|");
    EXPECT_FALSE(contains(screens[0], "Unable to open file"));
    EXPECT_TRUE(
        contains(screens[1], "Unable to open file, a:.\\readme.z, readme files  unavailable"));
    EXPECT_TRUE(contains(screens[2], "[readme files  unavailable]"));
    EXPECT_EQ(statuses[2], "Installation complete. Press|Escape to exit to system|");
}

// The readme archive on the second disk of the set, the first one in the drive at the
// start: it is installed when that disk is met, with no warning, and its files are
// readme texts from then on. Without it anywhere, the warning comes once, at the end.
TEST_F(InstallLoopTest, ReadmeArchiveIsInstalledFromTheDiskThatHoldsIt) {
    for (const bool onSecond : {true, false}) {
        SCOPED_TRACE(onSecond ? "readme on disk 2" : "readme on no disk");
        freshRun();
        statuses.clear();
        screens.clear();
        for (const char* dir : {"d1", "d2", "c/VELMORA"})
            std::filesystem::remove_all(root_ + "/" + dir);
        makeDirectory("c/VELMORA");
        const int n = needed();
        ASSERT_GE(n, 2);
        Disk first{{"P1.VLM", product(1)}};
        Disk second;
        if (onSecond) second["readme.z"] = readme();
        for (int k = 2; k <= n; ++k) second["P" + std::to_string(k) + ".VLM"] = product(k);
        makeDisks({first, second});
        at(kAnyKey);                        // commence
        at(kAnyKey, [this] { insert(2); }); // next disk
        if (!onSecond) at(kAnyKey);         // the warning
        std::vector<std::string> menu;
        if (onSecond)
            readmeMenuAtTheEnd(menu);
        else
            at(kKeyWordEscape);
        run();
        ASSERT_EQ(screens.size(), onSecond ? 5u : 4u);
        EXPECT_EQ(statuses[0], "Press|any key to commence installation|");
        for (std::size_t i = 0; i + 2 < screens.size(); ++i)
            EXPECT_FALSE(contains(screens[i], "Unable to open file")) << i;
        EXPECT_EQ(exists("c/VELMORA/README/INTRO.TXT"), onSecond);
        EXPECT_EQ(menu,
                  onSecond ? std::vector<std::string>{"INTRO.TXT"} : std::vector<std::string>{});
        if (onSecond) {
            EXPECT_EQ(readFile("c/VELMORA/README/INTRO.TXT"), text("Welcome.\n"));
            EXPECT_TRUE(contains(screens[2], "[ to  Readme  click  here ]"));
            EXPECT_TRUE(contains(screens[2], "README"));
        } else {
            EXPECT_TRUE(contains(screens[2],
                                 "Unable to open file, a:.\\readme.z, readme files  unavailable"));
            EXPECT_TRUE(contains(screens[3], "[readme files  unavailable]"));
        }
        for (int k = 1; k <= n; ++k) EXPECT_TRUE(exists("c/VELMORA/" + productFile(k))) << k;
        EXPECT_EQ(statuses.back(), "Installation complete. Press|Escape to exit to system|");
    }
}

TEST_F(InstallLoopTest, ReadmeWithoutMagicIsReadFromOffsetFour) {
    config.selection = SEL_CONFIRMED;
    Bytes old = archiveOf(0, 0, {{"README\\OLD.TXT", text("old\n")}});
    old.erase(old.begin() + 4, old.begin() + 10); // a 4-byte header of another kind
    old[0] = 'O';
    makeDisks({Disk{{"readme.z", old}}});
    at(kAnyKey);
    std::vector<std::string> menu;
    readmeMenuAtTheEnd(menu);
    run();
    EXPECT_EQ(readFile("c/VELMORA/README/OLD.TXT"), text("old\n"));
    EXPECT_EQ(menu, std::vector<std::string>{"OLD.TXT"});
}

TEST_F(InstallLoopTest, ArchiveMetAgainWarnsAndScansTheDriveAfresh) {
    const int n = needed();
    ASSERT_GE(n, 3);
    Disk first{{"readme.z", readme()}, {"A3.VLM", product(3)}, {"B7.VLM", product(7)}};
    Disk second;
    for (int k = 0; k < n - 2; ++k) second["C" + std::to_string(k) + ".VLM"] = product(10 + k);
    makeDisks({first, second});
    at(kAnyKey);                        // commence
    at(kAnyKey);                        // next disk: the same one again
    at(kAnyKey);                        // already installed
    at(kAnyKey, [this] { insert(2); }); // already installed again; now the other disk
    at(kKeyWordEscape);
    run();
    ASSERT_EQ(screens.size(), 5u);
    EXPECT_TRUE(contains(screens[2], "This archive/disk has already been installed."));
    EXPECT_TRUE(contains(screens[3], "This archive/disk has already been installed."));
    EXPECT_FALSE(contains(screens[4], "already been installed"));
    for (int k = 0; k < n - 2; ++k) EXPECT_TRUE(exists("c/VELMORA/" + productFile(10 + k))) << k;
    EXPECT_EQ(statuses[4], "Installation complete. Press|Escape to exit to system|");
}

// A disk met again that holds something new: what was installed from it is passed over
// without a word and the rest is installed. Here disk 2 holds a copy of an archive of
// disk 1, listed first.
TEST_F(InstallLoopTest, DiskMetAgainInstallsWhatItHasNotInstalled) {
    const int n = needed();
    ASSERT_GE(n, 3);
    Disk first{{"readme.z", readme()}, {"P1.VLM", product(1)}};
    Disk second{{"A0.VLM", product(1)}};
    for (int k = 2; k <= n; ++k) second["P" + std::to_string(k) + ".VLM"] = product(k);
    makeDisks({first, second});
    at(kAnyKey);                        // commence
    at(kAnyKey, [this] { insert(2); }); // next disk
    at(kKeyWordEscape);
    run();
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_FALSE(contains(screens[2], "already been installed"));
    for (int k = 1; k <= n; ++k) EXPECT_TRUE(exists("c/VELMORA/" + productFile(k))) << k;
    EXPECT_EQ(statuses[2], "Installation complete. Press|Escape to exit to system|");
    EXPECT_FALSE(machine.stepsLeft());
}

// The disk's folder goes away in the middle of the disk (here while the overwrite question
// of its first archive stands) and comes back: the disk is out of the drive, which is the
// disk error question. Retry with it back goes on with the disk; Ignore takes the disk as
// done, and when it is met again its installed archive is passed over and the rest
// installed.
TEST_F(InstallLoopTest, DiskFolderGoneForAMomentIsADiskOutOfTheDrive) {
    const CriticalQuestion question;
    for (const char answer : {'r', 'i'}) {
        SCOPED_TRACE(answer);
        freshRun();
        statuses.clear();
        screens.clear();
        std::filesystem::remove_all(root_ + "/d1");
        std::filesystem::remove_all(host("c/VELMORA"));
        makeDirectory("c/VELMORA/BIN");
        writeFile("c/VELMORA/" + productFile(1), text("old"));
        const int n = needed();
        ASSERT_GE(n, 2);
        Disk only{{"readme.z", readme()}};
        for (int k = 1; k <= n; ++k) only["P" + std::to_string(k) + ".VLM"] = product(k);
        makeDisks({only});
        const std::string folder = root_ + "/d1", away = root_ + "/d1.away";
        at(kAnyKey);                                             // commence
        at('y', [&] { std::filesystem::rename(folder, away); }); // overwrite, the folder goes
        if (answer == 'r') {
            at('r', [&] { std::filesystem::rename(away, folder); }); // back, then Retry
        } else {
            at('i');                                                     // Ignore: the disk is done
            at(kAnyKey, [&] { std::filesystem::rename(away, folder); }); // next disk: it again
        }
        at(kKeyWordEscape);
        run();
        ASSERT_GE(screens.size(), 3u);
        EXPECT_TRUE(contains(screens[1], "File exists. Do you want to"));
        EXPECT_TRUE(contains(rowOf(screens[2], 1), "Disk Error : Abort  Retry  Ignore ?"));
        if (answer == 'i') {
            ASSERT_EQ(screens.size(), 5u);
            EXPECT_EQ(statuses[3], " Insert next disk| in source drive and press a key|");
        }
        for (const std::string& screen : screens)
            EXPECT_FALSE(contains(screen, "already been installed"));
        for (int k = 1; k <= n; ++k) EXPECT_TRUE(exists("c/VELMORA/" + productFile(k))) << k;
        EXPECT_EQ(readFile("c/VELMORA/" + productFile(1)), repeated(101, "file 1 "));
        EXPECT_EQ(statuses.back(), "Installation complete. Press|Escape to exit to system|");
        EXPECT_FALSE(machine.stepsLeft());
    }
}

// The installer asks for a disk at the next-disk prompt, at the already-installed warning
// and at the window of a disk without archives, and nowhere else: at a question in the
// middle of a disk the disk-change key changes nothing.
TEST_F(InstallLoopTest, TheDiskIsAskedForOnlyWhereTheInstallerWaitsForOne) {
    const int n = needed();
    ASSERT_GE(n, 3);
    Disk first{{"readme.z", readme()}, {"P1.VLM", product(1)}, {"P2.VLM", product(2)}};
    Disk third;
    for (int k = 3; k <= n; ++k) third["P" + std::to_string(k) + ".VLM"] = product(k);
    makeDisks({first, Disk{{"OTHER.TXT", text("x")}}, third});
    makeDirectory("c/VELMORA/BIN");
    writeFile("c/VELMORA/" + productFile(1), text("old"));
    std::vector<bool> asked;
    bool keyChanged = true;
    std::string rootAfterKey;
    auto note = [&](std::function<void()> then = {}) {
        return [&asked, then] {
            asked.push_back(dos::diskRequested());
            if (then) then();
        };
    };
    at(kAnyKey, note()); // commence
    at('y', note([&] {   // overwrite, in the middle of disk 1
           keyChanged = dos::diskChangeKey();
           rootAfterKey = dos::hostRoot(1);
       }));
    at(kAnyKey, note());                      // prompt: disk 1 stays
    at(kAnyKey, note([this] { insert(2); })); // already installed
    at(kAnyKey, note());                      // no archives
    at(kAnyKey, note([this] { insert(3); })); // prompt
    at(kKeyWordEscape, note());               // completion
    run();
    ASSERT_EQ(screens.size(), 7u);
    EXPECT_TRUE(contains(screens[1], "File exists. Do you want to"));
    EXPECT_TRUE(contains(screens[3], "This archive/disk has already been installed."));
    EXPECT_TRUE(contains(screens[4], " No Velmora archives (*.vlm)"));
    EXPECT_EQ(asked, (std::vector<bool>{false, false, true, true, true, true, false}));
    EXPECT_FALSE(keyChanged);
    EXPECT_EQ(rootAfterKey, root_ + "/d1");
    for (int k = 1; k <= n; ++k) EXPECT_TRUE(exists("c/VELMORA/" + productFile(k))) << k;
    EXPECT_FALSE(dos::diskRequested());
}

TEST_F(InstallLoopTest, ArchiveOfOptionsNotChosenIsPassedOverSilently) {
    const std::uint32_t smallLibraries = SEL_COMMON | SEL_MODEL_SMALL; // bits 1 and 15
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen);
        freshRun();
        statuses.clear();
        screens.clear();
        std::filesystem::remove_all(host("c/VELMORA"));
        makeDirectory("c/VELMORA");
        config.selection = SEL_COMMON | OPT_DOS16 | (chosen ? SEL_MODEL_SMALL : 0);
        const int n = needed();
        ASSERT_GE(n, 2);
        Disk first{{"readme.z", readme()}, {"SMALL.VLM", product(40, smallLibraries)}};
        Disk second;
        for (int k = 1; k <= n; ++k) second["P" + std::to_string(k) + ".VLM"] = product(k);
        makeDisks({first, second});
        at(kAnyKey);
        at(kAnyKey, [this] { insert(2); });
        at(kKeyWordEscape);
        run();
        ASSERT_EQ(statuses.size(), 3u);
        if (chosen) {
            EXPECT_EQ(statuses[1], " Insert next disk| in source drive and press a key|");
            EXPECT_TRUE(exists("c/VELMORA/" + productFile(40)));
        } else {
            EXPECT_EQ(statuses[1],
                      " Disk not needed. Insert next disk| in source drive and press a key|");
            EXPECT_FALSE(exists("c/VELMORA/" + productFile(40)));
        }
        for (int k = 1; k <= n; ++k) EXPECT_TRUE(exists("c/VELMORA/" + productFile(k))) << k;
        EXPECT_EQ(statuses[2], "Installation complete. Press|Escape to exit to system|");
    }
}

TEST_F(InstallLoopTest, DiskWithoutArchivesSaysSoAndAsksForTheNext) {
    const int n = needed();
    Disk second;
    for (int k = 1; k <= n; ++k) second["P" + std::to_string(k) + ".VLM"] = product(k);
    makeDisks({Disk{{"readme.z", readme()}}, second});
    at(kAnyKey);                        // commence
    at(kAnyKey);                        // no archives on this disk
    at(kAnyKey, [this] { insert(2); }); // next disk
    at(kKeyWordEscape);
    run();
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_TRUE(contains(screens[1], " No Velmora archives (*.vlm)"));
    EXPECT_TRUE(contains(screens[1], " found on this disk."));
    EXPECT_FALSE(contains(screens[2], "No Velmora archives"));
    // The scan marked the disk as not needed before it found nothing.
    EXPECT_EQ(statuses[2], " Disk not needed. Insert next disk| in source drive and press a key|");
    for (int k = 1; k <= n; ++k) EXPECT_TRUE(exists("c/VELMORA/" + productFile(k))) << k;
}

TEST_F(InstallLoopTest, OldHeaderIsSkippedEvenAfterTheLastNeededArchive) {
    const int n = needed();
    Disk only{{"readme.z", readme()}, {"ZZ.VLM", text("not an archive")}};
    for (int k = 1; k <= n; ++k) only["P" + std::to_string(k) + ".VLM"] = product(k);
    makeDisks({only});
    at(kAnyKey);        // commence
    at(kAnyKey);        // old header format: the disk is still worked through
    at(kKeyWordEscape); // all done without another prompt
    run();
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_TRUE(contains(screens[1], "Cannot read a:.\\ZZ.VLM : Old file header format"));
    EXPECT_EQ(statuses[2], "Installation complete. Press|Escape to exit to system|");
    for (int k = 1; k <= n; ++k) EXPECT_TRUE(exists("c/VELMORA/" + productFile(k))) << k;
}

// Every number an archive can carry is remembered: the disk met again is one installed
// already, whatever its archive's number, and the archive counts once.
TEST_F(InstallLoopTest, EveryArchiveNumberIsRememberedWhenMetAgain) {
    for (const int number : {95, 96, 100, 4096, 65527, 65528, 65535}) {
        SCOPED_TRACE(number);
        freshRun();
        statuses.clear();
        screens.clear();
        for (const char* dir : {"d1", "d2", "c/VELMORA"})
            std::filesystem::remove_all(root_ + "/" + dir);
        makeDirectory("c/VELMORA");
        const int n = needed();
        ASSERT_GE(n, 2);
        const Bytes high = repeated(300, "high " + std::to_string(number) + " ");
        Disk first{{"readme.z", readme()},
                   {"HIGH.VLM", archiveOf(SEL_COMMON, static_cast<std::uint16_t>(number),
                                          {{"BIN\\HIGH.TXT", high}})}};
        Disk second;
        for (int k = 1; k < n; ++k) second["P" + std::to_string(k) + ".VLM"] = product(k);
        makeDisks({first, second});
        at(kAnyKey);                        // commence
        at(kAnyKey);                        // next disk: the same again
        at(kAnyKey, [this] { insert(2); }); // already installed; now the other disk
        at(kKeyWordEscape);
        run();
        ASSERT_EQ(screens.size(), 4u);
        EXPECT_TRUE(contains(screens[2], "This archive/disk has already been installed."));
        EXPECT_FALSE(contains(screens[2], "File exists"));
        EXPECT_EQ(readFile("c/VELMORA/BIN/HIGH.TXT"), high);
        for (int k = 1; k < n; ++k) EXPECT_TRUE(exists("c/VELMORA/" + productFile(k))) << k;
        EXPECT_EQ(statuses[3], "Installation complete. Press|Escape to exit to system|");
        EXPECT_FALSE(machine.stepsLeft());
    }
}

TEST_F(InstallLoopTest, WindowsArchiveGoesToTheWindowsDirectoryAndTheSettingsAreWritten) {
    config.selection |= SEL_WINDOWS_DIR | OPT_WINDOWS;
    const int n = needed();
    Disk only{
        {"readme.z", readme()},
        {"WIN.VLM", archiveOf(SEL_WINDOWS_DIR | SEL_COMMON, 50,
                              {{"SYSTEM\\VLMWIN.DLL", text("dll")}, {"VLM30.GRP", text("g")}})}};
    for (int k = 1; k < n; ++k) only["P" + std::to_string(k) + ".VLM"] = product(k);
    makeDisks({only});
    const std::string field(40, ' ');
    writeFile("c/WINDOWS/WMT.INI", text("[WindowsMAKER]\r\nAutoOpen=Yes\r\nBMP=" + field +
                                        "\r\nICO=" + field + "\r\nCUR=" + field + "\r\n"));
    writeFile("c/WINDOWS/PROGMAN.INI", text("[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n"));
    config.autoOpen = 0;
    config.updateProgramManager = 1;
    std::strcpy(config.editorPaths[0], "C:\\PAINT.EXE");
    config.editorPaths[1][0] = '\0';
    at(kAnyKey);
    at(kKeyWordEscape);
    run();
    EXPECT_EQ(readFile("c/WINDOWS/SYSTEM/VLMWIN.DLL"), text("dll"));
    EXPECT_FALSE(exists("c/VELMORA/SYSTEM"));
    const Bytes wmt = readFile("c/WINDOWS/WMT.INI");
    const std::string ini(wmt.begin(), wmt.end());
    EXPECT_TRUE(contains(ini, "AutoOpen=No \r\n"));
    EXPECT_TRUE(contains(ini, "BMP=C:\\PAINT.EXE "));
    EXPECT_TRUE(contains(ini, "ICO=" + field));
    const Bytes progman = readFile("c/WINDOWS/PROGMAN.INI");
    EXPECT_TRUE(
        contains(std::string(progman.begin(), progman.end()), "Group2=C:\\WINDOWS\\vlm30.grp"));
}

TEST_F(InstallLoopTest, MemoryShortageAtTheStartEndsTheProgram) {
    makeDisks({Disk{{"readme.z", readme()}}});
    EXPECT_EXIT(
        {
            failAllocationsAfter(0);
            runInstallation(config);
        },
        ::testing::ExitedWithCode(1), "");
}

// Every single allocation of an installation fails in turn (the later ones succeed): each
// run either completes or ends with the out-of-memory stop. No failed allocation may pass
// for a file that cannot be opened (a fatal "Unable to open file", the readme warning) or
// quietly drop the readme the user asked for; only the readme viewer carries on after its
// own shortage message.
TEST_F(InstallLoopTest, EveryFailedAllocationIsTheOutOfMemoryStop) {
    Disk disk{{"readme.z", readme()}};
    for (int k = 1; k <= needed(); ++k) disk["P" + std::to_string(k) + ".VLM"] = product(k);
    makeDisks({disk});
    enum Outcome {
        kCompleted = 0,
        kOutOfMemory = 1,
        kWindow = 4,
        kTooManyWaits = 5,
        kNoReadme = 6,
        kPastTheEnd = 7
    };
    auto shows = [](const MemoryHost& m, const char* text) {
        for (int r = 0; r < 25; ++r)
            if (m.rowText(r).find(text) != std::string::npos) return true;
        return false;
    };
    auto outcomeWith = [&](long n, std::string& seen) {
        // Each run installs onto a fresh hard disk.
        std::filesystem::remove_all(root_ + "/c");
        makeDirectory("c/VELMORA");
        makeDirectory("c/WINDOWS");
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return -1;
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            int phase = 0;
            bool shortage = false;
            auto leave = [&](int code, const std::string& why) {
                if (::write(pipeEnds[1], why.data(), why.size()) < 0) _exit(3);
                _exit(code);
            };
            machine.onExhausted = [&] {
                for (int r = 0; r < 25; ++r)
                    if (machine.rowText(r).find("Memory shortage") != std::string::npos)
                        shortage = true;
                if (shows(machine, "Fatal Error - Press Escape") ||
                    shows(machine, "Warning - Press any key"))
                    leave(kWindow, machine.rowText(21));
                if (phase == 0 && shows(machine, "any key to commence installation")) {
                    machine.pushKey(kAnyKey);
                    phase = 1;
                } else if (phase == 1 && shows(machine, "Installation complete.")) {
                    machine.pushKey('r');
                    phase = 2;
                } else if (phase == 2 && shows(machine, "INTRO.TXT")) {
                    machine.pushKey(kKeyWordEnter);
                    phase = 3;
                } else if (phase == 3 && (shows(machine, "Welcome.") || shortage)) {
                    machine.pushKey(kKeyWordEscape);
                    phase = 4;
                } else {
                    leave(phase == 3 ? kNoReadme : kTooManyWaits, machine.rowText(18));
                }
            };
            failAllocationsAfter(n, 1);
            runInstallation(config);
            leave(allocationFailuresPending() ? kPastTheEnd : kCompleted, "");
        }
        ::close(pipeEnds[1]);
        char buffer[256];
        ssize_t got = 0;
        while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) seen.append(buffer, got);
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    long n = 0;
    int stops = 0;
    for (; n < 2000; ++n) {
        std::string seen;
        const int outcome = outcomeWith(n, seen);
        if (outcome == kPastTheEnd) break;
        EXPECT_TRUE(outcome == kCompleted || outcome == kOutOfMemory)
            << "allocation " << n << ": outcome " << outcome << " [" << seen << "]";
        stops += outcome == kOutOfMemory;
    }
    EXPECT_LT(n, 2000);
    EXPECT_GT(stops, 0);
}

// ---- the local copy ----

// An archive large enough to need room: one incompressible member and one small one.
Bytes bigArchive() {
    return archiveOf(SEL_COMMON, 60, {{"BIG.DAT", noise(60000, 12)}, {"AFTER.TXT", text("after")}});
}

class LocalCopyTest : public InstallLoopTest {
  protected:
    // One needed archive (a selection with a single archive would do, but the table
    // decides): the big one first, the rest small.
    void makeProduct() {
        const int n = needed();
        Disk only{{"readme.z", readme()}, {"A.VLM", bigArchive()}};
        for (int k = 1; k < n; ++k) only["P" + std::to_string(k) + ".VLM"] = product(k);
        makeDisks({only});
        // Each wait in the middle of A.VLM's extraction sees where its copy is: the member
        // AFTER.TXT exists already and asks.
        writeFile("c/VELMORA/AFTER.TXT", text("old"));
    }
    // The copies lying around at the overwrite question.
    void noteCopiesAtTheQuestion() {
        machine.queueStep([this](MemoryHost& m) {
            copiesSeen = filesNamed("A.VLM");
            inUseSeen = loop->archive.localCopyInUse;
            m.pushKey('y');
        });
    }
    std::vector<std::string> filesNamed(const std::string& name) {
        std::vector<std::string> found;
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
            if (entry.path().filename() == name)
                found.push_back(std::filesystem::relative(entry.path(), root_).string());
        std::sort(found.begin(), found.end());
        return found;
    }
    void useTemp(const char* sizeLimit) {
        makeDirectory("t");
        ::setenv("VLMSETUP_DRIVE_T", host("t").c_str(), 1);
        if (sizeLimit) ::setenv("VLMSETUP_DRIVE_SIZE_T", sizeLimit, 1);
        ::setenv("TEMP", "T:\\", 1);
    }

    std::vector<std::string> copiesSeen;
    int inUseSeen = -1;
};

TEST_F(LocalCopyTest, CopyGoesToTempWhenThereIsRoom) {
    useTemp(nullptr);
    makeProduct();
    at(kAnyKey);
    noteCopiesAtTheQuestion();
    at(kKeyWordEscape);
    run();
    EXPECT_EQ(copiesSeen, (std::vector<std::string>{"d1/A.VLM", "t/A.VLM"}));
    EXPECT_EQ(inUseSeen, 1);
    EXPECT_EQ(filesNamed("A.VLM"), std::vector<std::string>{"d1/A.VLM"});
    EXPECT_EQ(readFile("c/VELMORA/BIG.DAT"), noise(60000, 12));
    EXPECT_EQ(readFile("c/VELMORA/AFTER.TXT"), text("after"));
}

TEST_F(LocalCopyTest, SmallTempDriveFallsBackToTheDestination) {
    useTemp("20000");
    makeProduct();
    at(kAnyKey);
    noteCopiesAtTheQuestion();
    at(kKeyWordEscape);
    run();
    EXPECT_EQ(copiesSeen, (std::vector<std::string>{"c/VELMORA/A.VLM", "d1/A.VLM"}));
    EXPECT_EQ(filesNamed("A.VLM"), std::vector<std::string>{"d1/A.VLM"});
    EXPECT_EQ(readFile("c/VELMORA/BIG.DAT"), noise(60000, 12));
}

TEST_F(LocalCopyTest, TmpIsTakenWhenTempIsUnset) {
    makeDirectory("t");
    ::setenv("VLMSETUP_DRIVE_T", host("t").c_str(), 1);
    ::setenv("TMP", "T:\\", 1);
    makeProduct();
    at(kAnyKey);
    noteCopiesAtTheQuestion();
    at(kKeyWordEscape);
    run();
    EXPECT_EQ(copiesSeen, (std::vector<std::string>{"d1/A.VLM", "t/A.VLM"}));
}

TEST_F(LocalCopyTest, NoRoomAnywhereReadsTheFloppy) {
    useTemp("20000");
    ::setenv("VLMSETUP_DRIVE_SIZE_C", "70000", 1); // room for the files, not for a copy too
    makeProduct();
    at(kAnyKey);
    noteCopiesAtTheQuestion();
    at(kKeyWordEscape);
    run();
    EXPECT_EQ(copiesSeen, std::vector<std::string>{"d1/A.VLM"});
    EXPECT_EQ(inUseSeen, 0);
    EXPECT_EQ(readFile("c/VELMORA/BIG.DAT"), noise(60000, 12));
}

// A TEMP directory that refuses new files takes no copy: the copy goes to the destination
// directory, and with no room there either the archive is read from the floppy, each time
// without a disk error question.
TEST_F(LocalCopyTest, TempThatRefusesNewFilesFallsBackWithoutAQuestion) {
    struct Case {
        const char* what;
        const char* sizeOfC;
        std::vector<std::string> copies;
        int inUse;
    } cases[] = {
        {"room in the destination", nullptr, {"c/VELMORA/A.VLM", "d1/A.VLM"}, 1},
        {"no room in the destination", "70000", {"d1/A.VLM"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshRun();
        copiesSeen.clear();
        inUseSeen = -1;
        std::filesystem::remove_all(root_ + "/d1");
        std::filesystem::remove_all(root_ + "/c/VELMORA");
        makeDirectory("c/VELMORA");
        if (c.sizeOfC)
            ::setenv("VLMSETUP_DRIVE_SIZE_C", c.sizeOfC, 1);
        else
            ::unsetenv("VLMSETUP_DRIVE_SIZE_C");
        useTemp(nullptr);
        makeProduct();
        if (!writeProtect(host("t"))) GTEST_SKIP() << "nothing here can refuse new files";
        const CountedCriticalErrors counted;
        at(kAnyKey);
        noteCopiesAtTheQuestion();
        at(kKeyWordEscape);
        run();
        undoWriteProtect(host("t"));
        EXPECT_EQ(CountedCriticalErrors::calls, 0);
        EXPECT_EQ(copiesSeen, c.copies);
        EXPECT_EQ(inUseSeen, c.inUse);
        EXPECT_EQ(filesNamed("A.VLM"), std::vector<std::string>{"d1/A.VLM"});
        EXPECT_EQ(readFile("c/VELMORA/BIG.DAT"), noise(60000, 12));
        EXPECT_EQ(readFile("c/VELMORA/AFTER.TXT"), text("after"));
        EXPECT_FALSE(machine.stepsLeft());
    }
}

TEST_F(LocalCopyTest, FullDestinationDuringExtractionFromTheCopyGoesBackToTheFloppy) {
    // The copy fits with a cluster to spare, but then BIG.DAT does not fit beside it.
    const std::size_t archive = bigArchive().size();
    ::setenv("VLMSETUP_DRIVE_SIZE_C", std::to_string(archive + 2048 + 30000).c_str(), 1);
    makeProduct();
    at(kAnyKey);
    noteCopiesAtTheQuestion();
    at(kKeyWordEscape);
    run();
    // Extraction went on from the floppy at BIG.DAT: the copy was gone at the question.
    EXPECT_EQ(copiesSeen, std::vector<std::string>{"d1/A.VLM"});
    EXPECT_EQ(inUseSeen, 0);
    EXPECT_EQ(readFile("c/VELMORA/BIG.DAT"), noise(60000, 12));
    EXPECT_EQ(readFile("c/VELMORA/AFTER.TXT"), text("after"));
    EXPECT_EQ(loop->archive.localCopyPath, nullptr);
    // BIG.DAT counts once: the readme file and its directory, BIG.DAT, AFTER.TXT, the
    // small archives' files and their directory.
    const int n = needed();
    const std::int32_t expected = 2048 + 2048 +
                                  static_cast<std::int32_t>(clusterAmount(60000, 2048)) + 2048 +
                                  (n - 1) * 2048 + (n > 1 ? 2048 : 0);
    EXPECT_EQ(loop->extraction.installedBytes, expected);
    EXPECT_EQ(loop->extraction.crcErrorSeen, 0);
}

// The disk's own directory as the place of the local copy (TEMP naming it, or no TEMP and
// the disk's directory to install into): the archive being read is never created over, so
// the copy goes to the next place or is not made. Every file is installed exactly, and the
// disk's archives stay as they were.
TEST_F(LocalCopyTest, TheArchiveBeingReadIsNeverCopiedOverItself) {
    struct Case {
        const char* what;
        const char* temp; // "disk": the disk's host directory; nullptr: unset
        const char* destination;
        const char* after; // where the member AFTER.TXT exists already
        std::vector<std::string> copies;
    } cases[] = {
        {"TEMP is the disk", "A:\\", "C:\\VELMORA", "c/VELMORA", {"c/VELMORA/A.VLM", "d1/A.VLM"}},
        {"TEMP is the disk's host directory",
         "disk",
         "C:\\VELMORA",
         "c/VELMORA",
         {"c/VELMORA/A.VLM", "d1/A.VLM"}},
        {"no TEMP, installing into the disk", nullptr, "A:\\", "d1", {"d1/A.VLM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshRun();
        copiesSeen.clear();
        inUseSeen = -1;
        std::filesystem::remove_all(root_ + "/d1");
        std::filesystem::remove_all(root_ + "/c/VELMORA");
        makeDirectory("c/VELMORA");
        ::unsetenv("TEMP");
        makeProduct();
        std::filesystem::remove(root_ + "/c/VELMORA/AFTER.TXT");
        writeFile(std::string(c.after) + "/AFTER.TXT", text("old"));
        std::map<std::string, Bytes> disk;
        for (const auto& entry : std::filesystem::directory_iterator(root_ + "/d1"))
            if (entry.path().filename() != "AFTER.TXT")
                disk[entry.path().filename()] = readFile("d1/" + entry.path().filename().string());
        if (c.temp)
            ::setenv("TEMP", std::string(c.temp) == "disk" ? host("d1").c_str() : c.temp, 1);
        std::strcpy(config.destinationPath, c.destination);
        at(kAnyKey);
        noteCopiesAtTheQuestion();
        at(kKeyWordEscape);
        run();
        EXPECT_EQ(copiesSeen, c.copies);
        EXPECT_EQ(loop->extraction.crcErrorSeen, 0);
        const std::string into = std::string(c.destination) == "A:\\" ? "d1/" : "c/VELMORA/";
        EXPECT_EQ(readFile(into + "BIG.DAT"), noise(60000, 12));
        EXPECT_EQ(readFile(into + "AFTER.TXT"), text("after"));
        for (int k = 1; k < needed(); ++k)
            EXPECT_EQ(readFile(into + productFile(k)),
                      repeated(100 + k, "file " + std::to_string(k) + " "));
        for (const auto& [name, bytes] : disk) EXPECT_EQ(readFile("d1/" + name), bytes) << name;
        EXPECT_EQ(filesNamed("A.VLM"), std::vector<std::string>{"d1/A.VLM"});
        EXPECT_FALSE(machine.stepsLeft());
    }
}

TEST_F(LocalCopyTest, EscapeDuringTheCopyDeletesIt) {
    makeProduct();
    // The Escape stays pending after the key that starts the installation.
    machine.queueStep([](MemoryHost& m) {
        m.pushKey(kAnyKey);
        m.pushKey(kKeyWordEscape);
    });
    answer('y'); // the exit question
    EXPECT_EXIT(runInstallation(config), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(filesNamed("A.VLM"), std::vector<std::string>{"d1/A.VLM"});
}

// A disk error answered Abort while the archive is read from its copy in TEMP: the copy
// goes, as at every abort.
TEST_F(LocalCopyTest, AbortAtADiskErrorDeletesTheCopyInTemp) {
    useTemp(nullptr);
    makeProduct();
    at(kAnyKey);
    // At the overwrite question inside A.VLM the hard disk goes away; the file's creation
    // then asks the disk error question, answered Abort.
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_EQ(filesNamed("A.VLM"), (std::vector<std::string>{"d1/A.VLM", "t/A.VLM"}));
        std::filesystem::rename(host("c"), root_ + "/gone");
        m.pushKey('y');
    });
    machine.queueStep([](MemoryHost& m) {
        if (m.rowText(1).find("Disk Error") == std::string::npos) std::_Exit(3);
        m.pushKey('a');
    });
    EXPECT_EXIT(
        {
            installCriticalErrorHandler();
            runInstallation(config);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(filesNamed("A.VLM"), std::vector<std::string>{"d1/A.VLM"});
}

// ---- the disk notice ----

TEST_F(InstallLoopTest, NoticeWrapping) {
    struct Case {
        const char* what;
        std::string text;
        bool wraps;
        std::string result;
    };
    const std::string a30(30, 'a'), b10(10, 'b'), x34(34, 'x'), w30(30, 'w');
    std::string seven, eight;
    for (int i = 0; i < 7; ++i) seven += (i ? " " : "") + w30;
    eight = seven + " " + w30;
    std::string sevenWrapped = seven;
    for (std::size_t at = 30; at < sevenWrapped.size(); at += 31) sevenWrapped[at] = '\n';
    const Case cases[] = {
        {"short", "Insert disk 2 next.", true, "Insert disk 2 next."},
        {"line feeds become spaces", "one\ntwo", true, "one two"},
        {"break at the last space before the 34th character", a30 + " " + b10, true,
         a30 + "\n" + b10},
        {"33 characters stay on one line", std::string(33, 'c'), true, std::string(33, 'c')},
        {"no space in the first 34 characters", x34 + " more", false, ""},
        {"seven lines", seven, true, sevenWrapped},
        {"eight lines", eight, false, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> buffer(c.text.begin(), c.text.end());
        buffer.push_back('\0');
        EXPECT_EQ(wrapNoticeText(buffer.data()), c.wraps) << c.what;
        if (c.wraps) {
            EXPECT_STREQ(buffer.data(), c.result.c_str()) << c.what;
        }
    }
}

TEST_F(InstallLoopTest, NoticeIsShownWhileItsDiskIsWorkedOn) {
    struct Case {
        const char* what;
        Bytes notice;
        std::string marker; // text of the notice as it would be shown
        bool shown;
    };
    Bytes of200 = repeated(199, "notice words ");
    of200.push_back('\n');
    Bytes noSpace = repeated(149, "N");
    noSpace.push_back('\n');
    Bytes sevenLines, eightLines;
    for (int i = 0; i < 8; ++i) {
        const Bytes word = repeated(20, "L");
        if (i < 7) sevenLines.insert(sevenLines.end(), word.begin(), word.end());
        if (i < 7) sevenLines.push_back(' ');
        eightLines.insert(eightLines.end(), word.begin(), word.end());
        eightLines.push_back(' ');
    }
    sevenLines.push_back('\n');
    eightLines.push_back('\n');
    const Case cases[] = {
        {"a short notice", text("Disk 1 of 3.\nKeep disk 2 at hand.\n"),
         "Disk 1 of 3. Keep disk 2 at hand.", true},
        {"exactly 200 bytes", of200, "notice words", false},
        {"150 bytes without a space", noSpace, "NNNNNNNNNN", false},
        {"seven lines", sevenLines, std::string(20, 'L'), true},
        {"eight lines", eightLines, std::string(20, 'L'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.notice.size(), c.shown ? 200u : 201u);
        freshRun();
        screens.clear();
        statuses.clear();
        std::filesystem::remove_all(root_ + "/d1");
        std::filesystem::remove_all(host("c/VELMORA"));
        makeDirectory("c/VELMORA");
        Disk only{{"readme.z", readme()}, {"OLD.VLM", text("old")}, {"setup.upd", c.notice}};
        for (int k = 1; k <= needed(); ++k) only["P" + std::to_string(k) + ".VLM"] = product(k);
        makeDisks({only});
        at(kAnyKey);        // commence
        at(kAnyKey);        // the old header warning: the disk is being worked on
        at(kKeyWordEscape); // completion: the disk is done
        run();
        ASSERT_EQ(screens.size(), 3u);
        EXPECT_EQ(contains(screens[1], c.marker), c.shown);
        EXPECT_FALSE(contains(screens[2], c.marker));
    }
}

} // namespace
} // namespace vlm::test
