/*
 * Runs the installer's option dialogue and hands its results to the configuration. The dialogue
 * object holds the state that outlasts a single pass; a SelectionPass works on it by reference and
 * asks for drives, directory, models and options in that order. A pass ends as Confirmed, or as
 * Restart when the destination is refused, the user reselects for lack of space, or the choice is
 * not confirmed; run then starts another. Some results reach the configuration during the pass,
 * the others in handOverResults after a confirmed one.
 */
#include "options/dialogue.h"

#include "options/dialogue_screen.h"
#include "options/option_table.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/console.h"
#include "ui/exits.h"

#include <cstring>
#include <optional>

namespace vlm {

namespace {

constexpr std::uint16_t kSummaryKeys[kSummaryLineCount] = {};

} // namespace

const MenuItems summaryMenu{kSummaryLineCount, summaryLines, kSummaryKeys};

namespace {

constexpr int kHelpTop = 2, kHelpLeft = 3;
constexpr int kSummaryTop = 7, kSummaryLeft = 55;
constexpr int kRequiredTop = 20, kRequiredLeft = 39;
constexpr int kAvailableTop = 22, kAvailableLeft = 50;
constexpr int kPanelHeight = 3, kPanelWidth = 16;
constexpr int kQuestionTop = 16, kQuestionLeft = 5;
constexpr int kConfirmBit = 12; // SEL_CONFIRMED

constexpr const char* kRequiredTitle = "Required :";
constexpr const char* kAvailableTitle = "Available :";
constexpr const char* kShortageQuestion = " Insufficient free disk space\n\t    Reselect ?";
constexpr const char* kExitQuestion =
    "    Do you want to exit ?\n (Choose 'N' to reselect options)";

// A yes/no question in the dialogue's question box.
Answer ask(const char* text) {
    QuestionBox box(nullptr, kQuestionTop, kQuestionLeft, text, questionScheme);
    if (box.boxStatus) fatalOutOfMemory();
    return runQuestion(box);
}

// The lower-case letter of drive number 1 (A:) to 26 (Z:).
char driveLetter(std::int16_t drive) {
    // 0x60 is the code just before 'a', so drive 3 gives 'c'.
    return static_cast<char>(0x60 + drive);
}

enum class PassEnd { Restart, Confirmed };

// One selection pass: drives and base directory, memory models, the option questions
// with the running estimate, and the final decision. It works on the dialogue's state.
class SelectionPass {
  public:
    // estimate_ is built from pass_, and members are initialised in the order of their
    // declaration, so pass_ has to stay declared before estimate_.
    SelectionPass(OptionDialogue& dialogue, InstallConfig& config)
        : dialogue_(dialogue), pass_(dialogue.pass), config_(config),
          estimate_(pass_.workingSelection, config.requiredKb, dialogue.summarySet) {}

    PassEnd run() {
        DriveChoice& drives = dialogue_.drives;
        estimate_.startPass();
        reselect_ = false;
        // The summary and the selection live in the dialogue, so what an abandoned pass left in
        // them is cleared here.
        dialogue_.summarySet = BitSet16(0);
        pass_.workingSelection = 0;
        drives.enableDriveMenus();

        source_ = driveLetter(drives.askDrive(kSourcePrompt));
        destination_ = driveLetter(drives.askDrive(kDestinationPrompt));
        editDirectory(drives.baseDirectory, kBaseDirectoryPrompt, 1);
        // The free space that shortOfSpace compares later comes from this call. A refused
        // destination starts the pass again before any option is asked about.
        if (!drives.prepareDestination(config_, destination_, freeBytes_)) return PassEnd::Restart;

        // Raised for each pass, so that choosing Windows after a restart brings its settings
        // questions up again.
        pass_.windowsPending = 1;
        addProcessorBits();
        chooseModels();
        if (askOptions() == PassEnd::Restart) return PassEnd::Restart;

        config_.selection = pass_.workingSelection;
        // The confirmation is the question with bit kConfirmBit in askOptions. Without it the user
        // either leaves the program or, on any answer but Yes, begins a new pass; the unconfirmed
        // selection stored just above is then overwritten by that pass.
        if (!(pass_.workingSelection & SEL_CONFIRMED)) {
            if (ask(kExitQuestion) == Answer::Yes) {
                // The screen and the cursor are put back while the console is still open, since
                // exitProgram ends the run.
                restoreScreen(0);
                placeHardwareCursor();
                consoleClose();
                exitProgram(1);
            }
            pass_.workingSelection = 0;
            reselect_ = true;
        }
        config_.sourceDrive = source_;
        // prepareDestination has already written destinationPath.
        return reselect_ ? PassEnd::Restart : PassEnd::Confirmed;
    }

  private:
    // These bits are set in the selection by the machine and not by a question, and they go in
    // before the models and options are chosen.
    void addProcessorBits() {
        switch (processorClass()) {
        case ProcessorClass::I80386:
            // A 386 also runs 286 code, so it gets both bits.
            pass_.workingSelection |= SEL_CPU386 | SEL_CPU286;
            break;
        case ProcessorClass::I80286:
            pass_.workingSelection |= SEL_CPU286;
            break;
        case ProcessorClass::I8086:
            break;
        }
    }

    void chooseModels() {
        // The first entry of questionList supplies the help for the models, which is why
        // askOptions begins with entry 1. The window stays in scope until the model selection has
        // returned.
        MessageWindow help(nullptr, kHelpTop, kHelpLeft, messageScheme, questionList[0].help);
        if (help.status) fatalOutOfMemory();
        dialogue_.models.runModelSelection(pass_);
    }

    // The estimate in its box; it only grows within a pass, so the new text covers the old.
    void showRequired(FrameWindow& box) const {
        box.setTitle(kRequiredTitle);
        box.print(" %ld Kb", static_cast<long>(config_.requiredKb));
    }

    bool shortOfSpace() const {
        // The division rounds down: 5000000 free bytes count as 4882 Kb, enough for an estimate of
        // 4882 but short for 4883. The 64-bit cast keeps the comparison with the signed estimate a
        // signed one.
        return spaceCheck_ && static_cast<std::int64_t>(freeBytes_ / 1024) < config_.requiredKb;
    }

    // The option questions under the summary list and the two space panels.
    PassEnd askOptions() {
        // Both panels outlive a turn of the loop: they stay up over questions answered No and are
        // built anew after another answer, when the summary may have changed.
        std::optional<Menu> summary;
        std::optional<FrameWindow> required;
        for (int k = 1; !isEndMarker(questionList[k]); ++k) {
            // Question k stands for bit k + 1 of the selection, so the confirmation, bit 12, is
            // entry 11.
            const int bit = k + 1;
            if (!summary) {
                summary.emplace(nullptr, kSummaryTop | kMenuDisplayOnly, kSummaryLeft,
                                mainMenuScheme, dialogue_.summarySet, summaryMenu);
                if (summary->status) fatalOutOfMemory();
                required.emplace(nullptr, kRequiredTop, kRequiredLeft, kPanelHeight, kPanelWidth,
                                 mainMenuScheme, true);
                if (required->status) fatalOutOfMemory();
            }
            const std::int32_t figure = estimate_.figure(bit);
            showRequired(*required);

            OptionAnswer answer = OptionAnswer::No;
            {
                // This window has a block of its own so that it closes before the two panels below
                // are reset; the windows thus go in the reverse order of their opening.
                FrameWindow available(nullptr, kAvailableTop, kAvailableLeft, kPanelHeight,
                                      kPanelWidth, mainMenuScheme, true);
                if (available.status) fatalOutOfMemory();
                available.setTitle(kAvailableTitle);
                available.puts(dialogue_.drives.availableText);

                // A question with a figure of 0 is passed over and counts as No. The confirmation
                // is put whatever its figure, because run could not end the pass as Confirmed
                // without it.
                if (figure != 0 || bit == kConfirmBit) answer = askOption(k, figure);
                estimate_.accept(bit, answer);
                // The settings are asked for as soon as the selection holds Windows, before the
                // space check and the next question.
                if (pass_.windowsPending && (pass_.workingSelection & OPT_WINDOWS))
                    dialogue_.windows.askWindowsSettings(pass_);
                // The shortage is asked about with the estimate it was found with.
                showRequired(*required);
                if (shortOfSpace()) {
                    // This return skips the store into config_.selection; the windows still open
                    // are closed as their objects leave scope.
                    if (ask(kShortageQuestion) == Answer::Yes) return PassEnd::Restart;
                    freeBytes_ = 0;
                    spaceCheck_ = false;
                }
            }
            if (answer != OptionAnswer::No) {
                // The estimate box was opened after the summary and so goes first. The next turn
                // finds summary empty and opens both again.
                required.reset();
                summary.reset();
            }
        }
        return PassEnd::Confirmed;
    }

    OptionDialogue& dialogue_;
    SelectionState& pass_;
    InstallConfig& config_;
    OptionEstimate estimate_;
    std::uint32_t freeBytes_ = 0;
    // Off for the rest of the pass once the user goes on despite a shortage; a drive
    // with no free byte at all is still checked.
    bool spaceCheck_ = true;
    bool reselect_ = false;
    char source_ = 0;
    char destination_ = 0;
};

} // namespace

void OptionDialogue::run(InstallConfig& config) {
    // Read before DialogueScreen is built, so that it is the attribute from before the dialogue.
    savedAttribute = static_cast<std::uint8_t>(getConsoleAttr());
    DialogueScreen screen;
    showWelcomePages();
    for (;;) {
        // A new object for each pass starts with the space check on and no free space known, even
        // if the user chose to go on despite a shortage in the pass before.
        SelectionPass selectionPass(*this, config);
        if (selectionPass.run() == PassEnd::Confirmed) return;
    }
}

// Belongs after run has returned. The editor paths are copied and their storage is released, so
// the dialogue holds none afterwards; a path that was not given becomes an empty string.
void OptionDialogue::handOverResults(InstallConfig& config) {
    // The copies below go by these sizes; a change on one side alone stops the build instead of
    // overrunning an array.
    static_assert(sizeof config.windowsDirectory == sizeof windows.windowsDirectory);
    static_assert(sizeof config.editorPaths[0] == kEditorPathLength + 1);
    static_assert(sizeof config.editorPaths / sizeof config.editorPaths[0] == kEditorCount);
    config.summarySet = summarySet;
    std::memcpy(config.windowsDirectory, windows.windowsDirectory, sizeof config.windowsDirectory);
    config.clusterBytes = drives.clusterBytes;
    for (int k = 0; k < kEditorCount; ++k) {
        char* to = config.editorPaths[k];
        const char* path = windows.editorPaths[k];
        std::strncpy(to, path ? path : "", kEditorPathLength);
        // strncpy writes no terminator when the path has kEditorPathLength characters or more; the
        // array's extra byte is for this one.
        to[kEditorPathLength] = '\0';
        release(windows.editorPaths[k]);
        windows.editorPaths[k] = nullptr;
    }
    config.autoOpen = windows.autoOpen;
    config.updateProgramManager = windows.updateProgramManager;
}

void runOptionDialogue(InstallConfig& config) {
    OptionDialogue dialogue;
    dialogue.run(config);
    dialogue.handOverResults(config);
}

} // namespace vlm
