#include "config/wmtini.h"
#include "support/drive_fixture.h"

#include "support/read_only.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm {
namespace {

struct Case {
    const char* name;
    std::string before;
    const char* key;
    const char* value;
    std::string after; // empty: the file stays as it was
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const Case kCases[] = {
    {"AutoOpenDeclined", "[WMT]\r\nAutoOpen=Yes\r\nBMP=\r\n", "AutoOpen=", "No ",
     "[WMT]\r\nAutoOpen=No \r\nBMP=\r\n"},
    {"PathAtStartOfBlankField", "BMP=                        \r\nICO=                \r\n", "BMP=",
     "C:\\WINDOWS\\PBRUSH.EXE", "BMP=C:\\WINDOWS\\PBRUSH.EXE   \r\nICO=                \r\n"},
    {"OnlyFirstOfTwo", "ICO=oldicon\r\n[More]\r\nICO=another\r\n", "ICO=", "new",
     "ICO=newicon\r\n[More]\r\nICO=another\r\n"},
    {"KeyInsideLine", "xAutoOpen=Yes\r\n", "AutoOpen=", "No ", "xAutoOpen=No \r\n"},
    {"ValueFillingLine", "CUR=abc\r\nX=1\r\n", "CUR=", "xyz", "CUR=xyz\r\nX=1\r\n"},
    {"ValueFillingLastLine", "CUR=abc", "CUR=", "xyz", "CUR=xyz"},
    {"EmptyValue", "CUR=abc\r\n", "CUR=", "", ""},
    {"KeyMissing", "[WMT]\r\nBMP=x\r\n", "AutoOpen=", "No ", ""},
    {"CaseMatters", "autoopen=Yes\r\n", "AutoOpen=", "No ", ""},
    // After a failed comparison the scan goes on behind the bytes it compared.
    {"MatchStartingInsideFailedComparison", "BBMP=abcd\r\n", "BMP=", "x", ""},
    // A comparison stopped by a line end goes on with the next line.
    {"KeyRightAfterLineEndingInKeyStart", "Size=B\r\nBMP=abcd\r\n", "BMP=", "x",
     "Size=B\r\nBMP=xbcd\r\n"},
    {"KeyRightAfterUnixLineEnd", "BMP\nBMP=abcd\n", "BMP=", "x", "BMP\nBMP=xbcd\n"},
    // A value longer than its line's room would run into the next line.
    {"TooLongBeforeCarriageReturn", "BMP=ab\r\nICO=cd\r\n", "BMP=", "abc", ""},
    {"TooLongBeforeLineFeed", "BMP=ab\nICO=cd\n", "BMP=", "abc", ""},
    {"TooLongBeforeEndOfFile", "BMP=ab", "BMP=", "abc", ""},
    {"KeyAtEndOfFile", "[WMT]\r\nAutoOpen=", "AutoOpen=", "No ", ""},
};

class WmtIniCases : public testing::DriveC, public ::testing::WithParamInterface<Case> {};

TEST_P(WmtIniCases, ValueWrittenInPlace) {
    const Case& c = GetParam();
    writeFile("WINDOWS/wmt.ini", c.before);
    setPrototyperKey("C:\\WINDOWS", c.key, c.value);
    const std::string expected = c.after.empty() ? c.before : c.after;
    EXPECT_EQ(readFile("WINDOWS/wmt.ini"), expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, WmtIniCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using WmtIniTest = testing::DriveC;

TEST_F(WmtIniTest, NoFileNothingCreated) {
    makeDirectory("WINDOWS");
    setPrototyperKey("C:\\WINDOWS", "AutoOpen=", "No ");
    EXPECT_TRUE(listing("WINDOWS").empty());
}

TEST_F(WmtIniTest, DirectoryEndingInBackslashAndNameInOtherCase) {
    writeFile("WINDOWS/WMT.INI", "AutoOpen=Yes\r\n");
    setPrototyperKey("C:\\WINDOWS\\", "AutoOpen=", "No ");
    EXPECT_EQ(readFile("WINDOWS/WMT.INI"), "AutoOpen=No \r\n");
    EXPECT_EQ(listing("WINDOWS"), std::vector<std::string>{"WMT.INI"});
}

// The new contents are a file of their own that takes the old one's name: a file outside
// C: that is another name of wmt.ini (a hard link) keeps its bytes, and nothing is left
// beside wmt.ini.
TEST_F(WmtIniTest, AHardLinkToTheFileIsNeverWrittenThrough) {
    const std::string outside = test::makeTempDirectory("vlmwmt-outside");
    ASSERT_FALSE(outside.empty());
    const std::string before = "[WMT]\r\nAutoOpen=Yes\r\n";
    test::writeHostFile(outside + "/X", before);
    makeDirectory("WINDOWS");
    ASSERT_EQ(::link((outside + "/X").c_str(), (root_ + "/WINDOWS/WMT.INI").c_str()), 0);
    setPrototyperKey("C:\\WINDOWS", "AutoOpen=", "No ");
    EXPECT_EQ(test::readHostFile(outside + "/X"), before);
    EXPECT_EQ(readFile("WINDOWS/WMT.INI"), "[WMT]\r\nAutoOpen=No \r\n");
    EXPECT_EQ(listing("WINDOWS"), std::vector<std::string>{"WMT.INI"});
    test::removeTempDirectory(outside);
}

// A disk without room for the new file: wmt.ini stays as it was and nothing is left beside
// it.
TEST_F(WmtIniTest, AFullDiskLeavesTheFileAsItWas) {
    const std::string before = "[WMT]\r\nAutoOpen=Yes\r\nBMP=                    \r\n";
    writeFile("WINDOWS/wmt.ini", before);
    setenv("VLMSETUP_DRIVE_SIZE_C", std::to_string(before.size() + 10).c_str(), 1);
    dos::initDrives();
    setPrototyperKey("C:\\WINDOWS", "AutoOpen=", "No ");
    unsetenv("VLMSETUP_DRIVE_SIZE_C");
    dos::initDrives();
    EXPECT_EQ(readFile("WINDOWS/wmt.ini"), before);
    EXPECT_EQ(listing("WINDOWS"), std::vector<std::string>{"wmt.ini"});
}

// A value that stands there already changes nothing: the file is not written again.
TEST_F(WmtIniTest, AValueAlreadySetLeavesTheFileAlone) {
    writeFile("WINDOWS/wmt.ini", "AutoOpen=No \r\n");
    struct stat before {};
    ASSERT_EQ(::stat(host("WINDOWS/wmt.ini").c_str(), &before), 0);
    setPrototyperKey("C:\\WINDOWS", "AutoOpen=", "No ");
    struct stat after {};
    ASSERT_EQ(::stat(host("WINDOWS/wmt.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readFile("WINDOWS/wmt.ini"), "AutoOpen=No \r\n");
}

TEST_F(WmtIniTest, ReadOnlyFileLeftAlone) {
    writeFile("WINDOWS/wmt.ini", "AutoOpen=Yes\r\n");
    if (!test::writeProtect(host("WINDOWS/wmt.ini")))
        GTEST_SKIP() << "this file system cannot write-protect a file for root";
    setPrototyperKey("C:\\WINDOWS", "AutoOpen=", "No ");
    test::undoWriteProtect(host("WINDOWS/wmt.ini"));
    EXPECT_EQ(readFile("WINDOWS/wmt.ini"), "AutoOpen=Yes\r\n");
}

} // namespace
} // namespace vlm
