// Extraction of archive members into files: paths, totals, times, the overwrite and
// version questions, directories, checksum failures with and without a local copy,
// damaged and unsafe headers, the full disk, progress and user input during expansion.
#include "support/install_fixture.h"

#include "archive/version_text.h"
#include "display/readme_registry.h"
#include "display/text.h"
#include "display/tree.h"
#include "options/format_kb.h"
#include "support/read_only.h"

#include <algorithm>
#include <memory>

namespace vlm::test {
namespace {

constexpr const char* kDestination = "C:\\VELMORA";

class ExtractTest : public InstallTest {
  protected:
    void SetUp() override {
        InstallTest::SetUp();
        makeDirectory("c/VELMORA");
        makeWindows();
        // A wait that no step answers gets a No, is counted, and after many ends the run.
        machine.onExhausted = [this] {
            if (++unexpectedWaits > 20) {
                std::fprintf(stderr, "too many unanswered waits\n");
                std::exit(2);
            }
            machine.pushKey('n');
        };
    }

    // Writes the archive to D: (a drive of its own, so C:'s space is the destination's)
    // and opens it for extraction.
    void useArchive(const Bytes& bytes, const std::string& name = "TEST.VLM") {
        makeDirectory("d");
        ::setenv("VLMSETUP_DRIVE_D", host("d").c_str(), 1);
        dos::initDrives();
        writeFile("d/" + name, bytes);
        openArchive("D:\\" + name);
    }

    // Calls extractMember until it reports the end of the archive (or a failed copy);
    // returns every result.
    // Without a display the archive is the readme archive, whose files go into readmes.
    std::vector<int> extractAll(const char* destination = kDestination,
                                InstallDisplay* display = nullptr) {
        std::vector<int> results;
        for (int i = 0; i < 100; ++i) {
            const int r = extraction->extractMember(destination, installed, status, display, *tree,
                                                    display ? nullptr : readmes.get());
            results.push_back(r);
            if (r != kMemberDone) break;
        }
        return results;
    }

    // A new run: a new extraction with its archive in hand, tree and readme registry.
    void freshRun() {
        InstallTest::freshRun();
        tree = std::make_unique<DirectoryTree>();
        readmes = std::make_unique<ReadmeRegistry>();
    }

    int unexpectedWaits = 0;
    std::unique_ptr<DirectoryTree> tree = std::make_unique<DirectoryTree>();
    std::unique_ptr<ReadmeRegistry> readmes = std::make_unique<ReadmeRegistry>();
};

using Results = std::vector<int>;

TEST_F(ExtractTest, InstallsEveryMemberWithItsTimeAndTheClusterTotal) {
    const Bytes tool = noise(4096, 5);
    const Bytes deep = repeated(30000, "deep text of the member ");
    useArchive(archiveOf(0, 1,
                         {{"ONE.TXT", text("x")},
                          {"BIN\\TOOL.EXE", tool},
                          {"EMPTY.DAT", {}},
                          {"BIN\\SUB\\DEEP.TXT", deep, kVersion300r5, kSomeTime + 3600}}));
    EXPECT_EQ(extractAll(), (Results{1, 1, 1, 1, 0}));

    EXPECT_EQ(readFile("c/VELMORA/ONE.TXT"), text("x"));
    EXPECT_EQ(readFile("c/VELMORA/BIN/TOOL.EXE"), tool);
    EXPECT_TRUE(exists("c/VELMORA/EMPTY.DAT"));
    EXPECT_TRUE(readFile("c/VELMORA/EMPTY.DAT").empty());
    EXPECT_EQ(readFile("c/VELMORA/BIN/SUB/DEEP.TXT"), deep);

    dos::DateTime when;
    ASSERT_EQ(dos::getFileTime("C:\\VELMORA\\BIN\\SUB\\DEEP.TXT", when), 0);
    const dos::DateTime wanted = memberDateTime(kSomeTime + 3600);
    EXPECT_EQ(
        std::vector<int>({when.year, when.month, when.day, when.hour, when.minute, when.second}),
        std::vector<int>(
            {wanted.year, wanted.month, wanted.day, wanted.hour, wanted.minute, wanted.second}));

    // 1 byte: one cluster; 4096 bytes: 6144; 0 bytes: nothing; two new directories.
    const std::int32_t total =
        2048 + 6144 + 0 + static_cast<std::int32_t>(clusterAmount(30000, 2048)) + 2 * 2048;
    EXPECT_EQ(extraction->installedBytes, total);
    char kb[kKbTextBytes];
    formatKb(static_cast<std::uint32_t>(total), kb);
    EXPECT_EQ(machine.rowText(15).substr(43, std::strlen(kb)), kb);
    EXPECT_EQ(unexpectedWaits, 0);
    EXPECT_EQ(extraction->crcErrorSeen, 0);
}

TEST_F(ExtractTest, ClusterAmounts) {
    struct Case {
        std::uint32_t size, cluster, amount;
    };
    for (const Case& c :
         {Case{1, 2048, 2048}, Case{4096, 2048, 6144}, Case{0, 2048, 0}, Case{2048, 2048, 4096},
          Case{5000, 512, 5120}, Case{4097, 4096, 8192}, Case{100, 8192, 8192}})
        EXPECT_EQ(clusterAmount(c.size, c.cluster), c.amount) << c.size << " " << c.cluster;
}

TEST_F(ExtractTest, DestinationEndingInABackslashGetsNoSecond) {
    useArchive(archiveOf(0, 1, {{"ROOT.TXT", text("root")}, {"SUB\\IN.TXT", text("in")}}));
    EXPECT_EQ(extractAll("C:\\"), (Results{1, 1, 0}));
    EXPECT_EQ(readFile("c/ROOT.TXT"), text("root"));
    EXPECT_EQ(readFile("c/SUB/IN.TXT"), text("in"));
}

TEST_F(ExtractTest, OverwriteYesCoversEveryLaterArchive) {
    writeFile("c/VELMORA/A.TXT", text("old a"));
    writeFile("c/VELMORA/B.TXT", text("old b"));
    writeFile("c/VELMORA/C.TXT", text("old c"));
    std::vector<std::string> seen;
    answerNoting('y', 17, seen);
    useArchive(archiveOf(0, 1, {{"A.TXT", text("new a")}, {"B.TXT", text("new b")}}));
    EXPECT_EQ(extractAll(), (Results{1, 1, 0}));
    closeArchive();
    useArchive(archiveOf(0, 2, {{"C.TXT", text("new c")}}), "SECOND.VLM");
    EXPECT_EQ(extractAll(), (Results{1, 0}));

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("File exists. Do you want to"), std::string::npos) << seen[0];
    EXPECT_EQ(extraction->overwriteAll, 1);
    EXPECT_EQ(readFile("c/VELMORA/A.TXT"), text("new a"));
    EXPECT_EQ(readFile("c/VELMORA/B.TXT"), text("new b"));
    EXPECT_EQ(readFile("c/VELMORA/C.TXT"), text("new c"));
    EXPECT_EQ(unexpectedWaits, 0);
}

TEST_F(ExtractTest, OverwriteNoPassesTheMemberOverAndAsksAgain) {
    writeFile("c/VELMORA/A.TXT", text("old a"));
    writeFile("c/VELMORA/C.TXT", text("old c"));
    answer('n');
    answer('n');
    useArchive(archiveOf(0, 1,
                         {{"A.TXT", noise(9000, 1)},
                          {"B.TXT", text("new b")},
                          {"C.TXT", text("new c")},
                          {"D.TXT", text("new d")}}));
    EXPECT_EQ(extractAll(), (Results{1, 1, 1, 1, 0}));
    EXPECT_FALSE(machine.stepsLeft());
    EXPECT_EQ(extraction->overwriteAll, 0);
    EXPECT_EQ(readFile("c/VELMORA/A.TXT"), text("old a"));
    EXPECT_EQ(readFile("c/VELMORA/B.TXT"), text("new b"));
    EXPECT_EQ(readFile("c/VELMORA/C.TXT"), text("old c"));
    EXPECT_EQ(readFile("c/VELMORA/D.TXT"), text("new d"));
    // Only what was written counts.
    EXPECT_EQ(extraction->installedBytes, 2 * 2048);
    EXPECT_EQ(unexpectedWaits, 0);
}

TEST_F(ExtractTest, OverwriteNoOnTheLastRecordWithoutAnEndRecordEndsTheArchive) {
    writeFile("c/VELMORA/LAST.TXT", text("old"));
    answer('n');
    useArchive(archiveOf(0, 1, {{"FIRST.TXT", text("first")}, {"LAST.TXT", text("new")}},
                         /*endRecord=*/false));
    EXPECT_EQ(extractAll(), (Results{1, 1, 0}));
    EXPECT_EQ(readFile("c/VELMORA/LAST.TXT"), text("old"));
    EXPECT_EQ(unexpectedWaits, 0);
}

TEST_F(ExtractTest, VersionWarningNamesTheNewVersionFirst) {
    std::vector<std::string> seen;
    answerNoting(' ', 21, seen);
    useArchive(archiveOf(0, 1,
                         {{"A.TXT", text("a"), 23300}, // the first member never warns
                          {"B.TXT", text("b"), 23300},
                          {"C.TXT", text("c"), 23301}}));
    extraction->lastMemberVersion = 0;
    EXPECT_EQ(extractAll(), (Results{1, 1, 1, 0}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("Found files from differing versions: Had 3.01r5 and 3.00r5"),
              std::string::npos)
        << seen[0];
    EXPECT_EQ(extraction->lastMemberVersion, 23301u);
    EXPECT_EQ(unexpectedWaits, 0);
}

// What an extraction keeps for its run starts afresh with a new one: the overwrite answer,
// the version compared, the totals and the flags.
TEST_F(ExtractTest, ANewExtractionStartsFromNothing) {
    writeFile("c/VELMORA/A.TXT", text("old a"));
    std::vector<std::string> seen;
    answerNoting('y', 17, seen);
    useArchive(archiveOf(0, 1, {{"A.TXT", text("new a"), 23300}, {"B\\B.TXT", text("b"), 23301}}));
    std::vector<std::string> warned;
    answerNoting(' ', 21, warned); // the version warning
    EXPECT_EQ(extractAll(), (Results{1, 1, 0}));
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(extraction->overwriteAll, 1);
    EXPECT_EQ(extraction->lastMemberVersion, 23301u);
    EXPECT_GT(extraction->installedBytes, 0);

    closeArchive();
    freshRun();
    EXPECT_EQ(extraction->overwriteAll, 0);
    EXPECT_EQ(extraction->lastMemberVersion, 0u);
    EXPECT_EQ(extraction->installedBytes, 0);
    EXPECT_EQ(extraction->crcErrorSeen, 0);
    EXPECT_EQ(extraction->filesNotInstalled, 0);
    // The same members again: the overwrite question comes again (once: its Yes covers
    // B.TXT too), and the version warning.
    answerNoting('y', 17, seen);
    answerNoting(' ', 21, warned);
    useArchive(archiveOf(0, 1, {{"A.TXT", text("new a"), 23300}, {"B\\B.TXT", text("b"), 23301}}));
    EXPECT_EQ(extractAll(), (Results{1, 1, 0}));
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(warned.size(), 2u);
    EXPECT_EQ(extraction->installedBytes, 2 * 2048);
    EXPECT_FALSE(machine.stepsLeft());
    EXPECT_EQ(unexpectedWaits, 0);
}

TEST_F(ExtractTest, VersionComparisonRunsAcrossArchivesOnAllThirtyTwoBits) {
    std::vector<std::string> seen;
    answerNoting(' ', 21, seen);
    extraction->lastMemberVersion = 23300;
    // The high bits differ: the texts are equal, the warning comes all the same.
    useArchive(archiveOf(0, 1, {{"A.TXT", text("a"), 0x00015B04}}));
    EXPECT_EQ(extractAll(), (Results{1, 0}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("Had 3.00r5 and 3.00r5"), std::string::npos) << seen[0];
    char t[kVersionTextSize];
    formatVersionText(23301, t);
    EXPECT_STREQ(t, "3.01r5");
}

TEST_F(ExtractTest, MissingDirectoriesAreMadeAndCountOneClusterEach) {
    useArchive(archiveOf(0, 1, {{"ONE\\TWO\\F.TXT", text("f")}, {"ONE\\G.TXT", text("g")}}));
    EXPECT_EQ(extractAll(), (Results{1, 1, 0}));
    EXPECT_EQ(readFile("c/VELMORA/ONE/TWO/F.TXT"), text("f"));
    EXPECT_EQ(readFile("c/VELMORA/ONE/G.TXT"), text("g"));
    EXPECT_EQ(extraction->installedBytes, 2 * 2048 + 2048 + 2048);
}

TEST_F(ExtractTest, ZeroFinalSumIsFollowedByAPadByte) {
    const Bytes whole = noiseWithStreamSize(BLOCK_SIZE);
    ASSERT_FALSE(whole.empty());
    useArchive(archiveOf(0, 1, {{"BLOCK.DAT", whole}, {"AFTER.TXT", text("after")}}));
    EXPECT_EQ(extractAll(), (Results{1, 1, 0}));
    EXPECT_EQ(readFile("c/VELMORA/BLOCK.DAT"), whole);
    EXPECT_EQ(readFile("c/VELMORA/AFTER.TXT"), text("after"));
    EXPECT_EQ(extraction->crcErrorSeen, 0);
}

// ---- damaged and unsafe headers ----

struct Damage {
    const char* what;
    std::size_t offset; // from the start of the archive file
    int value;          // -1: cut the archive there
};

TEST_F(ExtractTest, DamagedHeadersAskWhetherToExit) {
    // First record at 10: fixed part 10..25, name length 26..27, name "A.TXT\0" 28..33,
    // header sum 34..37.
    for (const Damage& d :
         {Damage{"name byte", 29, 'X'}, Damage{"header sum", 35, 0x55},
          Damage{"size low byte", 10, 0x07}, Damage{"time low byte", 22, 0x01},
          Damage{"negative name length", 27, 0x80}, Damage{"archive ends in the name", 30, -1},
          Damage{"archive ends in the sum", 36, -1}}) {
        SCOPED_TRACE(d.what);
        freshRun();
        Bytes bytes = archiveOf(0, 1, {{"A.TXT", text("a")}, {"B.TXT", text("b")}});
        if (d.value < 0)
            bytes.resize(d.offset);
        else
            bytes[d.offset] = static_cast<unsigned char>(d.value);
        std::vector<std::string> seen;
        answerNoting('n', 17, seen);
        useArchive(bytes);
        EXPECT_EQ(extractAll(), (Results{0}));
        closeArchive();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(seen[0].find("CRC Error in file header"), std::string::npos) << seen[0];
        EXPECT_EQ(extraction->crcErrorSeen, 1);
        EXPECT_TRUE(filesUnder("c").empty());
    }
    EXPECT_EQ(unexpectedWaits, 0);
}

TEST_F(ExtractTest, UnsafeNamesAreRefusedAsDamagedAndWriteNothing) {
    makeDirectory("c/VELMORA/SUB");
    for (const char* name :
         {"..\\EVIL.TXT", "\\ABS.TXT", "C:EVIL.TXT", "SUB\\..\\..\\EVIL.TXT", "SUB\\\\EVIL.TXT",
          "SUB\\", ".\\..\\EVIL.TXT", "A/../../EVIL.TXT", "*.TXT", "EV?L.TXT", "TAB\tNAME.TXT",
          "CON", "SUB\\NUL.TXT", "LPT1\\X.TXT", "A<B.TXT", "A.B.C", "TWO WORDS.TXT", "A|B"}) {
        SCOPED_TRACE(name);
        freshRun();
        std::vector<std::string> seen;
        answerNotingScreen('n', seen);
        useArchive(archiveOf(0, 1, {{name, text("evil")}, {"GOOD.TXT", text("good")}}));
        EXPECT_EQ(extractAll(), (Results{0}));
        closeArchive();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(seen[0].find("CRC Error in file header"), std::string::npos);
        // The refused member is named in the status window, control bytes as '?'.
        std::string shown = name;
        std::replace(shown.begin(), shown.end(), '\t', '?');
        EXPECT_NE(seen[0].find(shown), std::string::npos) << seen[0];
        EXPECT_EQ(extraction->crcErrorSeen, 1);
        EXPECT_TRUE(filesUnder("c").empty());
        EXPECT_EQ(filesUnder("d"), std::vector<std::string>{"TEST.VLM"});
        EXPECT_FALSE(std::filesystem::exists(root_ + "/EVIL.TXT"));
    }
    EXPECT_EQ(unexpectedWaits, 0);
}

TEST_F(ExtractTest, YesToTheHeaderQuestionAbortsTheInstallation) {
    Bytes bytes = archiveOf(0, 1, {{"A.TXT", text("a")}});
    bytes[35] ^= 0xFF;
    useArchive(bytes);
    answer('y');
    EXPECT_EXIT(
        extraction->extractMember(kDestination, installed, status, nullptr, *tree, readmes.get()),
        ::testing::ExitedWithCode(1), "");
}

// ---- names and files on the destination as DOS has them ----

// Member names are read as DOS reads them: bytes from 0x80 up are spelled in UTF-8 on the
// host, a long name part is cut to 8 characters and a long extension to 3. What is written
// is found again by the size check, so no false full-disk error follows.
TEST_F(ExtractTest, MemberNamesAreWrittenAsDosWritesThemAndFoundAgain) {
    struct Case {
        const char* member;
        const char* host;
    } cases[] = {
        {"DOC\\ESPA\xa5OL\\L\x90"
         "AME.TXT",
         "c/VELMORA/DOC/ESPA\xc3\x91OL/L\xc3\x89"
         "AME.TXT"},
        {"\x8e\x99\x9a.DAT", "c/VELMORA/\xc3\x84\xc3\x96\xc3\x9c.DAT"},
        {"INCLUDE\\LONGNAME1.TXT", "c/VELMORA/INCLUDE/LONGNAME.TXT"},
        {"LIB\\MATHS.LIBRARY", "c/VELMORA/LIB/MATHS.LIB"},
        {"DOTTED.\\X.TXT", "c/VELMORA/DOTTED/X.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        freshRun();
        const Bytes data = repeated(5000, c.member);
        useArchive(archiveOf(0, 1, {{c.member, data}}));
        EXPECT_EQ(extractAll(), (Results{1, 0}));
        closeArchive();
        ASSERT_TRUE(std::filesystem::exists(root_ + "/" + c.host));
        EXPECT_EQ(readHostFile(root_ + "/" + c.host), std::string(data.begin(), data.end()));
    }
    EXPECT_EQ(unexpectedWaits, 0);
}

// A link planted in the destination, leading inside the drive or out of it, or a directory
// where a member's file goes: a warning says what is in the way (naming the part of the
// path that is a link), nothing is written there, only that member is passed over, and
// the end of the run is told that files were not installed. No overwrite question comes
// first: there is no file to overwrite.
TEST_F(ExtractTest, ALinkOrADirectoryInTheWayIsNamedAndOnlyItsMemberPassedOver) {
    makeDirectory("c/inner_target");
    makeDirectory("outside");
    makeDirectory("c/VELMORA/BIN/VCC.EXE");
    std::filesystem::create_directory_symlink("../inner_target", root_ + "/c/VELMORA/INNER");
    std::filesystem::create_directory_symlink(root_ + "/outside", root_ + "/c/VELMORA/OUT");
    std::filesystem::create_directory_symlink("VELMORA", root_ + "/c/LINKED");
    writeFile("c/inner_target/FILE.TXT", text("target"));
    std::filesystem::create_symlink("../inner_target/FILE.TXT", root_ + "/c/VELMORA/LEAF.TXT");
    struct Case {
        const char* destination;
        const char* member;
        const char* warning;
    } cases[] = {
        {kDestination, "INNER\\X.TXT", "Can't install into C:\\VELMORA\\INNER : it is a link"},
        {kDestination, "OUT\\X.TXT", "Can't install into C:\\VELMORA\\OUT : it is a link"},
        {kDestination, "INNER\\NEW\\X.TXT", "Can't install into C:\\VELMORA\\INNER : it is a link"},
        {kDestination, "LEAF.TXT", "Can't replace C:\\VELMORA\\LEAF.TXT : it is a link"},
        {kDestination, "BIN\\VCC.EXE",
         "Can't replace C:\\VELMORA\\BIN\\VCC.EXE : it is a directory or device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        freshRun();
        std::vector<std::string> seen;
        answerNotingScreen(kKeyWordEnter, seen);
        useArchive(archiveOf(0, 1, {{c.member, text("x")}, {"GOOD.TXT", text("good")}}));
        EXPECT_EQ(extractAll(c.destination), (Results{1, 1, 0}));
        closeArchive();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(seen[0].find("Warning - Press any key to continue"), std::string::npos);
        EXPECT_NE(seen[0].find(c.warning), std::string::npos) << seen[0];
        // The status window names the member passed over.
        const char* name = std::strrchr(c.member, '\\');
        EXPECT_NE(seen[0].find(name ? name + 1 : c.member), std::string::npos) << seen[0];
        EXPECT_EQ(extraction->filesNotInstalled, 1);
        EXPECT_EQ(extraction->crcErrorSeen, 0);
        EXPECT_EQ(filesUnder("c/inner_target"), std::vector<std::string>{"FILE.TXT"});
        EXPECT_EQ(readFile("c/inner_target/FILE.TXT"), text("target"));
        EXPECT_TRUE(filesUnder("outside").empty());
        EXPECT_TRUE(std::filesystem::is_directory(host("c/VELMORA/BIN/VCC.EXE")));
        EXPECT_TRUE(std::filesystem::is_symlink(root_ + "/c/VELMORA/LEAF.TXT"));
        EXPECT_EQ(readFile("c/VELMORA/GOOD.TXT"), text("good"));
        std::filesystem::remove(host("c/VELMORA/GOOD.TXT"));
    }

    // A destination that is itself a link: every member is passed over with the warning.
    freshRun();
    std::vector<std::string> seen;
    answerNoting(kKeyWordEnter, 21, seen);
    answerNoting(kKeyWordEnter, 21, seen);
    useArchive(archiveOf(0, 1, {{"X.TXT", text("x")}, {"Y.TXT", text("y")}}), "LINKED.VLM");
    EXPECT_EQ(extractAll("C:\\LINKED"), (Results{1, 1, 0}));
    ASSERT_EQ(seen.size(), 2u);
    for (const std::string& row : seen)
        EXPECT_NE(row.find("Can't install into C:\\LINKED : it is a link"), std::string::npos)
            << row;
    EXPECT_FALSE(exists("c/VELMORA/X.TXT"));
    EXPECT_FALSE(exists("c/VELMORA/Y.TXT"));
    EXPECT_EQ(extraction->filesNotInstalled, 1);
    EXPECT_EQ(unexpectedWaits, 0);
}

// A hard link planted in the directory to install into: replacing the file makes a new
// one, and the other name keeps its bytes and date.
TEST_F(ExtractTest, ReplacingAFileNeverWritesThroughAHardLink) {
    writeFile("outside.txt", text("outside bytes"));
    const auto before = std::filesystem::last_write_time(root_ + "/outside.txt");
    std::filesystem::create_hard_link(root_ + "/outside.txt", root_ + "/c/VELMORA/X.TXT");
    answer('y'); // overwrite
    useArchive(archiveOf(0, 1, {{"X.TXT", text("member")}}));
    EXPECT_EQ(extractAll(), (Results{1, 0}));
    closeArchive();
    EXPECT_EQ(readFile("c/VELMORA/X.TXT"), text("member"));
    EXPECT_EQ(readHostFile(root_ + "/outside.txt"), "outside bytes");
    EXPECT_EQ(std::filesystem::last_write_time(root_ + "/outside.txt"), before);
    EXPECT_EQ(unexpectedWaits, 0);
}

// An installed file that the user let be overwritten but that cannot be replaced (read-only,
// or the archive being read): a warning names it, it stays as it was, and the next member
// is installed. Making directories would not help, so no "Can't create directory" follows.
TEST_F(ExtractTest, AFileThatCannotBeReplacedIsNamedAndPassedOver) {
    struct Case {
        const char* what;
        const char* destination;
        const char* member;
        const char* hostFile;
        bool readOnly;
    } cases[] = {
        {"read-only file", kDestination, "X.TXT", "c/VELMORA/X.TXT", true},
        {"the archive being read", "D:\\", "TEST.VLM", "d/TEST.VLM", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshRun();
        extraction->overwriteAll = 1;
        const Bytes archive =
            archiveOf(0, 1, {{c.member, text("member bytes")}, {"NEXT.TXT", text("next")}});
        if (c.readOnly) writeFile(c.hostFile, text("kept"));
        useArchive(archive);
        const Bytes before = readFile(c.hostFile);
        if (c.readOnly && !writeProtect(host(c.hostFile)))
            GTEST_SKIP() << "this file system cannot write-protect a file for root";
        std::vector<std::string> seen;
        answerNoting(kKeyWordEnter, 21, seen);
        EXPECT_EQ(extractAll(c.destination), (Results{1, 1, 0}));
        closeArchive();
        if (c.readOnly) undoWriteProtect(host(c.hostFile));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(seen[0].find(std::string("Can't replace ") + c.destination), std::string::npos)
            << seen[0];
        EXPECT_EQ(extraction->filesNotInstalled, 1);
        EXPECT_EQ(readFile(c.hostFile), before);
        const std::string next =
            std::string(c.hostFile).substr(0, 2) + (c.readOnly ? "VELMORA/NEXT.TXT" : "NEXT.TXT");
        EXPECT_EQ(readFile(next), text("next"));
    }
    EXPECT_EQ(unexpectedWaits, 0);
}

// ---- data checksums ----

// An archive whose first member's data has one byte changed in its first block.
Bytes archiveWithBadData() {
    Bytes bytes = archiveOf(0, 1, {{"BIG.DAT", noise(20000, 3)}, {"NEXT.TXT", text("next")}});
    bytes[10 + 18 + 8 + 4 + 100] ^= 0x5A;
    return bytes;
}

TEST_F(ExtractTest, DataChecksumFailureFromTheFloppyAsksAndDeletesTheFile) {
    std::vector<std::string> seen;
    answerNoting('n', 17, seen);
    useArchive(archiveWithBadData());
    EXPECT_EQ(extractAll(), (Results{0}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("CRC Error processing file"), std::string::npos) << seen[0];
    EXPECT_FALSE(exists("c/VELMORA/BIG.DAT"));
    EXPECT_FALSE(exists("c/VELMORA/NEXT.TXT"));
    EXPECT_EQ(extraction->installedBytes, 0);
    EXPECT_EQ(extraction->crcErrorSeen, 1);
    EXPECT_EQ(decoder.blockSumFailed, 0);
    EXPECT_EQ(unexpectedWaits, 0);
}

TEST_F(ExtractTest, DataChecksumFailureFromALocalCopyAsksNothing) {
    useArchive(archiveWithBadData());
    archive->localCopyInUse = 1;
    EXPECT_EQ(extractAll(), (Results{2}));
    EXPECT_EQ(extraction->memberHeaderPos, static_cast<std::uint32_t>(kArchiveHeaderBytes));
    EXPECT_FALSE(exists("c/VELMORA/BIG.DAT"));
    EXPECT_EQ(extraction->installedBytes, 0);
    EXPECT_EQ(extraction->crcErrorSeen, 0);
    EXPECT_EQ(decoder.blockSumFailed, 0);
    EXPECT_EQ(machine.waits(), 0);
}

// The damaged file is closed and deleted before the abort ending, as after a No.
TEST_F(ExtractTest, YesToTheDataQuestionDeletesTheFileAndAbortsTheInstallation) {
    useArchive(archiveWithBadData());
    answer('y');
    EXPECT_EXIT(
        extraction->extractMember(kDestination, installed, status, nullptr, *tree, readmes.get()),
        ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(exists("c/VELMORA/BIG.DAT"));
}

TEST_F(ExtractTest, ReportChecksumFailureForms) {
    decoder.blockSumFailed = 0;
    EXPECT_EQ(extraction->reportChecksumFailure(1), 0);
    EXPECT_EQ(extraction->reportChecksumFailure(0), 0);
    EXPECT_EQ(decoder.blockSumFailed, 1);
    archive->localCopyInUse = 1;
    EXPECT_EQ(extraction->reportChecksumFailure(1), 2);
    EXPECT_EQ(decoder.blockSumFailed, 0);
    archive->localCopyInUse = 0;
    decoder.blockSumFailed = 1;
    answer('n');
    EXPECT_EQ(extraction->reportChecksumFailure(1), 1);
    EXPECT_EQ(decoder.blockSumFailed, 0);
    EXPECT_EQ(extraction->crcErrorSeen, 1);
}

// A member's data is read within its record only: a record whose length ends before its
// data does (the final sum, here) is a damaged member, asked about as one, and the data of
// the next record is never read as its own. A record longer than its data changes
// nothing: the next record is read where the data ended.
TEST_F(ExtractTest, AMembersDataIsReadWithinItsRecord) {
    const Bytes base = archiveOf(0, 1, {{"A.TXT", repeated(3000, "abc ")}, {"B.TXT", text("b")}});
    MemberHeader first;
    decodeMemberHeader(base.data() + kArchiveHeaderBytes, first);
    const auto withRecordLength = [&](std::uint32_t length) {
        Bytes bytes = base;
        for (int i = 0; i < 4; ++i)
            bytes[kArchiveHeaderBytes + MemberHeader::kRecordLengthAt + i] =
                static_cast<unsigned char>(length >> (8 * i));
        return bytes;
    };
    std::vector<std::string> seen;
    answerNoting('n', 17, seen);
    useArchive(withRecordLength(first.recordLength - 2));
    EXPECT_EQ(extractAll(), (Results{0}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("CRC Error processing file"), std::string::npos) << seen[0];
    EXPECT_TRUE(filesUnder("c").empty());
    EXPECT_EQ(extraction->crcErrorSeen, 1);

    closeArchive();
    freshRun();
    useArchive(withRecordLength(first.recordLength + 40));
    EXPECT_EQ(extractAll(), (Results{1, 1, 0}));
    EXPECT_EQ(readFile("c/VELMORA/A.TXT"), repeated(3000, "abc "));
    EXPECT_EQ(readFile("c/VELMORA/B.TXT"), text("b"));
    EXPECT_EQ(unexpectedWaits, 0);
}

TEST_F(ExtractTest, ASizeFieldFarBeyondTheDataLeavesNoFile) {
    // The low byte of the size stays, so the header sum still matches.
    Bytes bytes = archiveOf(0, 1, {{"SMALL.TXT", repeated(100, "abc")}, {"NEXT.TXT", text("n")}});
    bytes[12] = 0xF0; // size 0x00F00064
    answer('n');
    useArchive(bytes);
    EXPECT_EQ(extractAll(), (Results{0}));
    EXPECT_FALSE(exists("c/VELMORA/SMALL.TXT"));
    EXPECT_TRUE(filesUnder("c").empty());
    EXPECT_EQ(extraction->installedBytes, 0);
    EXPECT_EQ(extraction->crcErrorSeen, 1);

    // From a local copy the same member goes back to the floppy, also without a file.
    closeArchive();
    freshRun();
    useArchive(bytes);
    archive->localCopyInUse = 1;
    EXPECT_EQ(extractAll(), (Results{2}));
    EXPECT_TRUE(filesUnder("c").empty());
    EXPECT_EQ(extraction->installedBytes, 0);
}

TEST_F(ExtractTest, ArchiveEndingEarlyEndsTheListOnTheFloppyAndFailsTheCopy) {
    Bytes bytes = archiveOf(0, 1, {{"A.TXT", text("a")}}, /*endRecord=*/false);
    const std::size_t complete = bytes.size();
    bytes.resize(complete + 12, 0); // fewer than 16 bytes after the last record
    useArchive(bytes);
    EXPECT_EQ(extractAll(), (Results{1, 0}));
    EXPECT_EQ(machine.waits(), 0);

    // A local copy holds no archive header: its length is the floppy's less 10, and a
    // copy cut short inside a header has failed.
    closeArchive();
    freshRun();
    std::filesystem::remove(host("c/VELMORA/A.TXT"));
    Bytes copy(bytes.begin() + kArchiveHeaderBytes, bytes.begin() + complete + 6);
    writeFile("d/COPY.VLM", copy);
    archive->currentArchive = dos::openFile("D:\\COPY.VLM", "rb");
    ASSERT_NE(archive->currentArchive, nullptr);
    archive->currentArchiveSize = static_cast<std::uint32_t>(bytes.size() + 20);
    archive->localCopyInUse = 1;
    EXPECT_EQ(extractAll(), (Results{1, 2}));
    EXPECT_EQ(extraction->memberHeaderPos, complete - kArchiveHeaderBytes);
}

// ---- the full disk ----

TEST_F(ExtractTest, FullDestinationWithALocalCopyDeletesThePartAndReportsTheCopy) {
    ::setenv("VLMSETUP_DRIVE_SIZE_C", "40000", 1);
    dos::initDrives();
    useArchive(archiveOf(0, 1, {{"SMALL.TXT", text("small")}, {"BIG.DAT", noise(60000, 8)}}));
    archive->localCopyInUse = 1;
    EXPECT_EQ(extractAll(), (Results{1, 2}));
    EXPECT_FALSE(exists("c/VELMORA/BIG.DAT"));
    EXPECT_EQ(readFile("c/VELMORA/SMALL.TXT"), text("small"));
    EXPECT_EQ(extraction->installedBytes, 2048);
}

TEST_F(ExtractTest, FullDestinationFromTheFloppyIsFatal) {
    ::setenv("VLMSETUP_DRIVE_SIZE_C", "40000", 1);
    dos::initDrives();
    useArchive(archiveOf(0, 1, {{"BIG.DAT", noise(60000, 8)}}));
    // The fatal-error window waits for Escape; without the text the run ends otherwise.
    machine.queueStep([](MemoryHost& m) {
        if (m.rowText(21).find("Error writing file (Full disk?) - C:\\VELMORA\\BIG.DAT") ==
            std::string::npos)
            std::exit(3);
        m.pushKey(kKeyWordEscape);
    });
    EXPECT_EXIT(
        extraction->extractMember(kDestination, installed, status, nullptr, *tree, readmes.get()),
        ::testing::ExitedWithCode(1), "");
}

// ---- a member is under its name only when it is whole ----

// While a member is expanded, its place holds nothing new: a new member's name is not
// there yet, and a file being replaced keeps its old bytes until the complete member
// takes its place.
TEST_F(ExtractTest, WhileAMemberIsExpandedItsPlaceHoldsTheOldFileOrNothing) {
    const Bytes data = noise(50000, 6);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replacing a file" : "a new file");
        freshRun();
        extraction->overwriteAll = 1;
        if (existing) writeFile("c/VELMORA/LONG.DAT", text("old bytes"));
        useArchive(archiveOf(0, 1, {{"LONG.DAT", data}}));
        machine.pushKey(kKeyWordEscape); // the exit question comes during the expansion
        std::vector<std::string> during;
        Bytes oldDuring;
        machine.queueStep([&](MemoryHost& m) {
            during = filesUnder("c/VELMORA");
            if (existing) oldDuring = readFile("c/VELMORA/LONG.DAT");
            m.pushKey('n');
        });
        EXPECT_EQ(extractAll(), (Results{1, 0}));
        closeArchive();
        if (existing) {
            EXPECT_EQ(during, (std::vector<std::string>{"LONG.DAT", "LONG~.$$$"}));
            EXPECT_EQ(oldDuring, text("old bytes"));
        } else {
            EXPECT_EQ(during, std::vector<std::string>{"LONG~.$$$"});
        }
        EXPECT_EQ(filesUnder("c/VELMORA"), std::vector<std::string>{"LONG.DAT"});
        EXPECT_EQ(readFile("c/VELMORA/LONG.DAT"), data);
        std::filesystem::remove(host("c/VELMORA/LONG.DAT"));
    }
    EXPECT_EQ(unexpectedWaits, 0);
}

// Every way a run ends in the middle of a member (Yes to the exit question, the fatal
// error of a full disk, either answer that ends the run at the data checksum question)
// leaves neither the member cut short under its name nor its temporary file; a file that
// the member was to replace stays whole.
TEST_F(ExtractTest, EveryEndInTheMiddleOfAMemberLeavesNoPartOfIt) {
    struct Case {
        const char* what;
        Bytes archive;
        long capacity;                   // of C:, 0 for none
        bool escapeWaits;                // an Escape waits when the expansion begins
        std::vector<std::uint16_t> keys; // one for each wait
    } cases[] = {
        {"Escape and Yes during the expansion",
         archiveOf(0, 1, {{"BIG.DAT", noise(60000, 8)}}),
         0,
         true,
         {'y'}},
        {"full disk",
         archiveOf(0, 1, {{"BIG.DAT", noise(60000, 8)}}),
         40000,
         false,
         {kKeyWordEscape}},
        {"Yes at the checksum question", archiveWithBadData(), 0, false, {'y'}},
        {"Escape and Yes at the checksum question",
         archiveWithBadData(),
         0,
         false,
         {kKeyWordEscape, 'y'}},
    };
    for (const Case& c : cases) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (existing ? ", replacing a file" : ""));
            freshRun();
            extraction->overwriteAll = 1;
            if (c.capacity)
                ::setenv("VLMSETUP_DRIVE_SIZE_C", std::to_string(c.capacity).c_str(), 1);
            else
                ::unsetenv("VLMSETUP_DRIVE_SIZE_C");
            if (existing) writeFile("c/VELMORA/BIG.DAT", text("old bytes"));
            useArchive(c.archive);
            EXPECT_EXIT(
                {
                    if (c.escapeWaits) machine.pushKey(kKeyWordEscape);
                    for (std::uint16_t key : c.keys) answer(key);
                    extraction->extractMember(kDestination, installed, status, nullptr, *tree,
                                              readmes.get());
                },
                ::testing::ExitedWithCode(1), "");
            closeArchive();
            if (existing) {
                EXPECT_EQ(filesUnder("c/VELMORA"), std::vector<std::string>{"BIG.DAT"});
                EXPECT_EQ(readFile("c/VELMORA/BIG.DAT"), text("old bytes"));
                std::filesystem::remove(host("c/VELMORA/BIG.DAT"));
            } else {
                EXPECT_TRUE(filesUnder("c/VELMORA").empty());
            }
        }
    }
}

// A temporary file left by a run that was stopped outright (SIGKILL, a power loss) gives
// way to the member's own; a name that cannot be had (a directory has it) is passed for
// the next one.
TEST_F(ExtractTest, ATemporaryNameLeftBehindGivesWayOrIsPassedFor) {
    writeFile("c/VELMORA/LONG~.$$$", text("left by a killed run"));
    makeDirectory("c/VELMORA/BIN/VCC~.$$$");
    useArchive(archiveOf(0, 1, {{"LONG.DAT", noise(9000, 2)}, {"BIN\\VCC.EXE", text("vcc")}}));
    EXPECT_EQ(extractAll(), (Results{1, 1, 0}));
    EXPECT_EQ(filesUnder("c/VELMORA"), (std::vector<std::string>{"BIN/VCC.EXE", "LONG.DAT"}));
    EXPECT_EQ(readFile("c/VELMORA/LONG.DAT"), noise(9000, 2));
    EXPECT_EQ(readFile("c/VELMORA/BIN/VCC.EXE"), text("vcc"));
    EXPECT_TRUE(std::filesystem::is_directory(host("c/VELMORA/BIN/VCC~.$$$")));
}

TEST_F(ExtractTest, TemporaryNamesStandBesideTheMember) {
    struct Case {
        const char* member;
        int attempt;
        const char* temporary; // nullptr: no such attempt
    } cases[] = {
        {"C:\\VELMORA\\BIN\\VCC.EXE", 0, "C:\\VELMORA\\BIN\\VCC~.$$$"},
        {"C:\\VELMORA\\BIN\\VCC.EXE", 1, "C:\\VELMORA\\BIN\\VCC~1.$$$"},
        {"C:\\VELMORA\\LONGNAME.TXT", 0, "C:\\VELMORA\\LONGNAM~.$$$"},
        {"C:\\VELMORA\\LONGNAME.TXT", 9, "C:\\VELMORA\\LONGNA~9.$$$"},
        {"C:\\VELMORA\\LONGNAME.TXT", 10, nullptr},
        {"C:\\NOEXT", 0, "C:\\NOEXT~.$$$"},
        {"C:\\.PROFILE", 0, "C:\\VLM~.$$$"},
        {"README\\A.TXT", 0, "README\\A~.$$$"},
        {"A.TXT", 0, "A~.$$$"},
        {"C:A.TXT", 0, "C:A~.$$$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.attempt));
        char out[kTemporaryPathBytes];
        ASSERT_EQ(temporaryName(c.member, c.attempt, out, sizeof out), c.temporary != nullptr);
        if (c.temporary) {
            EXPECT_STREQ(out, c.temporary);
        }
    }
    char small[12];
    EXPECT_FALSE(temporaryName("C:\\VELMORA\\X.TXT", 0, small, sizeof small));
}

// A member whose own name is the one its temporary would get is expanded under another.
TEST_F(ExtractTest, AMemberNamedLikeItsTemporaryReplacesTheFileWhole) {
    writeFile("c/VELMORA/ABCDEFG~.$$$", text("old"));
    extraction->overwriteAll = 1;
    const Bytes data = noise(7000, 3);
    useArchive(archiveOf(0, 1, {{"ABCDEFG~.$$$", data}}));
    EXPECT_EQ(extractAll(), (Results{1, 0}));
    EXPECT_EQ(filesUnder("c/VELMORA"), std::vector<std::string>{"ABCDEFG~.$$$"});
    EXPECT_EQ(readFile("c/VELMORA/ABCDEFG~.$$$"), data);
}

// ---- what the user sees and does during an expansion ----

TEST_F(ExtractTest, NameAndProgressBlocksInTheStatusWindow) {
    useArchive(archiveOf(0, 1, {{"SUB\\BIG.DAT", noise(20000, 4)}}));
    EXPECT_EQ(
        extraction->extractMember(kDestination, installed, status, nullptr, *tree, readmes.get()),
        1);
    // The first block with the name, then one after every 4096 bytes: 4096, 8192, 12288, 16384.
    const std::string row = machine.rowText(18).substr(43, 35);
    EXPECT_EQ(row.substr(0, 12), "BIG.DAT\xFE\xFE\xFE\xFE\xFE");
    EXPECT_EQ(row[12], ' ');
}

TEST_F(ExtractTest, EscapeDuringALongMemberAsksAndGoesOnAfterNo) {
    const Bytes data = noise(50000, 6);
    useArchive(archiveOf(0, 1, {{"LONG.DAT", data}}));
    machine.pushKey(kKeyWordEscape); // waiting when the expansion begins
    std::vector<std::string> seen;
    answerNotingScreen('n', seen);
    EXPECT_EQ(extractAll(), (Results{1, 0}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("want to exit ?"), std::string::npos);
    EXPECT_EQ(readFile("c/VELMORA/LONG.DAT"), data);
    EXPECT_EQ(unexpectedWaits, 0);
}

// A readme that is there already and stays (No to the overwrite question, or a file that
// cannot be replaced) is still a readme to read.
TEST_F(ExtractTest, AReadmeThatStaysIsRegisteredAsOneThatIsInstalled) {
    writeFile("c/VELMORA/README/FIRST.TXT", text("old one\n"));
    writeFile("c/VELMORA/README/SECOND.TXT", text("old two\n"));
    answer('n');
    answer('n');
    useArchive(archiveOf(0, 0,
                         {{"README\\FIRST.TXT", text("one\n")},
                          {"README\\SECOND.TXT", text("two\n")},
                          {"README\\THIRD.TXT", text("three\n")}}));
    EXPECT_EQ(extractAll(kDestination, nullptr), (Results{1, 1, 1, 0}));
    ASSERT_EQ(readmes->readmeCount, 3);
    EXPECT_STREQ(readmes->readmeNames[0], "FIRST.TXT");
    EXPECT_STREQ(readmes->readmeNames[1], "SECOND.TXT");
    EXPECT_STREQ(readmes->readmeNames[2], "THIRD.TXT");
    EXPECT_EQ(readFile("c/VELMORA/README/FIRST.TXT"), text("old one\n"));
    EXPECT_EQ(extraction->filesNotInstalled, 0); // the user's own choice
    EXPECT_EQ(unexpectedWaits, 0);

    closeArchive();
    freshRun();
    extraction->overwriteAll = 1;
    if (!writeProtect(host("c/VELMORA/README/FIRST.TXT")))
        GTEST_SKIP() << "this file system cannot write-protect a file for root";
    answer(kKeyWordEnter); // the warning
    useArchive(archiveOf(0, 0, {{"README\\FIRST.TXT", text("one\n")}}), "SECOND.VLM");
    EXPECT_EQ(extractAll(kDestination, nullptr), (Results{1, 0}));
    undoWriteProtect(host("c/VELMORA/README/FIRST.TXT"));
    ASSERT_EQ(readmes->readmeCount, 1);
    EXPECT_STREQ(readmes->readmeNames[0], "FIRST.TXT");
    EXPECT_EQ(extraction->filesNotInstalled, 1);
}

// Readmes are registered as they take their place: one whose data is damaged is not.
TEST_F(ExtractTest, ADamagedReadmeIsNotRegistered) {
    Bytes bytes = archiveOf(
        0, 0, {{"README\\GOOD.TXT", text("good\n")}, {"README\\BAD.TXT", noise(20000, 3)}});
    bytes[bytes.size() - 5000] ^= 0x5A; // inside the second member's data
    answer('n');
    useArchive(bytes);
    EXPECT_EQ(extractAll(kDestination, nullptr), (Results{1, 0}));
    ASSERT_EQ(readmes->readmeCount, 1);
    EXPECT_STREQ(readmes->readmeNames[0], "GOOD.TXT");
    EXPECT_EQ(filesUnder("c/VELMORA"), std::vector<std::string>{"README/GOOD.TXT"});
}

TEST_F(ExtractTest, ReadmeArchiveRegistersEveryFile) {
    useArchive(archiveOf(
        0, 0, {{"README\\FIRST.TXT", text("one\n")}, {"README\\SECOND.TXT", text("two\n")}}));
    EXPECT_EQ(extractAll(kDestination, nullptr), (Results{1, 1, 0}));
    ASSERT_EQ(readmes->readmeCount, 2);
    EXPECT_STREQ(readmes->readmeNames[0], "FIRST.TXT");
    EXPECT_STREQ(readmes->readmeNames[1], "SECOND.TXT");
}

TEST_F(ExtractTest, OnlyArchivesOfTheDestinationGrowTheTree) {
    makeDirectory("c/WINDOWS");
    tree->startDirTree(kDestination, 1);
    archive->archiveOptionMask = 1;
    useArchive(archiveOf(1, 1, {{"SYSTEM\\X.DLL", text("x")}}));
    EXPECT_EQ(extractAll("C:\\WINDOWS"), (Results{1, 0}));
    EXPECT_EQ(readFile("c/WINDOWS/SYSTEM/X.DLL"), text("x"));
    // The tree still holds the destination chain alone; the same path is new to it.
    EXPECT_EQ(tree->recordDirectory("C:\\WINDOWS\\SYSTEM"), 1);

    closeArchive();
    archive->archiveOptionMask = 2;
    useArchive(archiveOf(2, 2, {{"BIN\\Y.EXE", text("y")}}), "B.VLM");
    EXPECT_EQ(extractAll(), (Results{1, 0}));
    EXPECT_EQ(tree->recordDirectory("C:\\VELMORA\\BIN"), 0);
}

TEST_F(ExtractTest, NewDirectoryRedrawsTheShownTreeWhereTheUserWas) {
    tree->startDirTree(kDestination, 1);
    InstallDisplay display(nullptr, kDisplayTop, kDisplayLeft, kDisplayHeight, kDisplayWidth,
                           displayScheme, kDestination, true, *readmes);
    for (int k = 0; k < 12; ++k)
        tree->recordDirectory(("C:\\VELMORA\\D" + std::to_string(k)).c_str());
    tree->drawDirTree(display);
    TextViewer& treeViewer = *display.treeViewer;
    treeViewer.goToLine(9);
    useArchive(archiveOf(0, 1, {{"NEWDIR\\F.TXT", text("f")}, {"D3\\G.TXT", text("g")}}));
    EXPECT_EQ(extractAll(kDestination, &display), (Results{1, 1, 0}));
    EXPECT_EQ(treeViewer.currentLine, 9);
    EXPECT_TRUE(screenShows("\\NEWDIR"));
    EXPECT_EQ(readmes->readmeCount, 0); // with a display nothing is a readme
}

TEST_F(ExtractTest, ShowInstalledSizeWritesOverTheWindow) {
    showInstalledSize(*installed, 5 * 1024 * 1024);
    EXPECT_EQ(machine.rowText(15).substr(43, 9), " 5120 Kb ");
    showInstalledSize(*installed, 2048);
    EXPECT_EQ(machine.rowText(15).substr(43, 9), " 2 Kb Kb ");
}

} // namespace
} // namespace vlm::test
