// The search of PATH for a file: element order, roots, trailing backslashes, empty and
// missing elements, and PATH given in host form.
#include "support/stage_fixture.h"

namespace vlm::test {
namespace {

class FindOnPathTest : public StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        makeFile(root / "C" / "WINDOWS" / "WIN.INI");
        makeFile(root / "C" / "win.ini");
        makeFile(root / "D" / "TOOLS" / "sdkpaint.exe");
        fs::create_directories(root / "C" / "TEMP");
    }
    // The answer as a string ("(none)" for nullptr); the text is released.
    static std::string find(const char* name) {
        char* found = findOnPath(name);
        if (!found) return "(none)";
        std::string text = found;
        release(found);
        return text;
    }
};

TEST_F(FindOnPathTest, UnsetPathFindsNothing) {
    EXPECT_EQ(find("win.ini"), "(none)");
}

TEST_F(FindOnPathTest, TheFirstElementHoldingTheFileGivesItsDirectory) {
    const struct {
        const char* path;
        const char* file;
        const char* found;
    } cases[] = {
        {"C:\\WINDOWS", "win.ini", "C:\\WINDOWS"},
        {"C:\\WINDOWS\\", "win.ini", "C:\\WINDOWS"},
        {"C:\\", "win.ini", "C:"},
        {"C:\\;C:\\WINDOWS", "win.ini", "C:"},
        {"C:\\WINDOWS;C:\\", "win.ini", "C:\\WINDOWS"},
        {"D:\\NOPE;;C:\\TEMP;c:\\windows", "WIN.INI", "c:\\windows"},
        {"C:\\TEMP;C:\\WINDOWS;D:\\TOOLS", "sdkpaint.exe", "D:\\TOOLS"},
        {"C:\\TEMP;E:\\;D:\\", "sdkpaint.exe", "(none)"},
        {"C:\\WINDOWS", "win.in?", "C:\\WINDOWS"},
    };
    for (const auto& c : cases) {
        ::setenv("PATH", c.path, 1);
        EXPECT_EQ(find(c.file), c.found) << c.path << " for " << c.file;
    }
}

TEST_F(FindOnPathTest, AHostPathIsSearchedInItsDosForm) {
    const std::string host = "/nowhere/bin:" + (root / "D" / "TOOLS").string();
    ::setenv("PATH", host.c_str(), 1);
    EXPECT_EQ(find("sdkpaint.exe"), "D:\\TOOLS");
}

} // namespace
} // namespace vlm::test
