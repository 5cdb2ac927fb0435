/*
 * Checks how PathName takes a DOS path apart into drive, directory, name and extension, turns them
 * to upper case and joins them again. A table of texts covers parse and its answer codes, and
 * further tests cover setParts, buildFullPath, copying and release. The directory and the full
 * path are texts the object allocates, so a fixture makes chosen allocations fail and looks at the
 * status and the pointers left behind. Much of the value lies in the borders: 64 against 65
 * characters, or which of two errors is answered.
 */
#include "options/pathname.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vlm {
namespace {

// The defaults let a refused case give only its text and code; its parts are never compared.
struct ParseCase {
    const char* text;
    int code;
    // The parts of an accepted path; directory "(none)" when no directory is held.
    char drive = 0;
    const char* directory = "(none)";
    const char* name = "";
    const char* extension = "";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. The null case is handled because a null char pointer must not be streamed.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << (c.text ? c.text : "(null)") << "\" -> " << c.code;
}

std::string repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

class PathNameParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PathNameParse, AnswersTheCodeAndSplitsAcceptedPaths) {
    const ParseCase& c = GetParam();
    PathName path;
    EXPECT_EQ(path.parse(c.text), c.code) << (c.text ? c.text : "(null)");
    // After a refusal only the code is promised here, so the parts are left unchecked.
    if (c.code != kPathAccepted) return;
    EXPECT_EQ(path.drive, c.drive);
    // No directory and an empty one are different results: "velmora" holds none, while "\velmora"
    // names the root and holds an empty text.
    EXPECT_STREQ(path.directory ? path.directory : "(none)", c.directory);
    EXPECT_STREQ(path.name, c.name);
    EXPECT_STREQ(path.extension, c.extension);
    EXPECT_EQ(path.status, 0);
}

// These strings live at namespace scope because ParseCase keeps bare pointers from c_str(), which
// must still be valid when the tests run.
const std::string kPadded = "\\velmora" + repeat(' ', 22); // the base directory at start
// The last directory component has 13 characters, one more than is accepted.
const std::string kThirteen = "\\windev\\" + repeat('a', 13) + "\\x";
// The component of 20 characters passes because it is not the last one; the length of a component
// is checked on the last only.
const std::string kLongEarlier = "\\" + repeat('a', 20) + "\\short\\x";
// Four components of 13 with their backslash and one of 12 give 52 + 12 = 64, the longest
// directory accepted. The next string has one letter more.
const std::string kDir64 = "\\" + repeat('a', 12) + "\\" + repeat('b', 12) + "\\" +
                           repeat('c', 12) + "\\" + repeat('d', 12) + "\\" + repeat('e', 11) +
                           "\\x"; // directory of 64 characters
const std::string kDir65 = "\\" + repeat('a', 12) + "\\" + repeat('b', 12) + "\\" +
                           repeat('c', 12) + "\\" + repeat('d', 12) + "\\" + repeat('e', 12) +
                           "\\x";
// 80 characters: longer than any caller passes; still checked, not overrun.
const std::string kEighty = "\\" + repeat('a', 12) + "\\" + repeat('b', 12) + "\\" +
                            repeat('c', 12) + "\\" + repeat('d', 12) + "\\" + repeat('e', 12) +
                            "\\" + repeat('f', 12) + "\\x";

// Some rows have two faults and settle which is answered. "\velmoras " has a nine-character name
// with a blank and is too long, while "\velmora " has eight and is refused for the blank. A lone
// ":" lacks both a drive letter and a name and is answered as having no name. A plus in a
// directory component passes after the dot, as in "\a.b+c\x", but not before it, as in "\a+b.c\x".
INSTANTIATE_TEST_SUITE_P(
    Table, PathNameParse,
    ::testing::Values(
        ParseCase{"\\velmora", kPathAccepted, 0, "", "VELMORA"},
        ParseCase{"c:\\windev\\sdkpaint.exe", kPathAccepted, 'C', "\\WINDEV", "SDKPAINT", "EXE"},
        ParseCase{"velmora", kPathAccepted, 0, "(none)", "VELMORA"},
        ParseCase{"c:x.txt", kPathAccepted, 'C', "(none)", "X", "TXT"},
        ParseCase{"d:\\a\\b\\c", kPathAccepted, 'D', "\\A\\B", "C"},
        ParseCase{"abc.", kPathAccepted, 0, "(none)", "ABC", ""},
        ParseCase{"\\a.b+c\\x", kPathAccepted, 0, "\\A.B+C", "X"},
        ParseCase{kLongEarlier.c_str(), kPathAccepted, 0, "\\AAAAAAAAAAAAAAAAAAAA\\SHORT", "X"},
        ParseCase{kDir64.c_str(), kPathAccepted, 0,
                  "\\AAAAAAAAAAAA\\BBBBBBBBBBBB\\CCCCCCCCCCCC\\DDDDDDDDDDDD\\EEEEEEEEEEE", "X"},
        ParseCase{nullptr, kPathNoName}, ParseCase{"", kPathNoName}, ParseCase{"C:", kPathNoName},
        ParseCase{"C:\\", kPathNoName}, ParseCase{"x\\", kPathNoName},
        ParseCase{"c:\\dir\\.exe", kPathNoName}, ParseCase{"1:\\x", kPathBadDrive},
        ParseCase{":x", kPathBadDrive}, ParseCase{":", kPathNoName},
        ParseCase{"AB:\\X", kPathMisplacedColon}, ParseCase{"abc:x", kPathMisplacedColon},
        ParseCase{kDir65.c_str(), kPathDirectoryTooLong},
        ParseCase{kEighty.c_str(), kPathDirectoryTooLong},
        ParseCase{kThirteen.c_str(), kPathComponentTooLong},
        ParseCase{"\\abcdefghi", kPathNameTooLong}, ParseCase{kPadded.c_str(), kPathNameTooLong},
        ParseCase{"\\velmoras ", kPathNameTooLong},
        ParseCase{"\\velmora ", kPathForbiddenCharacter},
        ParseCase{"c:\\dir\\name.long", kPathExtensionTooLong},
        ParseCase{"\\vel ", kPathForbiddenCharacter}, ParseCase{"\\ab cd", kPathForbiddenCharacter},
        ParseCase{"c:\\a\\\\b", kPathForbiddenCharacter},
        ParseCase{"c:\\\\a\\b", kPathForbiddenCharacter},
        ParseCase{"\\\\x", kPathForbiddenCharacter}, ParseCase{"\\\\", kPathForbiddenCharacter},
        ParseCase{"\\a+b.c\\x", kPathForbiddenCharacter},
        ParseCase{"\\my dir\\x", kPathForbiddenCharacter},
        ParseCase{"c:\\d:e\\x", kPathForbiddenCharacter},
        ParseCase{"\\x.y.z", kPathForbiddenCharacter},
        ParseCase{"\\x.a?", kPathForbiddenCharacter}));

TEST(PathName, EveryDefaultForbiddenCharacterIsRefusedInName) {
    // Walks the set itself, so a character added to it is tested without a change here.
    for (const char* p = kDefaultForbidden; *p; ++p) {
        if (*p == '.') continue; // splits off the extension instead
        const std::string text = std::string("\\a") + *p + "b";
        PathName path;
        EXPECT_EQ(path.parse(text.c_str()), kPathForbiddenCharacter) << text;
    }
}

TEST(PathName, GivenForbiddenSetReplacesTheDefault) {
    // An empty set is still a set: it replaces the default, so the blanks pass in directory and
    // name alike. Only a null set, as in the last object below, selects the default.
    PathName open("c:\\my dir\\a b", "");
    EXPECT_STREQ(open.name, "A B");
    ASSERT_NE(open.directory, nullptr);
    EXPECT_STREQ(open.directory, "\\MY DIR");

    // The constructor takes no text here but keeps the set, which then governs the later parse
    // calls.
    PathName strict(nullptr, "x");
    EXPECT_EQ(strict.parse("\\dir\\box"), kPathForbiddenCharacter);
    EXPECT_EQ(strict.parse("\\a b"), kPathAccepted);

    PathName byDefault(nullptr, nullptr);
    EXPECT_EQ(byDefault.parse("\\a b"), kPathForbiddenCharacter);
}

// The second text has no drive, directory or extension, so anything left from the first would
// show.
TEST(PathName, ParseReplacesEveryPartOfTheLastText) {
    PathName path;
    ASSERT_EQ(path.parse("c:\\windev\\sdkpaint.exe"), kPathAccepted);
    ASSERT_EQ(path.parse("velmora"), kPathAccepted);
    EXPECT_EQ(path.drive, 0);
    EXPECT_EQ(path.directory, nullptr);
    EXPECT_STREQ(path.name, "VELMORA");
    EXPECT_STREQ(path.extension, "");
}

TEST(PathNameSetParts, KeepLeavesPartsNotGivenAndZeroClearsThem) {
    PathName path;
    ASSERT_EQ(path.parse("c:\\windev\\sdkpaint.exe"), kPathAccepted);
    // Drive 0 and null texts mean "not given". With a last argument of 1 those parts stay, so only
    // SDKPAINT changes to NOTEPAD; with 0, as below, they are cleared.
    ASSERT_EQ(path.setParts(0, nullptr, "notepad", nullptr, 1), kPathAccepted);
    EXPECT_EQ(path.drive, 'C');
    EXPECT_STREQ(path.directory, "\\WINDEV");
    EXPECT_STREQ(path.name, "NOTEPAD");
    EXPECT_STREQ(path.extension, "EXE");

    ASSERT_EQ(path.setParts(0, nullptr, "x", nullptr, 0), kPathAccepted);
    EXPECT_EQ(path.drive, 0);
    EXPECT_EQ(path.directory, nullptr);
    EXPECT_STREQ(path.extension, "");
}

TEST(PathNameSetParts, DirectoryLimits) {
    PathName path;
    // A closing backslash is not counted and leaves the last component unmeasured.
    const std::string closing64 = "\\" + repeat('a', 12) + "\\" + repeat('b', 12) + "\\" +
                                  repeat('c', 12) + "\\" + repeat('d', 12) + "\\" +
                                  repeat('e', 11) + "\\";
    // Four times 13 plus 12 is 64, and the closing backslash makes 65. It is accepted because that
    // backslash is left out of the count.
    EXPECT_EQ(closing64.size(), 65u);
    EXPECT_EQ(path.setParts(0, closing64.c_str(), "x", nullptr, 0), kPathAccepted);
    // The doubled backslash is answered ahead of the length, although the text has now grown to 66
    // characters.
    EXPECT_EQ(path.setParts(0, (closing64 + "\\").c_str(), "x", nullptr, 0),
              kPathForbiddenCharacter);
    // Here the length decides: 67 characters less the closing backslash is 66, over the limit of
    // 64.
    EXPECT_EQ(path.setParts(0, (closing64 + "f\\").c_str(), "x", nullptr, 0),
              kPathDirectoryTooLong);
    EXPECT_EQ(path.setParts(0, ("\\" + repeat('a', 13) + "\\").c_str(), "x", nullptr, 0),
              kPathAccepted);
    // The same 13 letters as above, but without a closing backslash the component is measured and
    // refused.
    EXPECT_EQ(path.setParts(0, repeat('a', 13).c_str(), "x", nullptr, 0), kPathComponentTooLong);
    EXPECT_EQ(path.setParts(0, "\\", "x", nullptr, 0), kPathAccepted);
    EXPECT_EQ(path.setParts('z', "", "x", nullptr, 0), kPathAccepted);
    EXPECT_EQ(path.drive, 'Z');
}

TEST(PathNameSetParts, RefusedDirectoryLeavesNoneHeld) {
    PathName path;
    ASSERT_EQ(path.parse("c:\\windev\\x"), kPathAccepted);
    // The last argument asks to keep old parts, but a directory that is given and refused does not
    // bring back \WINDEV.
    EXPECT_EQ(path.setParts(0, "\\a b", "x", nullptr, 1), kPathForbiddenCharacter);
    EXPECT_EQ(path.directory, nullptr);
}

TEST(PathNameFullPath, BuiltFromTheParts) {
    struct Case {
        const char* text;
        const char* full;
    };
    // A backslash goes before the name even when no directory was given: "c:x.txt" becomes
    // "C:\X.TXT". An empty extension adds no dot, as "d:\a\b\c." shows.
    for (const Case& c : {Case{"c:\\windev\\sdkpaint.exe", "C:\\WINDEV\\SDKPAINT.EXE"},
                          Case{"\\velmora", "\\VELMORA"}, Case{"velmora", "\\VELMORA"},
                          Case{"c:x.txt", "C:\\X.TXT"}, Case{"d:\\a\\b\\c.", "D:\\A\\B\\C"}}) {
        PathName path;
        ASSERT_EQ(path.parse(c.text), kPathAccepted) << c.text;
        const char* first = path.buildFullPath();
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first, c.full);
        // The returned pointer is the one the object holds, not a separate copy for the caller.
        EXPECT_EQ(path.fullPath, first);
    }
}

TEST(PathNameFullPath, RebuiltOnEveryCallAndNoDoubledBackslash) {
    PathName path;
    // The directory is given with a closing backslash, and the join must not add a second.
    ASSERT_EQ(path.setParts('a', "\\dir\\", "file", "c", 0), kPathAccepted);
    EXPECT_STREQ(path.buildFullPath(), "A:\\DIR\\FILE.C");
    // An empty extension counts as given, so it clears the old "C" even while the other parts are
    // kept.
    ASSERT_EQ(path.setParts(0, nullptr, "other", "", 1), kPathAccepted);
    EXPECT_STREQ(path.buildFullPath(), "A:\\DIR\\OTHER");
}

class PathNameMemory : public ::testing::Test {
  protected:
    // The failure setting lives outside the PathName objects. Resetting it here keeps it from
    // reaching later tests, also when an ASSERT ends a test early.
    void TearDown() override { failAllocationsAfter(-1); }
};

TEST_F(PathNameMemory, FailedDirectoryCopyAnswers8) {
    PathName path;
    // With 0 the very next allocation fails, which for this text is the copy of the directory.
    failAllocationsAfter(0);
    EXPECT_EQ(path.parse("c:\\windev\\x"), kPathNoMemory);
    EXPECT_EQ(path.status, 8);
    EXPECT_EQ(path.directory, nullptr);
    // Without a directory to copy nothing is allocated.
    PathName plain;
    EXPECT_EQ(plain.parse("velmora"), kPathAccepted);
}

TEST_F(PathNameMemory, FailedFullPathIsNoneWithStatus8) {
    PathName path;
    ASSERT_EQ(path.parse("velmora"), kPathAccepted);
    failAllocationsAfter(0);
    EXPECT_EQ(path.buildFullPath(), nullptr);
    EXPECT_EQ(path.status, 8);
}

TEST_F(PathNameMemory, LongTextWithoutMemoryAnswers8) {
    PathName path;
    failAllocationsAfter(0);
    // With memory the same text is answered as a directory too long, so an allocation is needed
    // before that answer is reached.
    EXPECT_EQ(path.parse(kEighty.c_str()), kPathNoMemory);
}

TEST_F(PathNameMemory, ConstructorParseOutOfMemorySetsStatus) {
    failAllocationsAfter(0);
    // A constructor has no code to return, so status is where the failure has to be read.
    PathName path("c:\\windev\\x", nullptr);
    EXPECT_EQ(path.status, 8);
}

TEST_F(PathNameMemory, CopiesDuplicateTheTexts) {
    PathName path;
    ASSERT_EQ(path.parse("c:\\windev\\sdkpaint.exe"), kPathAccepted);
    ASSERT_NE(path.buildFullPath(), nullptr);

    PathName copy(path);
    EXPECT_EQ(copy.status, 0);
    ASSERT_NE(copy.directory, nullptr);
    // Two objects holding the same pointer would both release it, so the texts must be equal at
    // different addresses.
    EXPECT_NE(copy.directory, path.directory);
    EXPECT_STREQ(copy.directory, "\\WINDEV");
    ASSERT_NE(copy.fullPath, nullptr);
    EXPECT_NE(copy.fullPath, path.fullPath);
    EXPECT_STREQ(copy.fullPath, "C:\\WINDEV\\SDKPAINT.EXE");
    EXPECT_STREQ(copy.name, "SDKPAINT");

    PathName assigned;
    ASSERT_EQ(assigned.parse("d:\\other\\x"), kPathAccepted);
    assigned = path;
    EXPECT_STREQ(assigned.directory, "\\WINDEV");
    EXPECT_NE(assigned.directory, path.directory);
    // Assigning an object to itself must not release the text before it has been copied.
    assigned = assigned;
    EXPECT_STREQ(assigned.directory, "\\WINDEV");

    failAllocationsAfter(1); // the directory copy works, the full path copy fails
    PathName starved(path);
    // A copy that runs out of memory keeps what it already has, marks the failure in status and
    // leaves the missing text null.
    EXPECT_EQ(starved.status, 8);
    EXPECT_STREQ(starved.directory, "\\WINDEV");
    EXPECT_EQ(starved.fullPath, nullptr);
}

TEST(PathName, ReleaseTextsLeavesTheObjectUsable) {
    PathName path;
    ASSERT_EQ(path.parse("c:\\windev\\x"), kPathAccepted);
    path.buildFullPath();
    path.releaseTexts();
    EXPECT_EQ(path.directory, nullptr);
    EXPECT_EQ(path.fullPath, nullptr);
    // The released pointers are null, so a new parse can allocate again without touching the old
    // texts.
    EXPECT_EQ(path.parse("c:\\windev\\x"), kPathAccepted);
}

} // namespace
} // namespace vlm
