/*
 * Puts one of the toolkit's boxes on the screen, waits for its answer and ends the program with a
 * line that tells the answer. runDialogTestStage finds the stage in kStages by exact name and
 * calls it. A stage that gets its answer hands it to finish, which restores the screen, prints the
 * line and exits with status 0, while the fatal stage goes straight to fatalError.
 */
#include "dialog_test_stage.h"

#include "containers/bitset.h"
#include "platform/host.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/console.h"
#include "ui/exits.h"
#include "ui/menu.h"

#include <cstdio>
#include <cstring>
#include <iterator>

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
    // The answer outlives the inner block, but the box must not: finish never returns, so a box
    // still in scope there would never be destroyed.
    Answer answer = Answer::No;
    {
        QuestionBox box(nullptr, 5, 20, "  Do you want to run\n       the test ?", questionScheme);
        if (box.boxStatus) fatalOutOfMemory();
        answer = runQuestion(box);
    }
    finish("Question answered %s\n", answer == Answer::Yes ? "Yes" : "No");
}

[[noreturn]] void menuStage() {
    static const char* const texts[] = {
        "Choose a colour", "---------------", "Red", "Green", "Blue", "Grey"};
    // Zero stands for no key, on the title and the separator. Grey takes its Y, at index 3 of the
    // text, because Green already has the G.
    static const std::uint16_t keys[] = {
        0, 0, menuKey('R', 0), menuKey('G', 0), menuKey('B', 0), menuKey('Y', 3)};
    const MenuItems items{6, texts, keys};
    // Item n has bit n - 1, so 0x3C, with bits 2 to 5 set, leaves the title and the separator out.
    const BitSet32 choosable(0x3C); // items 3 to 6
    MenuResult chosen;
    {
        Menu menu(nullptr, 4, 10, menuScheme, choosable, items);
        if (menu.status) fatalOutOfMemory();
        chosen = menu.run();
    }
    // Cancelling is tested first, so that texts is indexed by a chosen item only; item 3 gives
    // texts[2], "Red".
    finish("Menu chose %s\n",
           chosen.isCancelled() ? "nothing (cancelled)" : texts[chosen.item - 1]);
}

[[noreturn]] void messageStage() {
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

[[noreturn]] void fatalStage() {
    fatalError("Test fatal error - ", "detail");
}

struct Stage {
    const char* name;
    void (*run)(); // ends the program
};

// Every stage by its name.
constexpr Stage kStages[] = {{"question", questionStage},
                             {"menu", menuStage},
                             {"message", messageStage},
                             {"warning", warningStage},
                             {"fatal", fatalStage}};

} // namespace

bool runDialogTestStage(const char* name) {
    for (const Stage& stage : kStages)
        if (std::strcmp(name, stage.name) == 0) stage.run();
    // Reached for an unknown name only, since a stage that matches does not come back.
    return false;
}

const char* dialogTestStageName(int index) {
    return index >= 0 && index < static_cast<int>(std::size(kStages)) ? kStages[index].name
                                                                      : nullptr;
}

} // namespace vlm
