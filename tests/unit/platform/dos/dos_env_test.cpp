/*
 * Checks how host environment variables look to the DOS program. The fixture maps C: and A: to
 * host directories and keeps one directory outside both. Each table entry sets a variable to a
 * host value, then compares what getEnv returns and stores. Paths under a mapped drive are turned
 * into drive paths, and what cannot be expressed that way is reported as not set.
 */
#include "support/dos_fixture.h"

namespace vlm::dos::test {
namespace {

class DosEnv : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', "c");
        a_ = map('A', "a");
        makeDirs("c/temp");
        makeDirs("a/bin");
        makeDirs("outside");
        initDrives();
    }
    std::string c_, a_;
};

// Values already in DOS form pass through unchanged. PATH is taken entry by entry: in the mixed
// list, /usr/bin and the empty entry drop out and the two mapped ones are joined with a semicolon.
// If no entry is left, the variable counts as unset.
TEST_F(DosEnv, VariablesAreSeenInDosForm) {
    struct Case {
        const char* name;
        std::string host;
        bool set;
        std::string dos;
    } cases[] = {
        {"TEMP", c_ + "/temp", true, "C:\\temp"},
        {"TEMP", c_ + "/temp/", true, "C:\\temp"},
        {"TMP", c_, true, "C:\\"},
        {"TEMP", "D:\\TEMP", true, "D:\\TEMP"},
        {"TEMP", "c:\\tmp", true, "c:\\tmp"},
        {"TEMP", at("outside"), false, ""},
        {"TEMP", "", false, ""},
        {"INIT", c_ + "/new/place", true, "C:\\new\\place"},
        {"TEMP", c_ + "/T\xc3\x89MP", true, "C:\\T\x90MP"}, // code page 437 bytes
        {"TEMP", c_ + "/long directory", false, ""},        // not a name DOS sees
        {"TEMP", c_ + "/t\xe9mp", false, ""},
        {"PATH", c_ + "/temp:/usr/bin::" + a_ + "/bin", true, "C:\\temp;A:\\bin"},
        {"PATH", "C:\\DOS;D:\\TOOLS;", true, "C:\\DOS;D:\\TOOLS;"},
        {"PATH", "/usr/bin:" + at("outside"), false, ""},
    };
    for (const Case& c : cases) {
        setEnv(c.name, c.host);
        // The marker shows that a refused variable leaves the caller's string alone.
        std::string value = "unchanged";
        EXPECT_EQ(getEnv(c.name, value), c.set) << c.name << "=" << c.host;
        EXPECT_EQ(value, c.set ? c.dos : "unchanged") << c.name << "=" << c.host;
        ::unsetenv(c.name);
    }
}

TEST_F(DosEnv, OnlyTheFourVariablesExist) {
    std::string value;
    EXPECT_FALSE(getEnv("TEMP", value));
    setEnv("HOME", c_);
    // HOME holds a path that C: could express, so it is refused for its name and not for its
    // value.
    EXPECT_FALSE(getEnv("HOME", value));
    setEnv("VLMSETUP_DRIVE_C", c_);
    EXPECT_FALSE(getEnv("VLMSETUP_DRIVE_C", value));
}

} // namespace
} // namespace vlm::dos::test
