/*
 * Checks the rules for DOS names and the directory searches built on them. Four table-driven tests
 * call the name functions directly; the DosFind tests then go through drive A:, mapped onto a host
 * folder, with findFirst, findNext, fileSizeBySearch and openFile. Host files are spelled in UTF-8
 * and DOS paths in code page 437 bytes, so the same name appears in two spellings depending on
 * which side a line looks at.
 */
#include "platform/dos/dos_names.h"
#include "support/dos_fixture.h"

namespace vlm::dos::test {
namespace {

// dosName judges a host name as it stands and shortens nothing: "123456789" and "x." are refused
// here, though readComponent cuts or trims such names. A leading dot is allowed and marks the name
// hidden. Device names are refused in either case and with an extension.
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
        {"t\xc3\xa9st", true, false}, // code page 437 0x82, spelled in UTF-8
        {"L\xc3\x89"
         "AME.TXT",
         true, false},                      // 0x90
        {"ESPA\xc3\x91OL", true, false},    // 0xA5
        {"t\xe9st", false, false},          // not UTF-8
        {"\xe2\x82\xac.txt", false, false}, // a euro sign: not in the code page
        {"\xc3\xa9\xcc\x81", false, false}, // a combining accent: not in the code page
        {"\xe0\x81\x81", false, false},     // an overlong spelling of 'A'
        {"CON", false, false},
        {"con.txt", false, false},
        {"Lpt3.X", false, false},
        {"COM5", true, false},
        {".vde.cfg", true, true},
        {".profile", true, true},
        {".", false, false},
        {"..", false, false},
        {"", false, false},
        {".toolong1", false, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a valid name fails the check if dosName
        // leaves the flag unset.
        bool hidden = !c.hidden;
        EXPECT_EQ(detail::dosName(c.name, &hidden), c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(hidden, c.hidden) << c.name;
        }
    }
}

// A typed component is cut to eight and three characters and loses trailing dots and spaces:
// "LONGNAME1.TEXT" is read as "LONGNAME.TEX". Case is kept. Device names are refused after the
// trimming too, as "NUL." shows.
TEST(DosNames, ComponentsAreReadAsDosReadsThem) {
    struct Case {
        const char* component;
        const char* read; // nullptr: names nothing
    } cases[] = {
        {"VELMORA.", "VELMORA"},
        {"velmora. . ", "velmora"},
        {"LONGNAME1.TXT", "LONGNAME.TXT"},
        {"LONGNAME1.TEXT", "LONGNAME.TEX"},
        {"readme.z", "readme.z"},
        {"L\x90"
         "AME.TXT",
         "L\x90"
         "AME.TXT"},
        {".vde.cfg", ".vde.cfg"},
        {"a<b>|", nullptr},
        {"a*.txt", nullptr},
        {"two words", nullptr},
        {"a.b.c", nullptr},
        {"...", nullptr},
        {"tab\tx", nullptr},
        {"del\x7f", nullptr},
        {"CON", nullptr},
        {"con.txt", nullptr},
        {"NUL.", nullptr},
        {"LPT1.DOC", nullptr},
        {"COM4", nullptr},
        {"AUX.X.", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        const bool named = detail::readComponent(c.component, out);
        EXPECT_EQ(named, c.read != nullptr) << c.component;
        // The test of c.read keeps a null pointer out of the comparison with a std::string.
        if (named && c.read) {
            EXPECT_EQ(out, c.read) << c.component;
        }
    }
}

TEST(DosNames, BytesFromTheHighHalfAreSpelledInUtf8BothWays) {
    std::string all;
    // The counter is an int so that it can reach 0x100 and end the loop; an unsigned char would
    // wrap to 0.
    for (int b = 0x20; b < 0x100; ++b) all += static_cast<char>(b);
    const std::string host = detail::hostSpelling(all);
    // The literal is split after \x90 because the A that follows is a hexadecimal digit and would
    // join the escape. The backslash passes through unchanged, so whole paths can be converted.
    EXPECT_EQ(detail::hostSpelling("ESPA\xa5OL\\L\x90"
                                   "AME.TXT"),
              "ESPA\xc3\x91OL\\L\xc3\x89"
              "AME.TXT");
    std::string back;
    // The round trip requires a separate spelling for each of the 224 bytes; two bytes sharing one
    // could not both come back.
    ASSERT_TRUE(detail::codePageName(host, back));
    EXPECT_EQ(back, all);
    EXPECT_FALSE(detail::codePageName("t\xe9st", back));
    EXPECT_FALSE(detail::codePageName("\xce\xb2", back)); // beta: the code page has sharp s
}

// Name and extension are matched apart. "*" has an empty extension, so it matches README but not
// README.Z. A "?" also matches where the name has run out, as "A?.TXT" does with A.TXT, and an
// overlong pattern is cut like a component.
TEST(DosNames, WildcardsMatchFieldByFieldIgnoringCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"README.Z", "*.*", true},
        {"README", "*.*", true},
        {"README", "*", true},
        {"README.Z", "*", false},
        {"a.vlm", "*.VLM", true},
        {"A.VL", "*.vlm", false},
        {"A.TXT", "A?.TXT", true},
        {"AB.TXT", "a?.txt", true},
        {"ABC.TXT", "A?.TXT", false},
        {"README.Z", "readme.z", true},
        {"README.Z", "readme", false},
        {"X", "*.", true},
        {"ABCDEFGH.T", "ABCD*.?", true},
        {"AB.T", "*B.T", true},
        {"VDE.CFG", "vde.cfg", true},
        {".VDE.CFG", "vde.cfg", false},
        {".vde.cfg", "*.cfg", true},
        {"LONGNAME.TXT", "LONGNAME1.TXT", true},
        {"\x82T\x90.TXT", "\x82t\x90.txt", true}, // case ignored for A to Z only
        {"\x82.TXT", "\x90.TXT", false},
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
        // Each file holds its own name, so its size is the length of the name: 5 for A.VLM.
        // longername.vlm does not fit eight and three, so no listing expects it.
        for (const char* name : {"b.vlm", "A.VLM", "c.Vlm", "readme.z", "longername.vlm"})
            writeFile(std::string("a/") + name, name);
        writeFile("a/.hid.vlm", "hidden!");
        // A directory whose name fits *.vlm, so that only the attributes asked for keep it out of
        // a listing.
        makeDirs("a/d.vlm");
        makeDirs("a/Sub");
        writeFile("a/Sub/x.txt", "12345");
        initDrives();
    }
    std::vector<std::string> list(const std::string& pattern, unsigned attrib) {
        std::vector<std::string> names;
        FindData found;
        // Any result but 0 ends the loop, so a search that fails outright gives an empty list.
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
    EXPECT_EQ(list("a:\\*.VLM", kAttrDirectory), (V{"A.VLM:5", "b.vlm:5", "c.Vlm:5", "d.vlm/:0"}));
    // The hidden file comes in addition to the normal ones, and first, since a dot sorts before
    // the letters.
    EXPECT_EQ(list("A:.\\*.vlm", kAttrHidden),
              (V{".hid.vlm(h):7", "A.VLM:5", "b.vlm:5", "c.Vlm:5"}));
    EXPECT_EQ(list("*.z", 0), (V{"readme.z:8"}));
    EXPECT_EQ(list("A:\\SUB\\*.*", 0), (V{"x.txt:5"}));
    EXPECT_EQ(list("A:\\sub\\X.TXT", 0), (V{"x.txt:5"}));
    // No match, a missing directory, a bare root and an unmapped drive all give an empty list, and
    // none may raise a critical error.
    EXPECT_EQ(list("A:\\*.none", 0), V{});
    EXPECT_EQ(list("A:\\missing\\*.*", 0), V{});
    EXPECT_EQ(list("A:\\", 0), V{});
    EXPECT_EQ(list("Q:*.*", 0), V{});
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosFind, FileSizeBySearchSeesHiddenFilesButNotDirectories) {
    EXPECT_EQ(fileSizeBySearch("A:\\sub\\x.txt"), 5);
    EXPECT_EQ(fileSizeBySearch("A:\\.HID.VLM"), 7);
    EXPECT_EQ(fileSizeBySearch("A:\\sub"), -1);
    EXPECT_EQ(fileSizeBySearch("A:\\nothere.txt"), -1);
}

// Names with bytes from 0x80 up are found, opened and created by their code page 437
// bytes; on the host they are spelled in UTF-8. Host names DOS cannot see are not listed.
TEST_F(DosFind, NamesFromTheHighHalfAreFoundOpenedAndCreated) {
    writeFile("a/ESPA\xc3\x91OL/L\xc3\x89"
              "AME.TXT",
              "hola");
    writeFile("a/\xc3\x84RCHIV.vlm", "archive");
    writeFile("a/t\xe9st.vlm", "latin-1");
    writeFile("a/\xe2\x82\xac.vlm", "euro");
    writeFile("a/LONGNAME1.vlm", "long");
    initDrives();
    using V = std::vector<std::string>;
    // The byte \x8e sorts after the ASCII letters. The other three files added to the root are
    // left out: one is not UTF-8, one has a euro sign and one is too long.
    EXPECT_EQ(list("A:*.vlm", 0), (V{"A.VLM:5", "b.vlm:5", "c.Vlm:5", "\x8eRCHIV.vlm:7"}));
    EXPECT_EQ(list("A:\\espa\xa5ol\\*.*", 0), (V{"L\x90"
                                                 "AME.TXT:4"}));
    EXPECT_EQ(fileSizeBySearch("A:\\ESPA\xa5OL\\L\x90"
                               "AME.TXT"),
              4);
    Stream* in = openFile("A:\\\x8erchiv.VLM", "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->length(), 7);
    destroy(in);
    // As a DOS byte \xe9 is not an accented e, and the host file with that raw byte cannot be
    // reached by it. Nor does \x82, the code page's accented e, lead there: its host spelling is
    // \xc3\xa9.
    EXPECT_EQ(openFile("A:\\t\xe9st.vlm", "rb"), nullptr);
    EXPECT_EQ(fileSizeBySearch("A:\\t\x82st.vlm"), -1);

    Stream* out = openFile("A:\\ESPA\xa5OL\\\x82T\x82.TXT", "wb");
    ASSERT_NE(out, nullptr);
    destroy(out);
    EXPECT_TRUE(exists(at("a/ESPA\xc3\x91OL/\xc3\xa9T\xc3\xa9.TXT")));
    // The lower-case t still finds the file, while \x82 is the same byte in both spellings.
    EXPECT_EQ(fileSizeBySearch("A:\\ESPA\xa5OL\\\x82t\x82.txt"), 0);
    EXPECT_EQ(makeDirectory("A:\\\x9b"), 0);
    EXPECT_TRUE(fs::is_directory(at("a/\xc2\xa2")));
}

// The search must check that an entry still exists before giving it out: b.vlm is next in order
// when it is removed, and c.Vlm comes instead. Calls after the end keep returning -1.
TEST_F(DosFind, AFileRemovedDuringASearchIsPassedOver) {
    FindData found;
    ASSERT_EQ(findFirst("A:*.vlm", 0, found), 0);
    EXPECT_STREQ(found.name, "A.VLM");
    fs::remove(at("a/b.vlm"));
    ASSERT_EQ(findNext(found), 0);
    EXPECT_STREQ(found.name, "c.Vlm");
    EXPECT_EQ(findNext(found), -1);
    EXPECT_EQ(findNext(found), -1);
}

} // namespace
} // namespace vlm::dos::test
