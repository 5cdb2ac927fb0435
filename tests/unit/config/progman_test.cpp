#include "config/progman.h"
#include "platform/memory.h"
#include "support/drive_fixture.h"

#include "support/read_only.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vlm {
namespace {

using testing::crlf;
using testing::sameTime;

const std::string kGroup = "C:\\WINDOWS\\vlm30.grp";
const dos::DateTime kOldTime{1994, 3, 10, 12, 34, 56};

class ProgmanTest : public testing::DriveC {
  protected:
    void SetUp() override {
        testing::DriveC::SetUp();
        makeDirectory("WINDOWS");
    }
    // Puts a progman.ini (and perhaps the group file) into C:\WINDOWS, dated kOldTime.
    void prepare(const std::string& ini, bool groupFile = true) {
        writeFile("WINDOWS/progman.ini", ini);
        ASSERT_EQ(dos::setFileTime("C:\\WINDOWS\\progman.ini", kOldTime), 0);
        if (groupFile) writeFile("WINDOWS/vlm30.grp", "group");
    }
    dos::DateTime timeOf(const std::string& dosPath) {
        dos::DateTime t;
        EXPECT_EQ(dos::getFileTime(dosPath, t), 0) << dosPath;
        return t;
    }
    // The step changed nothing: the same bytes and time, no backup, no temporary file.
    void expectUnchanged(const std::string& before) {
        EXPECT_EQ(readFile("WINDOWS/progman.ini"), before);
        EXPECT_TRUE(sameTime(timeOf("C:\\WINDOWS\\progman.ini"), kOldTime));
        EXPECT_FALSE(exists("WINDOWS/progman.bak"));
        EXPECT_FALSE(exists("WINDOWS/progman.)("));
    }
    // The step replaced progman.ini and kept the old one, byte for byte and with its
    // time, in progman.bak.
    void expectReplaced(const std::string& before, const std::string& after) {
        EXPECT_EQ(readFile("WINDOWS/progman.ini"), after);
        EXPECT_EQ(readFile("WINDOWS/progman.bak"), before);
        EXPECT_TRUE(sameTime(timeOf("C:\\WINDOWS\\progman.bak"), kOldTime));
        EXPECT_FALSE(exists("WINDOWS/progman.)("));
    }
};

struct Case {
    const char* name;
    std::string before; // "\n" stands for the file's CR LF
    std::string after;  // empty: progman.ini stays as it was
    bool groupFile = true;
    const char* directory = "C:\\WINDOWS";
    std::string tail = {}; // bytes behind a Ctrl-Z, after both texts as they stand
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Names that left a directory while it was watched: removed, or renamed to another name.
class DirectoryWatch {
  public:
    explicit DirectoryWatch(const std::string& dir)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, dir.c_str(), IN_DELETE | IN_MOVED_FROM), 0);
    }
    ~DirectoryWatch() { ::close(fd_); }
    std::vector<std::string> removed() const {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) names.emplace_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

  private:
    int fd_;
};

std::string longText(std::size_t n, char c) {
    return std::string(n, c);
}

const Case kCases[] = {
    {"EntryAppendedAfterLastEntryAtEnd",
     "[Groups]\nGroup1=C:\\WINDOWS\\MAIN.GRP\nGroup2=C:\\WINDOWS\\ACCESSOR.GRP\n",
     "[Groups]\nGroup1=C:\\WINDOWS\\MAIN.GRP\nGroup2=C:\\WINDOWS\\ACCESSOR.GRP\nGroup3=" + kGroup +
         "\n"},
    {"EntryBeforeNextSection",
     "[Settings]\nWindow=60 28 570 400 1\n[Groups]\nGroup1=A.GRP\nGroup2=B.GRP\n"
     "[Restrictions]\nNoRun=0\n",
     "[Settings]\nWindow=60 28 570 400 1\n[Groups]\nGroup1=A.GRP\nGroup2=B.GRP\nGroup3=" + kGroup +
         "\n[Restrictions]\nNoRun=0\n"},
    {"BlankLineAfterEntriesIsKept", "[Groups]\nGroup1=A.GRP\nGroup2=B.GRP\n\n[Settings]\n",
     "[Groups]\nGroup1=A.GRP\nGroup2=B.GRP\nGroup3=" + kGroup + "\n\n[Settings]\n"},
    {"OtherKeyAfterEntriesIsKept", "[Groups]\nGroup1=A.GRP\nOrder= 1\n",
     "[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\nOrder= 1\n"},
    {"OnlyLinesAfterLastEntryCount", "[Groups]\nGroup1=A.GRP\n; old\nGroup2=B.GRP\n[S]\n",
     "[Groups]\nGroup1=A.GRP\n; old\nGroup2=B.GRP\nGroup3=" + kGroup + "\n[S]\n"},
    {"HeaderInAnyCaseAfterBlanks", "[Settings]\n \t[gROUPs] ; main\nGroup1=A.GRP\n",
     "[Settings]\n \t[gROUPs] ; main\nGroup1=A.GRP\nGroup2=" + kGroup + "\n"},
    {"BlanksBeforeNumber", "[Groups]\nGroup 4=A.GRP\n",
     "[Groups]\nGroup 4=A.GRP\nGroup5=" + kGroup + "\n"},
    {"BlankBeforeEqualsIsNoEntry", "[Groups]\nGroup1=A.GRP\nGroup3 = B.GRP\n",
     "[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\nGroup3 = B.GRP\n"},
    {"EntriesOfLaterSectionsAreNotLookedAt", "[Groups]\nGroup1=A.GRP\n[Old]\nGroup7=x\n",
     "[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\n[Old]\nGroup7=x\n"},
    {"EmptySection", "[Groups]\n[Settings]\n", "[Groups]\nGroup1=" + kGroup + "\n[Settings]\n"},
    {"HeaderWithoutLineEnd", "[Groups]", "[Groups]\nGroup1=" + kGroup + "\n"},
    {"LastEntryWithoutLineEnd", "[Groups]\nGroup1=A.GRP",
     "[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\n"},
    {"NoSectionAppendedEvenWithoutGroupFile", "[Settings]\nWindow=1\n",
     "[Settings]\nWindow=1\n[Groups]\nGroup1=" + kGroup + "\n", false},
    {"NoSectionAfterLastLineWithoutLineEnd", "[Settings]\nWindow=1",
     "[Settings]\nWindow=1\n[Groups]\nGroup1=" + kGroup + "\n", false},
    {"EmptyFile", "", "[Groups]\nGroup1=" + kGroup + "\n"},
    {"DirectoryEndingInBackslash", "[Groups]\nGroup1=A.GRP\n",
     "[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\n", true, "C:\\WINDOWS\\"},
    {"DirectorySpelledAsGiven", "[Groups]\nGroup1=A.GRP\n",
     "[Groups]\nGroup1=A.GRP\nGroup2=c:\\windows\\vlm30.grp\n", true, "c:\\windows"},
    {"NumbersOutOfOrder", "[Groups]\nGroup1=A.GRP\nGroup3=B.GRP\nGroup2=C.GRP\n", ""},
    {"NumberRepeated", "[Groups]\nGroup1=A.GRP\nGroup1=B.GRP\n", ""},
    {"AlreadyListedInOtherCase", "[Groups]\nGroup1=A.GRP\nGroup2=c:\\windows\\VLM30.GRP\n", ""},
    {"AlreadyListedUnderOtherSpellingOfDirectory", "[Groups]\nGroup1=C:\\WINDOWS\\VLM30.GRP\n", "",
     true, "c:\\windows"},
    {"GroupFileMissing", "[Groups]\nGroup1=A.GRP\n", "", false},
    // Long lines come in pieces; text deep inside one is never a header, entry or section.
    {"SectionNameDeepInLongLineIsText",
     "[Groups]\nGroup1=A.GRP\nX=" + longText(253, 'y') + "[Settings]\nGroup2=B.GRP\n",
     "[Groups]\nGroup1=A.GRP\nX=" + longText(253, 'y') +
         "[Settings]\nGroup2=B.GRP\nGroup3=" + kGroup + "\n"},
    {"HeaderDeepInLongLineIsText",
     "; " + longText(253, 'x') + "[groups]\nGroup5=Z.GRP\n[Groups]\nGroup1=A.GRP\n",
     "; " + longText(253, 'x') +
         "[groups]\nGroup5=Z.GRP\n[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\n"},
    {"LongLineAfterEntriesSurvives",
     "[Groups]\nGroup1=A.GRP\nKey=" + longText(600, 'k') + "\n[S]\n",
     "[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\nKey=" + longText(600, 'k') + "\n[S]\n"},
    {"WordLongerThan127IsOneEntry", "[Groups]\nGroup1=" + longText(300, 'w') + "\n",
     "[Groups]\nGroup1=" + longText(300, 'w') + "\nGroup2=" + kGroup + "\n"},
    // The first piece of this line ends exactly after the group file's path.
    {"WordGoingOnPastPieceIsNotTheGroupFile",
     "[Groups]\n" + longText(228, ' ') + "Group1=" + kGroup + "Z\n",
     "[Groups]\n" + longText(228, ' ') + "Group1=" + kGroup + "Z\nGroup2=" + kGroup + "\n"},
    {"WordEndingWithPieceIsTheGroupFile",
     "[Groups]\n" + longText(228, ' ') + "Group1=" + kGroup + "\n", ""},
    // A text read ends at a Ctrl-Z; the bytes from there on stay in the file as they are.
    {"BytesAfterCtrlZBehindTheSectionAreKept", "[Groups]\nGroup1=A.GRP\n[Settings]\nX=1\n",
     "[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\n[Settings]\nX=1\n", true, "C:\\WINDOWS",
     std::string("\x1A\x00\x01 binary\n\xFF\r\n[Groups]\r\nGroup9=Z.GRP\r\n", 36) +
         longText(3000, 'g')},
    {"CtrlZAtTheEndOfTheSection", "[Groups]\nGroup1=A.GRP\n",
     "[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\n", true, "C:\\WINDOWS", "\x1A"},
    {"CtrlZsAfterABlankLineOfTheSection", "[Groups]\nGroup1=A.GRP\n\n",
     "[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\n\n", true, "C:\\WINDOWS", "\x1A\x1A\x1A"},
    {"CtrlZInALineOfTheSection", "[Groups]\nGroup1=A.GRP\nOrder=1",
     "[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\nOrder=1", true, "C:\\WINDOWS", "\x1A"},
    {"CtrlZInAFileWithoutSection", "[Settings]\nX=1\n",
     "[Settings]\nX=1\n[Groups]\nGroup1=" + kGroup + "\n", false, "C:\\WINDOWS", "\x1A"},
    // More than Ctrl-Z bytes behind a Ctrl-Z in the section, or before any: the section may
    // go on there, so the step gives up.
    {"TextAfterCtrlZInTheSection", "[Groups]\nGroup1=A.GRP\n", "", true, "C:\\WINDOWS",
     "\x1AGroup2=B.GRP\r\n"},
    {"TextAfterCtrlZBeforeTheSection", "[Settings]\nX=1\n", "", true, "C:\\WINDOWS",
     "\x1A\r\n[Groups]\r\nGroup1=A.GRP\r\n"},
};

class ProgmanCases : public ProgmanTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ProgmanCases, RegistersOnceWithBackup) {
    const Case& c = GetParam();
    const std::string before = crlf(c.before) + c.tail;
    prepare(before, c.groupFile);
    registerGroup(c.directory);
    if (c.after.empty())
        expectUnchanged(before);
    else
        expectReplaced(before, crlf(c.after) + c.tail);
}

INSTANTIATE_TEST_SUITE_P(Sections, ProgmanCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgmanTest, NoProgmanIniCreatesNothing) {
    writeFile("WINDOWS/vlm30.grp", "group");
    registerGroup("C:\\WINDOWS");
    EXPECT_EQ(listing("WINDOWS"), std::vector<std::string>{"vlm30.grp"});
}

// The new file takes the old one's place by one rename: the name keeps the host's
// spelling, there is never a moment without the file (the directory sees no removal of it),
// and another name of the old file keeps the old bytes.
TEST_F(ProgmanTest, TheNewFileTakesTheOldOnesPlaceInOneRename) {
    const std::string before = crlf("[Groups]\nGroup1=A.GRP\n");
    writeFile("WINDOWS/PROGMAN.INI", before);
    writeFile("WINDOWS/vlm30.grp", "group");
    ASSERT_EQ(dos::setFileTime("C:\\WINDOWS\\PROGMAN.INI", kOldTime), 0);
    ASSERT_EQ(::link(host("WINDOWS/PROGMAN.INI").c_str(), (root_ + "/ELSEWHERE.INI").c_str()), 0);
    DirectoryWatch watch(host("WINDOWS"));
    registerGroup("C:\\WINDOWS");
    EXPECT_EQ(watch.removed(), std::vector<std::string>{"progman.)("})
        << "only the temporary name goes";
    EXPECT_EQ(listing("WINDOWS"),
              (std::vector<std::string>{"PROGMAN.INI", "progman.bak", "vlm30.grp"}));
    expectReplaced(before, crlf("[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\n"));
    EXPECT_EQ(readFile("ELSEWHERE.INI"), before);
}

TEST_F(ProgmanTest, LineEndsOfTheFileAreKeptAsDosLineEnds) {
    const std::string before = "[Groups]\r\nGroup1=A.GRP\r\n\r\n[Settings]\r\nWindow=1\r\n";
    prepare(before);
    registerGroup("C:\\WINDOWS");
    expectReplaced(before, "[Groups]\r\nGroup1=A.GRP\r\nGroup2=" + kGroup +
                               "\r\n\r\n[Settings]\r\nWindow=1\r\n");
}

TEST_F(ProgmanTest, OldBackupIsReplacedByFreshCopy) {
    const std::string before = crlf("[Groups]\nGroup1=A.GRP\n");
    prepare(before);
    writeFile("WINDOWS/progman.bak", "an older backup that is longer than the file itself");
    registerGroup("C:\\WINDOWS");
    expectReplaced(before, crlf("[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\n"));
}

// A group file path of exactly 127 characters: an entry whose word starts with that path
// but goes on is another group.
TEST_F(ProgmanTest, WordKeptTo127CharactersIsNotTakenForLongerWord) {
    std::string dosDir = "C:", hostDir;
    for (int i = 0; i < 12; ++i) {
        dosDir += "\\AAAAAAAA";
        hostDir += "AAAAAAAA/";
    }
    dosDir += "\\BBBBBB";
    hostDir += "BBBBBB";
    const std::string group = dosDir + "\\vlm30.grp";
    ASSERT_EQ(group.size(), 127u);
    makeDirectory(hostDir);
    writeFile(hostDir + "/vlm30.grp", "group");
    const std::string before = crlf("[Groups]\nGroup1=" + group + "X\n");
    writeFile(hostDir + "/progman.ini", before);
    registerGroup(dosDir.c_str());
    EXPECT_EQ(readFile(hostDir + "/progman.ini"),
              crlf("[Groups]\nGroup1=" + group + "X\nGroup2=" + group + "\n"));

    // The same path without the extra character is this group.
    const std::string registered = crlf("[Groups]\nGroup1=" + group + "\n");
    writeFile(hostDir + "/progman.ini", registered);
    registerGroup(dosDir.c_str());
    EXPECT_EQ(readFile(hostDir + "/progman.ini"), registered);
}

TEST_F(ProgmanTest, ReadOnlyWindowsDirectoryLeavesEverythingAsItWas) {
    const std::string before = crlf("[Groups]\nGroup1=A.GRP\n");
    prepare(before);
    if (!test::writeProtect(host("WINDOWS")))
        GTEST_SKIP() << "this file system cannot write-protect a directory for root";
    registerGroup("C:\\WINDOWS");
    test::undoWriteProtect(host("WINDOWS"));
    expectUnchanged(before);
}

// A disk that fills up while the new contents are written (this reaches the write
// failures even where permissions are not enforced).
TEST_F(ProgmanTest, FullDiskLeavesEverythingAsItWas) {
    const std::string before = crlf("[Groups]\nGroup1=A.GRP\nGroup2=B.GRP\n[Settings]\nX=1\n");
    prepare(before);
    const long long held = static_cast<long long>(before.size()) + 5; // progman.ini, vlm30.grp
    setenv("VLMSETUP_DRIVE_SIZE_C", std::to_string(held + 10).c_str(), 1);
    dos::initDrives();
    registerGroup("C:\\WINDOWS");
    unsetenv("VLMSETUP_DRIVE_SIZE_C");
    dos::initDrives();
    expectUnchanged(before);
}

// The disk fills up while the bytes behind a Ctrl-Z are copied into the new file, after its
// text went in whole.
TEST_F(ProgmanTest, AFullDiskWhileTheBytesAfterCtrlZAreCopiedLeavesEverythingAsItWas) {
    const std::string tail = "\x1A" + longText(400, 'z');
    const std::string before = crlf("[Groups]\nGroup1=A.GRP\n[Settings]\nX=1\n") + tail;
    const std::string text =
        crlf("[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\n[Settings]\nX=1\n");
    prepare(before);
    const long long held = static_cast<long long>(before.size()) + 5; // progman.ini, vlm30.grp
    const long long room = static_cast<long long>(text.size()) + 200; // the text, half the rest
    setenv("VLMSETUP_DRIVE_SIZE_C", std::to_string(held + room).c_str(), 1);
    dos::initDrives();
    registerGroup("C:\\WINDOWS");
    unsetenv("VLMSETUP_DRIVE_SIZE_C");
    dos::initDrives();
    expectUnchanged(before);
}

// Whatever allocation fails, progman.ini is either as it was or fully updated, and no
// temporary file is left behind.
TEST_F(ProgmanTest, FailedAllocationsLeaveAnOldOrACompleteFile) {
    // The second file has bytes behind a Ctrl-Z, which are copied in a step of their own.
    for (const std::string tail : {"", "\x1A\x01\x02 rest\n"}) {
        SCOPED_TRACE(tail.empty() ? "without Ctrl-Z" : "with bytes after a Ctrl-Z");
        const std::string before = crlf("[Groups]\nGroup1=A.GRP\n\n[Settings]\nX=1\n") + tail;
        const std::string after =
            crlf("[Groups]\nGroup1=A.GRP\nGroup2=" + kGroup + "\n\n[Settings]\nX=1\n") + tail;
        bool sawSuccess = false;
        for (long n = 0; !sawSuccess; ++n) {
            ASSERT_LT(n, 100) << "the step never succeeded";
            prepare(before);
            dos::removeFile("C:\\WINDOWS\\progman.bak");
            failAllocationsAfter(n);
            registerGroup("C:\\WINDOWS");
            failAllocationsAfter(-1);
            const std::string now = readFile("WINDOWS/progman.ini");
            EXPECT_TRUE(now == before || now == after) << "after " << n << " allocations";
            EXPECT_FALSE(exists("WINDOWS/progman.)(")) << "after " << n << " allocations";
            sawSuccess = now == after;
        }
    }
}

} // namespace
} // namespace vlm
