/*
 * Runs one sample dialogue, picked by name, on the console and ends the program with a line
 * reporting its result. The question, menu, message and warning stages all finish through the same
 * exit, which restores the screen before printing, so control does not come back from them. A name
 * that matches no stage returns false to the caller.
 */
#include "app/dialog_test_stage.h"

#include "containers/bitset.h"
#include "platform/host.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/console.h"
#include "ui/exits.h"
#include "ui/menu.h"

#include <cstdio>
#include <cstring>

namespace vlm {

namespace {

// The completion screen, a closing line of the stage, and a normal end.
[[noreturn]] void finish(const char* format, const char* value) {
    restoreScreen(1);
    consolePrintf(format, value);
    placeHardwareCursor();
    consoleClose();
    exitProgram(0);
}

[[noreturn]] void questionStage() {
    int answer = 0;
    {
        QuestionBox box(nullptr, 5, 20, "  Do you want to run\n       the test ?", questionScheme);
        if (box.boxStatus) fatalOutOfMemory();
        answer = runQuestion(box);
    }
    finish("Question answered %s\n", answer ? "Yes" : "No");
}

[[noreturn]] void menuStage() {
    static const char* const texts[] = {
        "Choose a colour", "---------------", "Red", "Green", "Blue", "Grey"};
    // Grey answers to Y, its character at index 3, because Green already has G; the heading and
    // rule have no key.
    static const std::uint16_t keys[] = {
        0, 0, menuKey('R', 0), menuKey('G', 0), menuKey('B', 0), menuKey('Y', 3)};
    const MenuItems items{6, texts, keys};
    // 0x3C sets bits 2 to 5, and bit 0 stands for item 1.
    const BitSet32 choosable(0x3C); // items 3 to 6
    int chosen = 0;
    {
        Menu menu(nullptr, 4, 10, menuScheme, choosable, items);
        if (menu.status) fatalOutOfMemory();
        chosen = menu.run();
    }
    // Choices count from 1, so 3 gives texts[2], "Red"; zero or less means cancelled.
    finish("Menu chose %s\n", chosen > 0 ? texts[chosen - 1] : "nothing (cancelled)");
}

[[noreturn]] void messageStage() {
    // Declared outside the block because the text must outlive the box.
    char code[16];
    {
        MessageWindow box(nullptr, 3, 5, messageScheme,
                          "This is a test message.\n\tPress any key or click.");
        if (box.status) fatalOutOfMemory();
        const int result = waitForInput(0);
        std::snprintf(code, sizeof code, "%d", result);
    }
    finish("Wait ended with code %s\n", code);
}

[[noreturn]] void warningStage() {
    showWarning("Test warning number %d", 1);
    finish("Warning dismissed%s\n", "");
}

} // namespace

bool runDialogTestStage(const char* name) {
    if (std::strcmp(name, "question") == 0) questionStage();
    if (std::strcmp(name, "menu") == 0) menuStage();
    if (std::strcmp(name, "message") == 0) messageStage();
    if (std::strcmp(name, "warning") == 0) warningStage();
    if (std::strcmp(name, "fatal") == 0) fatalError("Test fatal error - ", "detail");
    return false;
}

} // namespace vlm
