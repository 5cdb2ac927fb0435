// The ends of the program: abort at the user's request, fatal errors and the stop for
// exhausted memory. Each runs in a child process; its host writes the final console text
// on standard error (line breaks as '|') when the program ends, so that the texts can be
// matched.
#include "ui/exits.h"

#include "install/archive_in_hand.h"
#include "install/member_temporary.h"
#include "platform/dos/cp437.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "platform/memory_host.h"
#include "support/program_values.h"
#include "support/read_only.h"
#include "support/temp_drive.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace vlm::test {
namespace {

namespace fs = std::filesystem;

std::string rowOf(const MemoryHost& m, int r) {
    std::string row;
    for (int c = 0; c < 80; ++c) row += char(m.charAt(r, c));
    return row;
}

class FinalTextHost : public MemoryHost {
  public:
    void shutdown() override {
        if (!finalText()) return;
        std::string text = finalConsoleText(video_, cursorRow_, cursorCol_);
        for (char& c : text)
            if (c == '\n') c = '|';
        std::fprintf(stderr, "final text: %s\n", text.c_str());
        std::fflush(stderr);
    }
};

class ExitsDeathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setHost(&machine);
        consoleReset();
        closeEventQueue();
        resetExitValues();
        dir_ = makeTempDirectory("vlm-exits-");
        ASSERT_FALSE(dir_.empty());
        environment_.save();
        ::setenv("VLMSETUP_DRIVE_C", dir_.c_str(), 1);
        dos::initDrives();
        eventQueue();
    }
    void TearDown() override {
        archive_.reset();
        closeEventQueue();
        consoleReset();
        failAllocationsAfter(-1);
        setHost(nullptr);
        environment_.restore();
        dos::initDrives();
        removeTempDirectory(dir_);
    }

    // A half-written local copy on drive C, open for writing, taken as the installation
    // takes it.
    void makeLocalCopy() {
        Stream* stream = dos::openFile("C:\\COPY.VLM", "wb");
        ASSERT_NE(stream, nullptr);
        stream->write("partial", 7);
        archive_.emplace();
        archive_->adoptLocalCopy(copyOf("C:\\COPY.VLM"), stream);
    }
    static char* copyOf(const char* path) {
        char* copy = static_cast<char*>(allocate(std::strlen(path) + 1));
        std::strcpy(copy, path);
        return copy;
    }
    bool copyExists() const { return fs::exists(dir_ + "/COPY.VLM"); }

    FinalTextHost machine;
    std::string dir_;
    // The archive in hand whose local copy the ends delete.
    std::optional<ArchiveInHand> archive_;

  private:
    SavedEnvironment environment_{isDriveVariable};
};

TEST_F(ExitsDeathTest, YesToTheExitQuestionPrintsTheAbortTexts) {
    machine.pushKey(0x011B);
    machine.pushKey('y');
    EXPECT_EXIT(waitForInput(0), testing::ExitedWithCode(1),
                "final text: Thank you for supporting our products.\\|\\|VLMSETUP for text "
                "terminals.\\|NB VLMSETUP may have created some unwanted subdirectories "
                "and.or files\\|\\|Installation aborted at user request\\|");
}

TEST_F(ExitsDeathTest, AbortDeletesTheLocalCopyBetweenTheAbortTexts) {
    makeLocalCopy();
    ASSERT_TRUE(copyExists());
    machine.pushKey(0x011B);
    machine.pushKey(0x1C0D); // Enter: YES is the default
    EXPECT_EXIT(waitForInput(0), testing::ExitedWithCode(1),
                "and.or files\\|\\|Deleted temporary file C:.COPY.VLM\\|\\|Installation "
                "aborted at user request");
    EXPECT_FALSE(copyExists());
}

TEST_F(ExitsDeathTest, AnUndeletableLocalCopyIsNamed) {
    archive_.emplace();
    archive_->adoptLocalCopy(copyOf("C:\\GONE.VLM"), nullptr);
    EXPECT_EXIT(abortAtUserRequest(), testing::ExitedWithCode(1),
                "\\|\\|Unable to delete temporary file C:.GONE.VLM\\|\\|Installation aborted");
}

TEST_F(ExitsDeathTest, AfterAFortyColumnStartTheAbortTextsWrapAtFortyColumns) {
    savedVideoMode = 1;
    EXPECT_EXIT(abortAtUserRequest(), testing::ExitedWithCode(1),
                "NB VLMSETUP may have created some unwant\\|ed subdirectories");
}

TEST_F(ExitsDeathTest, FatalErrorIgnoresEveryKeyButEscape) {
    machine.pushKey('a');
    machine.pushKey(0x1C0D);
    machine.pushKey('y');
    machine.setMouse(1, 21, 10);
    // With no Escape the wait runs out of input: the run ends with the machine's status 2.
    EXPECT_EXIT(fatalError("Test fatal error - ", "detail"), testing::ExitedWithCode(2),
                "waits for input");
}

TEST_F(ExitsDeathTest, FatalErrorShowsItsTextsAndEndsOnEscape) {
    makeLocalCopy();
    machine.pushKey('a');
    // Escape comes only once the window shows the title and both texts.
    machine.queueStep([](MemoryHost& m) {
        if (rowOf(m, 20).find("[Fatal Error - Press Escape to Exit to System]") !=
                std::string::npos &&
            rowOf(m, 21).substr(3, 25) == "Test fatal error - detail")
            m.pushKey(0x011B);
    });
    EXPECT_EXIT(fatalError("Test fatal error - ", "detail"), testing::ExitedWithCode(1),
                "final text: Thank you for supporting our products.\\|\\|VLMSETUP for text "
                "terminals.\\|\\|Deleted temporary file C:.COPY.VLM\\|FATAL ERROR :\\|\\|Test "
                "fatal error - detail\\|\n");
    EXPECT_FALSE(copyExists());
}

// The stop for exhausted memory leaves no temporary file either: closing and removing the
// copy needs no memory, and the copy is named before the out-of-memory text.
TEST_F(ExitsDeathTest, OutOfMemoryDeletesTheLocalCopy) {
    makeLocalCopy();
    EXPECT_EXIT(fatalOutOfMemory(), testing::ExitedWithCode(1),
                "terminals.\\|\\|Deleted temporary file C:.COPY.VLM\\|FATAL ERROR :\\|\\|Out of "
                "memory\\|");
    EXPECT_FALSE(copyExists());
}

TEST_F(ExitsDeathTest, AnExitQuestionWithoutMemoryStopsForOutOfMemory) {
    failAllocationsAfter(0);
    EXPECT_EXIT(confirmExit(), testing::ExitedWithCode(1), "FATAL ERROR :\\|\\|Out of memory");
}

TEST_F(ExitsDeathTest, AFatalErrorWindowWithoutMemoryStopsForOutOfMemory) {
    failAllocationsAfter(0);
    EXPECT_EXIT(fatalError("a", "b"), testing::ExitedWithCode(1), "Out of memory");
}

TEST_F(ExitsDeathTest, AWarningWithoutMemoryStopsForOutOfMemory) {
    failAllocationsAfter(0);
    EXPECT_EXIT(showWarning("x"), testing::ExitedWithCode(1), "Out of memory");
}

// The clean-ups that higher layers register run where the ends used to do their work: the
// restore clean-up inside every screen restore, the abort clean-up between the abort texts
// and after the restore of a fatal end or of the stop for exhausted memory.
void markRestore() {
    consolePuts("<restore>");
}
void markAbort() {
    consolePuts("<abort>");
}

TEST_F(ExitsDeathTest, RegisteredCleanUpsRunAtTheirPlaceInEachEnd) {
    const struct {
        const char* name;
        void (*end)();
        const char* text;
    } cases[] = {
        {"abort", [] { abortAtUserRequest(); },
         "terminals.\\|<restore>NB VLMSETUP may have created some unwanted subdirectories "
         "and.or files\\|<abort>\\|Installation aborted at user request\\|"},
        {"fatal error", [] { fatalError("a", "b"); },
         "terminals.\\|<restore><abort>FATAL ERROR :\\|\\|ab\\|\n"},
        {"out of memory", [] { fatalOutOfMemory(); },
         "terminals.\\|<restore><abort>FATAL ERROR :\\|\\|Out of memory\\|\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRestoreCleanUp(markRestore);
        setAbortCleanUp(markAbort);
        machine.pushKey(0x011B); // ends the fatal-error window
        EXPECT_EXIT(c.end(), testing::ExitedWithCode(1), c.text);
    }
}

// The member being expanded, beside the local copy: every end removes its temporary file
// without a word, and names one that cannot be removed.
TEST_F(ExitsDeathTest, EveryEndRemovesTheTemporaryOfTheMemberBeingExpanded) {
    const struct {
        const char* name;
        void (*end)();
    } cases[] = {
        {"abort", [] { abortAtUserRequest(); }},
        {"fatal error", [] { fatalError("a", "b"); }},
        {"out of memory", [] { fatalOutOfMemory(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                makeLocalCopy();
                MemberTemporaries temporaries;
                MemberTemporary temporary(temporaries);
                if (temporary.create("C:\\VCC.EXE") != 0) std::exit(3);
                temporary.stream()->write("part of it", 10);
                machine.pushKey(0x011B); // ends the fatal-error window
                c.end();
            },
            testing::ExitedWithCode(1), "Deleted temporary file C:.COPY.VLM\\|");
        EXPECT_FALSE(fs::exists(dir_ + "/VCC~.$$$"));
        EXPECT_FALSE(fs::exists(dir_ + "/VCC.EXE"));
    }

    fs::create_directory(dir_ + "/LOCKED");
    if (!writeProtect(dir_ + "/LOCKED"))
        GTEST_SKIP() << "this file system cannot write-protect a directory for root";
    undoWriteProtect(dir_ + "/LOCKED");
    EXPECT_EXIT(
        {
            MemberTemporaries temporaries;
            MemberTemporary temporary(temporaries);
            if (temporary.create("C:\\LOCKED\\VCC.EXE") != 0) std::exit(3);
            writeProtect(dir_ + "/LOCKED");
            abortAtUserRequest();
        },
        testing::ExitedWithCode(1),
        "and.or files\\|\\|Unable to delete temporary file C:.LOCKED.VCC~....\\|\\|Installation "
        "aborted");
    undoWriteProtect(dir_ + "/LOCKED");
}

void markSecond() {
    consolePuts("<second>");
}

// Each temporary file of the installation has its own step: added steps run in the order
// they were added, each once however often it was added; set leaves only its own.
TEST_F(ExitsDeathTest, AbortCleanUpsAddedRunEachOnceInTheirOrder) {
    setAbortCleanUp(markAbort);
    addAbortCleanUp(markSecond);
    addAbortCleanUp(markAbort);
    addAbortCleanUp(markSecond);
    EXPECT_EXIT(abortAtUserRequest(), testing::ExitedWithCode(1),
                "and.or files\\|<abort><second>\\|Installation aborted");
    setAbortCleanUp(markSecond);
    EXPECT_EXIT(fatalOutOfMemory(), testing::ExitedWithCode(1), "terminals.\\|<second>FATAL ERROR");
}

// A step with its object runs with that object, in its place among the others, and no
// longer once the object has taken it off; the same step with another object is a step of
// its own.
void markObject(void* object) {
    consolePuts(static_cast<const char*>(object));
}

TEST_F(ExitsDeathTest, StepsWithAnObjectRunWithItUntilTakenOff) {
    static char first[] = "<first>", second[] = "<second object>";
    setAbortCleanUp(markAbort);
    addAbortCleanUp(markObject, first);
    addAbortCleanUp(markObject, second);
    addAbortCleanUp(markObject, first);
    addAbortCleanUp(markSecond);
    EXPECT_EXIT(abortAtUserRequest(), testing::ExitedWithCode(1),
                "and.or files\\|<abort><first><second object><second>\\|Installation aborted");
    removeAbortCleanUp(markObject, first);
    EXPECT_EXIT(fatalOutOfMemory(), testing::ExitedWithCode(1),
                "terminals.\\|<abort><second object><second>FATAL ERROR");
    removeAbortCleanUp(markObject, second);
    addAbortCleanUp(markObject, first);
    EXPECT_EXIT(fatalOutOfMemory(), testing::ExitedWithCode(1),
                "terminals.\\|<abort><second><first>FATAL ERROR");
}

// The local copy and the member temporaries belong to the objects of a run: once those
// are gone, an abort names no file of theirs.
TEST_F(ExitsDeathTest, AnAbortAfterTheRunsObjectsAreGoneNamesNoTemporaryFile) {
    // On the heap, so that a step left behind would be a use after free.
    auto archive = std::make_unique<ArchiveInHand>();
    Stream* stream = dos::openFile("C:\\COPY.VLM", "wb");
    ASSERT_NE(stream, nullptr);
    archive->adoptLocalCopy(copyOf("C:\\COPY.VLM"), stream);
    auto temporaries = std::make_unique<MemberTemporaries>();
    {
        MemberTemporary temporary(*temporaries);
        ASSERT_EQ(temporary.create("C:\\VCC.EXE"), 0);
    }
    temporaries.reset();
    archive.reset();
    EXPECT_FALSE(copyExists());
    EXPECT_FALSE(fs::exists(dir_ + "/VCC~.$$$"));
    EXPECT_EXIT(abortAtUserRequest(), testing::ExitedWithCode(1),
                "and.or files\\|\\|Installation aborted at user request\\|\n");
}

} // namespace
} // namespace vlm::test
