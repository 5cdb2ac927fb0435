// The settings writers run as the end of an installation runs them, on a Windows
// directory laid out as the product finds it, and then once more for a second
// installation into the same directory.
#include "config/progman.h"
#include "config/wmtini.h"
#include "support/drive_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace vlm {
namespace {

using testing::crlf;
using testing::sameTime;

class CompletionTest : public testing::DriveC {
  protected:
    // The values written here replace text where it stands and do not move what follows, so "No "
    // carries a trailing blank to cover all three characters of "Yes".
    void finishInstallation() {
        const char* windows = "C:\\WINDOWS";
        registerGroup(windows);
        setPrototyperKey(windows, "AutoOpen=", "No ");
        setPrototyperKey(windows, "BMP=", "C:\\WINDOWS\\PBRUSH.EXE");
        setPrototyperKey(windows, "ICO=", "C:\\VELMORA\\BIN\\IMAGEDIT.EXE");
        setPrototyperKey(windows, "CUR=", "C:\\VELMORA\\BIN\\IMAGEDIT.EXE");
    }
    // The test writes its names in upper case while registration adds progman.bak in lower case,
    // so the names are folded before they are compared. The sort has to follow the folding:
    // listing() orders by byte value, which puts PROGMAN.INI before progman.bak, and the folded
    // names go the other way round.
    std::vector<std::string> lowerCaseListing() {
        std::vector<std::string> names = listing("WINDOWS");
        // tolower is undefined for negative values other than EOF, hence the cast to unsigned
        // char.
        for (std::string& name : names)
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CompletionTest, FirstRunWritesEverythingSecondChangesNothingInProgmanIni) {
    const std::string field(40, ' ');
    const std::string progman = crlf("[Settings]\nWindow=60 28 570 400 1\nSaveSettings=1\n\n"
                                     "[Groups]\nGroup1=C:\\WINDOWS\\MAIN.GRP\n"
                                     "Group2=C:\\WINDOWS\\ACCESSOR.GRP\nOrder= 2 1\n");
    const std::string wmt = crlf("[WindowsMAKER]\nAutoOpen=Yes\nBMP=" + field + "\nICO=" + field +
                                 "\nCUR=" + field + "\n");
    writeFile("WINDOWS/PROGMAN.INI", progman);
    writeFile("WINDOWS/VLM30.GRP", "group file");
    writeFile("WINDOWS/WMT.INI", wmt);
    // A time long past tells the backup, which has to carry the old file's time, from anything
    // written while the test runs.
    const dos::DateTime old{1993, 11, 2, 8, 15, 30};
    ASSERT_EQ(dos::setFileTime("C:\\WINDOWS\\PROGMAN.INI", old), 0);

    finishInstallation();

    // Group1 and Group2 are taken, so the new entry is Group3. It goes right behind the last entry
    // and before the Order line, which keeps its text.
    const std::string registered =
        crlf("[Settings]\nWindow=60 28 570 400 1\nSaveSettings=1\n\n"
             "[Groups]\nGroup1=C:\\WINDOWS\\MAIN.GRP\nGroup2=C:\\WINDOWS\\ACCESSOR.GRP\n"
             "Group3=C:\\WINDOWS\\vlm30.grp\nOrder= 2 1\n");
    EXPECT_EQ(readFile("WINDOWS/progman.ini"), registered);
    EXPECT_EQ(readFile("WINDOWS/progman.bak"), progman);
    // The PBRUSH path has 21 characters and leaves 19 of the 40 blanks; the IMAGEDIT path has 27
    // and leaves 13.
    const std::string set =
        crlf("[WindowsMAKER]\nAutoOpen=No \nBMP=C:\\WINDOWS\\PBRUSH.EXE" + field.substr(21) +
             "\nICO=C:\\VELMORA\\BIN\\IMAGEDIT.EXE" + field.substr(27) +
             "\nCUR=C:\\VELMORA\\BIN\\IMAGEDIT.EXE" + field.substr(27) + "\n");
    EXPECT_EQ(readFile("WINDOWS/WMT.INI"), set);
    EXPECT_EQ(wmt.size(), set.size());
    const std::vector<std::string> files{"progman.bak", "progman.ini", "vlm30.grp", "wmt.ini"};
    EXPECT_EQ(lowerCaseListing(), files);

    dos::DateTime registeredTime;
    ASSERT_EQ(dos::getFileTime("C:\\WINDOWS\\progman.ini", registeredTime), 0);

    finishInstallation();

    EXPECT_EQ(readFile("WINDOWS/progman.ini"), registered);
    dos::DateTime now;
    ASSERT_EQ(dos::getFileTime("C:\\WINDOWS\\progman.ini", now), 0);
    EXPECT_TRUE(sameTime(now, registeredTime));
    // A second registration that replaced the file would also have replaced the backup with the
    // registered text. The original bytes and the 1993 time show that the first backup is still
    // there.
    EXPECT_EQ(readFile("WINDOWS/progman.bak"), progman);
    ASSERT_EQ(dos::getFileTime("C:\\WINDOWS\\progman.bak", now), 0);
    EXPECT_TRUE(sameTime(now, old));
    EXPECT_EQ(readFile("WINDOWS/WMT.INI"), set);
    EXPECT_EQ(lowerCaseListing(), files);
}

} // namespace
} // namespace vlm
