/*
 * Checks which host names count as DOS names, how wildcards match them, and how findFirst and
 * findNext walk a directory. The first two tests call the name functions directly and need no
 * drives. The rest search a small tree on A: whose file sizes are known, so a listing shows name,
 * kind and size in one string. A search is started by findFirst and continued by findNext on the
 * same FindData until the result is not 0.
 */
#include "dos/dos_fixture.h"
#include "platform/dos_names.h"

namespace vlm::dos::test {
namespace {

// A leading dot marks a hidden name and counts towards the eight characters: .profile has eight
// and is accepted, .toolong1 has nine and is refused.
TEST(DosNames, OnlyEightDotThreeNamesAreDosNames) {
    struct Case {
        const char* name;
        bool valid, hidden;
    } cases[] = {
        {"readme.z", true, false},
        {"VLM30.GRP", true, false},
        {"progman.)(", true, false},
        {"$$", true, false},
        {"12345678.123", true, false},
        {"123456789", false, false},
        {"a.1234", false, false},
        {"a.b.c", false, false},
        {"x.", false, false},
        {"two words", false, false},
        {"a+b", false, false},
        {"t\xc3\xa9st", false, false},
        {".vde.cfg", true, true},
        {".profile", true, true},
        {".", false, false},
        {"..", false, false},
        {"", false, false},
        {".toolong1", false, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so the check below passes only if dosName
        // really sets it.
        bool hidden = !c.hidden;
        EXPECT_EQ(detail::dosName(c.name, &hidden), c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(hidden, c.hidden) << c.name;
        }
    }
}

// Name and extension are matched apart: a pattern without a dot asks for an empty extension, so *
// takes README but not README.Z. A question mark may also stand for no character at the end of a
// field, so A?.TXT takes A.TXT.
TEST(DosNames, WildcardsMatchFieldByFieldIgnoringCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"README.Z", "*.*", true},       {"README", "*.*", true},
        {"README", "*", true},           {"README.Z", "*", false},
        {"a.vlm", "*.VLM", true},        {"A.VL", "*.vlm", false},
        {"A.TXT", "A?.TXT", true},       {"AB.TXT", "a?.txt", true},
        {"ABC.TXT", "A?.TXT", false},    {"README.Z", "readme.z", true},
        {"README.Z", "readme", false},   {"X", "*.", true},
        {"ABCDEFGH.T", "ABCD*.?", true}, {"AB.T", "*B.T", true},
        {"VDE.CFG", "vde.cfg", true},    {".VDE.CFG", "vde.cfg", false},
        {".vde.cfg", "*.cfg", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::matchesPattern(c.name, c.pattern), c.match)
            << c.name << " ~ " << c.pattern;
}

class DosFind : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        map('A', "a");
        // Each file holds its own name, so its size is the length of the name: 5 for A.VLM. The
        // ten-character longername is no DOS name and must stay out of the listings.
        for (const char* name : {"b.vlm", "A.VLM", "c.Vlm", "readme.z", "longername.vlm"})
            writeFile(std::string("a/") + name, name);
        writeFile("a/.hid.vlm", "hidden!");
        // A directory that fits *.vlm, to show that it is listed only when directories are asked
        // for.
        makeDirs("a/d.vlm");
        makeDirs("a/Sub");
        writeFile("a/Sub/x.txt", "12345");
        initDrives();
    }
    std::vector<std::string> list(const std::string& pattern, unsigned attrib) {
        std::vector<std::string> names;
        FindData found;
        for (int r = findFirst(pattern, attrib, found); r == 0; r = findNext(found)) {
            std::string entry = found.name;
            if (found.attrib & kAttrDirectory) entry += "/";
            if (found.attrib & kAttrHidden) entry += "(h)";
            names.push_back(entry + ":" + std::to_string(found.size));
        }
        return names;
    }
};

TEST_F(DosFind, MatchesComeSortedIgnoringCaseWithTheAttributesAsked) {
    using V = std::vector<std::string>;
    EXPECT_EQ(list("A:*.vlm", 0), (V{"A.VLM:5", "b.vlm:5", "c.Vlm:5"}));
    // The directory attribute adds directories to the plain files instead of replacing them; their
    // size is 0.
    EXPECT_EQ(list("a:\\*.VLM", kAttrDirectory), (V{"A.VLM:5", "b.vlm:5", "c.Vlm:5", "d.vlm/:0"}));
    EXPECT_EQ(list("A:.\\*.vlm", kAttrHidden),
              (V{".hid.vlm(h):7", "A.VLM:5", "b.vlm:5", "c.Vlm:5"}));
    // Without a drive letter the search runs on the current drive, A: here.
    EXPECT_EQ(list("*.z", 0), (V{"readme.z:8"}));
    EXPECT_EQ(list("A:\\SUB\\*.*", 0), (V{"x.txt:5"}));
    EXPECT_EQ(list("A:\\sub\\X.TXT", 0), (V{"x.txt:5"}));
    EXPECT_EQ(list("A:\\*.none", 0), V{});
    EXPECT_EQ(list("A:\\missing\\*.*", 0), V{});
    EXPECT_EQ(list("A:\\", 0), V{});
    // An unmapped drive, like a missing directory, just finds nothing; the critical-error handler
    // is not called.
    EXPECT_EQ(list("Q:*.*", 0), V{});
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosFind, FileSizeBySearchSeesHiddenFilesButNotDirectories) {
    EXPECT_EQ(fileSizeBySearch("A:\\sub\\x.txt"), 5);
    EXPECT_EQ(fileSizeBySearch("A:\\.HID.VLM"), 7);
    EXPECT_EQ(fileSizeBySearch("A:\\sub"), -1);
    EXPECT_EQ(fileSizeBySearch("A:\\nothere.txt"), -1);
}

TEST_F(DosFind, AFileRemovedDuringASearchIsPassedOver) {
    FindData found;
    ASSERT_EQ(findFirst("A:*.vlm", 0, found), 0);
    EXPECT_STREQ(found.name, "A.VLM");
    // b.vlm would have been the next match; findNext must go on to c.Vlm instead of failing or
    // reporting a file that is gone.
    fs::remove(at("a/b.vlm"));
    ASSERT_EQ(findNext(found), 0);
    EXPECT_STREQ(found.name, "c.Vlm");
    EXPECT_EQ(findNext(found), -1);
    // A finished search stays finished when asked again.
    EXPECT_EQ(findNext(found), -1);
}

} // namespace
} // namespace vlm::dos::test
