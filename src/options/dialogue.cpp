#include "options/dialogue.h"

#include "options/dialogue_screen.h"
#include "options/drives.h"
#include "options/models.h"
#include "options/option_estimate.h"
#include "options/option_table.h"
#include "options/selection_state.h"
#include "options/windows_settings.h"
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

BitSet16 summarySet(3);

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

// A yes/no question in the dialogue's question box: 1 for Yes, 0 for No.
int ask(const char* text) {
    QuestionBox box(nullptr, kQuestionTop, kQuestionLeft, text, questionScheme);
    if (box.boxStatus) fatalOutOfMemory();
    return runQuestion(box);
}

// The lower-case letter of drive number 1 (A:) to 26 (Z:).
char driveLetter(std::int16_t drive) {
    return static_cast<char>(0x60 + drive);
}

enum class PassEnd { Restart, Confirmed };

// One selection pass: drives and base directory, memory models, the option questions
// with the running estimate, and the final decision.
class SelectionPass {
  public:
    explicit SelectionPass(InstallConfig& config)
        : config_(config), estimate_(workingSelection, config.requiredKb, summarySet) {}

    PassEnd run() {
        estimate_.startPass();
        reselect_ = false;
        summarySet = BitSet16(0);
        workingSelection = 0;
        enableDriveMenus();

        source_ = driveLetter(askDrive(kSourcePrompt));
        destination_ = driveLetter(askDrive(kDestinationPrompt));
        editDirectory(baseDirectory, kBaseDirectoryPrompt, 1);
        if (!prepareDestination(config_, destination_, freeBytes_)) return PassEnd::Restart;

        windowsPending = 1;
        addProcessorBits();
        chooseModels();
        if (askOptions() == PassEnd::Restart) return PassEnd::Restart;

        config_.selection = workingSelection;
        if (!(workingSelection & SEL_CONFIRMED)) {
            if (ask(kExitQuestion)) {
                restoreScreen(0);
                placeHardwareCursor();
                consoleClose();
                exitProgram(1);
            }
            workingSelection = 0;
            reselect_ = true;
        }
        config_.sourceDrive = source_;
        // prepareDestination has already written destinationPath.
        return reselect_ ? PassEnd::Restart : PassEnd::Confirmed;
    }

  private:
    static void addProcessorBits() {
        switch (processorClass()) {
        case ProcessorClass::I80386:
            workingSelection |= SEL_CPU386 | SEL_CPU286;
            break;
        case ProcessorClass::I80286:
            workingSelection |= SEL_CPU286;
            break;
        case ProcessorClass::I8086:
            break;
        }
    }

    static void chooseModels() {
        MessageWindow help(nullptr, kHelpTop, kHelpLeft, messageScheme, questionList[0].help);
        if (help.status) fatalOutOfMemory();
        runModelSelection();
    }

    // The estimate in its box; it only grows within a pass, so the new text covers the old.
    void showRequired(FrameWindow& box) const {
        box.setTitle(kRequiredTitle);
        box.print(" %ld Kb", static_cast<long>(config_.requiredKb));
    }

    bool shortOfSpace() const {
        return spaceCheck_ && static_cast<std::int64_t>(freeBytes_ / 1024) < config_.requiredKb;
    }

    // The option questions under the summary list and the two space panels.
    PassEnd askOptions() {
        std::optional<Menu> summary;
        std::optional<FrameWindow> required;
        for (int k = 1; !isEndMarker(questionList[k]); ++k) {
            const int bit = k + 1;
            if (!summary) {
                summary.emplace(nullptr, kSummaryTop | kMenuDisplayOnly, kSummaryLeft,
                                mainMenuScheme, summarySet, summaryMenu);
                if (summary->status) fatalOutOfMemory();
                required.emplace(nullptr, kRequiredTop, kRequiredLeft, kPanelHeight, kPanelWidth,
                                 mainMenuScheme, true);
                if (required->status) fatalOutOfMemory();
            }
            const std::int32_t figure = estimate_.figure(bit);
            showRequired(*required);

            int answer = kOptionNo;
            {
                FrameWindow available(nullptr, kAvailableTop, kAvailableLeft, kPanelHeight,
                                      kPanelWidth, mainMenuScheme, true);
                if (available.status) fatalOutOfMemory();
                available.setTitle(kAvailableTitle);
                available.puts(availableText);

                if (figure != 0 || bit == kConfirmBit) answer = askOption(k, figure);
                estimate_.accept(bit, answer);
                if (windowsPending && (workingSelection & OPT_WINDOWS)) askWindowsSettings();
                // The shortage is asked about with the estimate it was found with.
                showRequired(*required);
                if (shortOfSpace()) {
                    if (ask(kShortageQuestion)) return PassEnd::Restart;
                    freeBytes_ = 0;
                    spaceCheck_ = false;
                }
            }
            if (answer != kOptionNo) {
                required.reset();
                summary.reset();
            }
        }
        return PassEnd::Confirmed;
    }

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

// The choices that the steps after the dialogue use go into the record; the editor texts
// are handed over.
void recordChoices(InstallConfig& config) {
    static_assert(sizeof config.windowsDirectory == sizeof windowsDirectory);
    static_assert(sizeof config.editorPaths[0] == kEditorPathLength + 1);
    std::memcpy(config.windowsDirectory, windowsDirectory, sizeof windowsDirectory);
    config.clusterBytes = clusterBytes;
    config.summarySet = summarySet;
    for (int k = 0; k < 3; ++k) {
        char* to = config.editorPaths[k];
        std::strncpy(to, editorPaths[k] ? editorPaths[k] : "", kEditorPathLength);
        to[kEditorPathLength] = '\0';
        release(editorPaths[k]);
        editorPaths[k] = nullptr;
    }
    config.autoOpen = autoOpen;
    config.updateProgramManager = updateProgramManager;
}

} // namespace

void runOptionDialogue(InstallConfig& config) {
    savedAttribute = static_cast<std::uint8_t>(getConsoleAttr());
    DialogueScreen screen;
    showWelcomePages();
    for (;;) {
        SelectionPass pass(config);
        if (pass.run() == PassEnd::Confirmed) {
            recordChoices(config);
            return;
        }
    }
}

} // namespace vlm
