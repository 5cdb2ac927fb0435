// The readme registry: the names and keys it keeps, and the menu that picks one, with its
// count taken at the first pick and its long lists that scroll.
#include "support/display_fixture.h"

#include "ui/menu.h"

#include <optional>
#include <string>
#include <vector>

namespace vlm::test {
namespace {

TEST_F(DisplayTest, RegisteringKeepsNamesAfterTheLastBackslashWithTheirKeys) {
    EXPECT_EQ(readmes.registerReadme(nullptr), 0);
    EXPECT_EQ(readmes.registerReadme("C:\\VELMORA\\readme\\install.txt"), 1);
    EXPECT_EQ(readmes.registerReadme("C:\\VELMORA\\readme\\Tools.doc"), 2);
    EXPECT_EQ(readmes.registerReadme("plain"), 3);
    EXPECT_EQ(readmes.registerReadme(nullptr), 3);
    ASSERT_EQ(readmes.readmeCount, 3);
    EXPECT_STREQ(readmes.readmeNames[0], "install.txt");
    EXPECT_STREQ(readmes.readmeNames[1], "Tools.doc");
    EXPECT_STREQ(readmes.readmeNames[2], "plain");
    // The first character, as the menu compares keys, at position 0 of the item.
    EXPECT_EQ(readmes.readmeKeys[0], menuKey('I', 0));
    EXPECT_EQ(readmes.readmeKeys[1], menuKey('T', 0));
    EXPECT_EQ(readmes.readmeKeys[2], menuKey('P', 0));
}

TEST_F(DisplayTest, PickingWithoutReadmeFilesGivesNothingWithoutAMenu) {
    display();
    EXPECT_EQ(readmes.pickReadme(), std::nullopt);
    EXPECT_EQ(readmes.readmeMenuCount, 0);
}

TEST_F(DisplayTest, TheMenuListsTheNamesAndAnswersKeysAndEscape) {
    display();
    addReadme("alpha.txt", "A\n");
    addReadme("beta.txt", "B\n");
    machine.queueStep([this](MemoryHost& m) {
        // The menu is on the screen at row 4, column 4, one item a row.
        EXPECT_NE(textAt(5, 4, 20).find("alpha.txt"), std::string::npos);
        EXPECT_NE(textAt(6, 4, 20).find("beta.txt"), std::string::npos);
        m.typeText("b");
    });
    EXPECT_EQ(readmes.pickReadme(), MenuResult::chosen(2));
    EXPECT_EQ(readmes.readmeMenuCount, 2);
    machine.pushKey(kWordEscape);
    EXPECT_EQ(readmes.pickReadme(), MenuResult::cancelled());
    machine.pushKey(kWordEnter);
    EXPECT_EQ(readmes.pickReadme(), MenuResult::chosen(1));
}

TEST_F(DisplayTest, TheMenuCountIsTakenAtTheFirstPick) {
    display();
    addReadme("alpha.txt", "A\n");
    machine.pushKey(kWordEscape);
    EXPECT_EQ(readmes.pickReadme(), MenuResult::cancelled());
    addReadme("beta.txt", "B\n");
    machine.typeText("b"); // not in the menu: the menu waits on
    machine.pushKey(kWordEscape);
    EXPECT_EQ(readmes.pickReadme(), MenuResult::cancelled());
}

// More readme files than rows below the menu's top: the menu keeps its place and look and
// scrolls, so that every file can be picked by key letter, by the arrows or by the mouse.
TEST_F(DisplayTest, EveryReadmeOfALongListCanBePicked) {
    display();
    for (char letter = 'A'; letter <= 'Y'; ++letter) // 25 files, A.TXT to Y.TXT
        readmes.registerReadme((std::string("C:\\VELMORA\\readme\\") + letter + ".TXT").c_str());
    constexpr std::uint16_t kWordUp = 0x4800;
    const struct {
        const char* name;
        std::vector<std::uint16_t> keys;
        int item;
    } cases[] = {
        {"key letter of the last", {'y'}, 25},
        {"Up from the first wraps to the last", {kWordUp, kWordEnter}, 25},
        {"Down twenty times", std::vector<std::uint16_t>(20, kWordDown), 21},
        {"key letter inside the first page", {'c'}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint16_t> keys = c.keys;
        if (keys.back() == kWordDown) keys.push_back(kWordEnter);
        machine.queueStep([&](MemoryHost& m) {
            // The menu at row 4, column 4, 18 items shown in its frame down to row 23.
            EXPECT_NE(textAt(5, 4, 12).find("A.TXT"), std::string::npos);
            EXPECT_NE(textAt(22, 4, 12).find("R.TXT"), std::string::npos);
            EXPECT_EQ(machine.charAt(23, 4), 0xC8) << "the frame's lower left corner";
            for (std::uint16_t k : keys) m.pushKey(k);
        });
        EXPECT_EQ(readmes.pickReadme(), MenuResult::chosen(c.item));
        EXPECT_FALSE(machine.stepsLeft());
    }
}

TEST_F(DisplayTest, APressOnTheMenusLowerFrameScrollsTheList) {
    display();
    for (char letter = 'A'; letter <= 'Y'; ++letter)
        readmes.registerReadme((std::string("C:\\VELMORA\\readme\\") + letter + ".TXT").c_str());
    std::string lastRow;
    machine.queueStep([](MemoryHost& m) { m.setMouse(1, 23, 8); }); // the lower frame line
    machine.queueStep([](MemoryHost& m) { m.setMouse(0, 23, 8); });
    machine.queueStep([&](MemoryHost& m) {
        lastRow = textAt(22, 4, 12);
        m.setMouse(1, 22, 8); // the item now on the last row
    });
    EXPECT_EQ(readmes.pickReadme(), MenuResult::chosen(19));
    EXPECT_NE(lastRow.find("S.TXT"), std::string::npos) << lastRow;
}

} // namespace
} // namespace vlm::test
