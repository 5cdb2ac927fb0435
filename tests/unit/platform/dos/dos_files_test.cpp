/*
 * Checks file operations on drives mapped to host directories: opening, creating, replacing,
 * renaming, removing, file times and the DOS error codes they give. The fixture maps C: and D:,
 * and the tests prepare entries directly on the host, such as hard links, symbolic links, FIFOs
 * and read-only files. They then act through DOS paths and read the host files back, so that a
 * refusal is checked both by its code and by the bytes left behind. Most also require that the
 * critical error handler was not asked.
 */
#include "support/dos_fixture.h"
#include "support/read_only.h"

#include <sys/stat.h>

namespace vlm::dos::test {
namespace {

class DosFiles : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', "c");
        map('D', "d");
        initDrives();
    }
    std::string c_;
};

// Text mode writes each line feed as carriage return and line feed, and reading turns the pair
// back into one. Reading also ends at the byte 0x1A, so what follows it is never returned as a
// line.
TEST_F(DosFiles, TextModeWritesAndReadsDosLineEnds) {
    Stream* out = openFile("C:\\vde.cfg", "wt");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->puts("one\ntwo\n"), 0);
    EXPECT_EQ(out->close(), 0);
    destroy(out);
    EXPECT_EQ(readHost(c_ + "/vde.cfg"), "one\r\ntwo\r\n");

    writeFile("c/vde.cfg", "one\r\ntwo\r\n\x1Atrailing");
    Stream* in = openFile("c:\\VDE.CFG", "rt");
    ASSERT_NE(in, nullptr);
    char line[32];
    ASSERT_NE(in->getLine(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "one\n");
    ASSERT_NE(in->getLine(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "two\n");
    EXPECT_EQ(in->getLine(line, sizeof line), nullptr);
    destroy(in);

    Stream* raw = openFile("C:\\vde.cfg", "rb");
    ASSERT_NE(raw, nullptr);
    // Binary mode sees the whole file: two lines of 5 bytes, the 0x1A byte and the 8 letters of
    // "trailing" make 19.
    EXPECT_EQ(raw->length(), 19);
    destroy(raw);
}

TEST_F(DosFiles, NewFilesTakeTheProgramsSpellingAndMissingDirectoriesFail) {
    Stream* s = openFile("C:\\New.Txt", "wb");
    ASSERT_NE(s, nullptr);
    destroy(s);
    // The new entry gets the case used in the call and is not folded to upper case.
    EXPECT_TRUE(exists(c_ + "/New.Txt"));
    EXPECT_EQ(openFile("C:\\nodir\\x.txt", "wb"), nullptr);
    EXPECT_EQ(openFile("C:\\missing.txt", "rb"), nullptr);
    EXPECT_EQ(openFile("C:\\", "rb"), nullptr);
    EXPECT_EQ(openFile("C:\\*.txt", "wb"), nullptr);
    makeDirs("c/dir");
    EXPECT_EQ(openFile("C:\\dir", "rb"), nullptr);
    ASSERT_EQ(::mkfifo((c_ + "/fifo").c_str(), 0644), 0);
    EXPECT_EQ(openFile("C:\\fifo", "rb"), nullptr); // would block on a FIFO
    EXPECT_TRUE(criticalLog().calls.empty());
}

// The codes tell the cases apart: 5 for a directory that exists, the root included, 80 when a file
// has the name, and 3 when the parent directory or the drive is missing.
TEST_F(DosFiles, MakeDirectoryAnswersWithDosCodes) {
    EXPECT_EQ(makeDirectory("C:\\Velmora"), 0);
    EXPECT_TRUE(fs::is_directory(c_ + "/Velmora"));
    EXPECT_EQ(makeDirectory("C:\\VELMORA"), 5); // already there
    writeFile("c/afile", "x");
    EXPECT_EQ(makeDirectory("C:\\AFILE"), 80);
    EXPECT_EQ(makeDirectory("C:\\no\\such"), 3);
    EXPECT_EQ(makeDirectory("C:\\"), 5);
    EXPECT_EQ(makeDirectory("Q:\\x"), 3);
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosFiles, RemoveAndRenameFollowDosRules) {
    writeFile("c/progman.ini", "ini");
    writeFile("c/progman.)(", "new");
    writeFile("c/progman.bak", "old");
    makeDirs("c/dir");
    EXPECT_EQ(renameFile("C:\\progman.ini", "C:\\PROGMAN.BAK"), -1); // never replaces
    // The old backup has to go first, because a rename onto a taken name fails. After this the two
    // renames can move the current file aside and put the new one in its place.
    EXPECT_EQ(removeFile("C:\\PROGMAN.BAK"), 0);
    EXPECT_EQ(renameFile("C:\\progman.ini", "C:\\progman.bak"), 0);
    EXPECT_EQ(renameFile("C:\\progman.)(", "C:\\progman.ini"), 0);
    EXPECT_EQ(readHost(c_ + "/progman.ini"), "new");
    EXPECT_EQ(readHost(c_ + "/progman.bak"), "ini");
    EXPECT_EQ(renameFile("C:\\progman.ini", "D:\\progman.ini"), -1); // not the same drive
    EXPECT_EQ(renameFile("C:\\gone", "C:\\there"), -1);
    EXPECT_EQ(removeFile("C:\\gone"), -1);
    EXPECT_EQ(removeFile("C:\\dir"), -1);
    EXPECT_TRUE(fs::is_directory(c_ + "/dir"));
}

// A replacement is one rename over the old entry: the entry keeps the host's spelling and
// the old file's permissions, another name of the old file keeps the old bytes, and a
// missing name is made as spelled.
TEST_F(DosFiles, ReplaceFilePutsANewFileInTheOldOnesPlace) {
    writeFile("c/PROGMAN.INI", "old");
    ASSERT_EQ(::chmod((c_ + "/PROGMAN.INI").c_str(), 0600), 0);
    // The second hard link lies outside the drive and shows the old file's bytes. If the
    // replacement wrote into the old file instead of taking over its entry, this name would read
    // "new".
    ASSERT_EQ(::link((c_ + "/PROGMAN.INI").c_str(), at("other-name").c_str()), 0);
    writeFile("c/progman.)(", "new");
    EXPECT_EQ(replaceFile("C:\\progman.)(", "C:\\progman.ini"), 0);
    // The source entry has moved, so the directory holds a single entry and the first one found
    // must be the target. Its name is still in the host's capitals although the call used lower
    // case.
    EXPECT_EQ(fs::directory_iterator(c_)->path().filename(), "PROGMAN.INI");
    EXPECT_FALSE(exists(c_ + "/progman.)("));
    EXPECT_EQ(readHost(c_ + "/PROGMAN.INI"), "new");
    EXPECT_EQ(readHost(at("other-name")), "old");
    struct stat st {};
    ASSERT_EQ(::stat((c_ + "/PROGMAN.INI").c_str(), &st), 0);
    // The source was made without setting its mode, so 0600 can be relied on only if the
    // replacement takes it from the old file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    writeFile("c/progman.)(", "first");
    // With no old file to take a spelling from, the target is named as in the call.
    EXPECT_EQ(replaceFile("C:\\PROGMAN.)(", "C:\\New.Ini"), 0);
    EXPECT_EQ(readHost(c_ + "/New.Ini"), "first");
    EXPECT_TRUE(criticalLog().calls.empty());
}

// What a replacement refuses, with the DOS code: the old file stays as it was.
TEST_F(DosFiles, ReplaceFileRefusesWhatDosWouldNotChange) {
    writeFile("c/new.tmp", "new");
    writeFile("c/open.ini", "open");
    writeFile("elsewhere.ini", "outside");
    makeDirs("c/dir");
    makeDirs("c/inside");
    writeFile("c/inside/target.ini", "target");
    ASSERT_EQ(::symlink(at("elsewhere.ini").c_str(), (c_ + "/out.ini").c_str()), 0);
    // This link stays within the drive, and a target reached through it is refused all the same.
    // The link below does the same for the source: it names a good file but is not accepted in its
    // place.
    ASSERT_EQ(::symlink("inside", (c_ + "/linked").c_str()), 0);
    ASSERT_EQ(::symlink("new.tmp", (c_ + "/tmplink").c_str()), 0);
    // This stream stays open through the whole table, which is what makes open.ini a sharing
    // violation. The missing source aimed at the same file gives file not found instead, so the
    // source is judged first there.
    Stream* reading = openFile("C:\\OPEN.INI", "rb");
    ASSERT_NE(reading, nullptr);
    const struct {
        const char* from;
        const char* to;
        int code;
    } cases[] = {
        {"C:\\new.tmp", "C:\\dir", kAccessDenied},
        {"C:\\new.tmp", "C:\\open.ini", kSharingViolation},
        {"C:\\new.tmp", "C:\\out.ini", kAccessDenied},
        {"C:\\new.tmp", "C:\\linked\\target.ini", kAccessDenied},
        {"C:\\tmplink", "C:\\fresh.ini", kAccessDenied},
        {"C:\\dir", "C:\\fresh.ini", kAccessDenied},
        {"C:\\gone", "C:\\open.ini", kFileNotFound},
        {"C:\\new.tmp", "D:\\new.ini", kNotSameDevice},
        {"C:\\new.tmp", "C:\\nodir\\x.ini", kPathNotFound},
    };
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(replaceFile(c.from, c.to, &error), -1) << c.from << " over " << c.to;
        EXPECT_EQ(error, c.code) << c.from << " over " << c.to;
    }
    destroy(reading);
    EXPECT_EQ(readHost(c_ + "/open.ini"), "open");
    EXPECT_EQ(readHost(at("elsewhere.ini")), "outside");
    EXPECT_EQ(readHost(c_ + "/inside/target.ini"), "target");
    // One source serves all the refusals, so it must neither be moved nor changed by any of them.
    EXPECT_EQ(readHost(c_ + "/new.tmp"), "new");
    EXPECT_TRUE(fs::is_directory(c_ + "/dir"));
    EXPECT_FALSE(exists(c_ + "/fresh.ini"));

    writeFile("c/wmt.ini", "AutoOpen=Yes");
    // This part comes last because a skip leaves the test at once; the checks above have run by
    // then.
    if (!vlm::test::writeProtect(c_ + "/wmt.ini"))
        GTEST_SKIP() << "running as root and the file system cannot make a file immutable";
    cleanup_ = [this] { vlm::test::undoWriteProtect(c_ + "/wmt.ini"); };
    int error = 0;
    EXPECT_EQ(replaceFile("C:\\new.tmp", "C:\\WMT.INI", &error), -1);
    EXPECT_EQ(error, kAccessDenied);
    EXPECT_EQ(readHost(c_ + "/wmt.ini"), "AutoOpen=Yes");
    EXPECT_TRUE(criticalLog().calls.empty());
}

// A file open for reading is never truncated or removed, by whatever name it is reached:
// creating it or removing it is a sharing violation.
TEST_F(DosFiles, AFileOpenForReadingIsNeitherTruncatedNorRemoved) {
    writeFile("c/disk.vlm", "archive bytes");
    // Both names lead to the same file, and the stream is opened under just one of them. Refusing
    // OTHER.VLM therefore takes a comparison of the files themselves, not of their paths.
    ASSERT_EQ(::link((c_ + "/disk.vlm").c_str(), (c_ + "/other.vlm").c_str()), 0);
    Stream* reading = openFile("C:\\DISK.VLM", "rb");
    ASSERT_NE(reading, nullptr);
    for (const char* name : {"C:\\disk.vlm", "C:\\OTHER.VLM", "c:\\.\\Disk.Vlm"}) {
        int error = 0;
        EXPECT_EQ(openFile(name, "wb", &error), nullptr) << name;
        EXPECT_EQ(error, kSharingViolation) << name;
        // The code is reset so that a value left by the failed open cannot pass for the one from
        // removeFile.
        error = 0;
        EXPECT_EQ(removeFile(name, &error), -1) << name;
        EXPECT_EQ(error, kSharingViolation) << name;
    }
    char bytes[32] = {};
    EXPECT_EQ(reading->read(bytes, sizeof bytes), 13u);
    EXPECT_STREQ(bytes, "archive bytes");
    EXPECT_EQ(readHost(c_ + "/disk.vlm"), "archive bytes");
    EXPECT_EQ(readHost(c_ + "/other.vlm"), "archive bytes");
    destroy(reading);
    EXPECT_TRUE(criticalLog().calls.empty());

    // Once the stream is gone, the calls refused above succeed, so the refusal lasts only as long
    // as the reader.
    Stream* s = openFile("C:\\disk.vlm", "wb");
    ASSERT_NE(s, nullptr);
    destroy(s);
    EXPECT_EQ(removeFile("C:\\other.vlm"), 0);
}

// Creating over an existing file makes a new file: another name of the old one (a hard
// link) keeps its bytes.
TEST_F(DosFiles, CreatingOverAFileNeverWritesThroughItsOtherNames) {
    writeFile("outside.txt", "outside");
    ASSERT_EQ(::link(at("outside.txt").c_str(), (c_ + "/x.txt").c_str()), 0);
    for (const char* mode : {"wb", "wt"}) {
        Stream* s = openFile("C:\\X.TXT", mode);
        ASSERT_NE(s, nullptr) << mode;
        EXPECT_EQ(s->puts("member\n"), 0);
        EXPECT_EQ(s->close(), 0);
        destroy(s);
        // Creating has to give the entry a new file. Truncating the old one would change the bytes
        // seen under the outside name.
        EXPECT_EQ(readHost(at("outside.txt")), "outside") << mode;
    }
    // The last pass used text mode, hence the carriage return; the pass before it wrote a bare
    // line feed.
    EXPECT_EQ(readHost(c_ + "/x.txt"), "member\r\n");
}

// A file that is itself read-only, in a directory that is not: DOS's access denied, with
// no question, whatever the mode that would change it.
TEST_F(DosFiles, AReadOnlyFileIsAccessDeniedWithoutAQuestion) {
    writeFile("c/wmt.ini", "AutoOpen=Yes");
    if (!vlm::test::writeProtect(c_ + "/wmt.ini"))
        GTEST_SKIP() << "running as root and the file system cannot make a file immutable";
    cleanup_ = [this] { vlm::test::undoWriteProtect(c_ + "/wmt.ini"); };
    int error = 0;
    // Two of these modes would create the file anew and two would change it in place. The first
    // two need a check of the file itself, since its directory would allow the old entry to be
    // removed.
    for (const char* mode : {"wb", "r+b", "wt", "r+t"}) {
        error = 0;
        EXPECT_EQ(openFile("C:\\WMT.INI", mode, &error), nullptr) << mode;
        EXPECT_EQ(error, kAccessDenied) << mode;
    }
    error = 0;
    EXPECT_EQ(removeFile("C:\\wmt.ini", &error), -1);
    EXPECT_EQ(error, kAccessDenied);
    Stream* in = openFile("C:\\wmt.ini", "rb");
    ASSERT_NE(in, nullptr);
    destroy(in);
    EXPECT_EQ(readHost(c_ + "/wmt.ini"), "AutoOpen=Yes");
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosFiles, FileTimesRoundTripInLocalTime) {
    // The zone is one hour ahead of UTC in winter and two in summer, so the June and January cases
    // need different offsets. tzset makes the C library take up the new value, and both steps are
    // undone at the end.
    setEnv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
    writeFile("c/member.txt", "m");
    // The last two cases are the first and last moments a DOS time stamp can hold. The seconds are
    // even because DOS stores them in steps of two.
    const DateTime cases[] = {
        {1994, 6, 15, 13, 45, 30}, // summer time
        {1995, 1, 10, 23, 59, 58}, // winter time
        {1980, 1, 1, 0, 0, 0},
        {2107, 12, 31, 23, 59, 58},
    };
    for (const DateTime& when : cases) {
        ASSERT_EQ(setFileTime("C:\\MEMBER.TXT", when), 0);
        DateTime back;
        ASSERT_EQ(getFileTime("C:\\member.txt", back), 0);
        EXPECT_EQ(back.year, when.year);
        EXPECT_EQ(back.month, when.month);
        EXPECT_EQ(back.day, when.day);
        EXPECT_EQ(back.hour, when.hour);
        EXPECT_EQ(back.minute, when.minute);
        EXPECT_EQ(back.second, when.second);
    }
    struct stat st {};
    ASSERT_EQ(::stat((c_ + "/member.txt").c_str(), &st), 0);
    // The value is above 4294967295, so it does not fit even an unsigned 32-bit time.
    EXPECT_EQ(st.st_mtime, 4354815598); // 2107-12-31 23:59:58 CET is 22:59:58 UTC
    DateTime none;
    EXPECT_EQ(getFileTime("C:\\absent.txt", none), -1);
    EXPECT_EQ(setFileTime("C:\\absent.txt", none), -1);
    ::unsetenv("TZ");
    ::tzset();
}

// A stream that cannot get its own storage is told apart from a file that cannot be opened,
// so that the caller can stop for want of memory.
TEST_F(DosFiles, AnOpenWithoutMemoryForItsStreamSaysSo) {
    writeFile("c/old.txt", "old");
    // The number says how many allocations succeed before one fails: 0 hits the first one, 1 the
    // second. With -1 the open runs undisturbed, and a failure then has to carry some code other
    // than the one for memory.
    const struct {
        const char* path;
        const char* mode;
        long allocationsBefore; // -1: none fails
        bool opened;
        bool noMemory;
    } cases[] = {
        {"C:\\old.txt", "rb", 0, false, true},    {"C:\\old.txt", "rb", 1, false, true},
        {"C:\\new.txt", "wb", 0, false, true},    {"C:\\old.txt", "rb", -1, true, false},
        {"C:\\none.txt", "rb", -1, false, false}, {"C:\\nodir\\x.txt", "wb", -1, false, false},
    };
    for (const auto& c : cases) {
        // The trace text is built before the failure is armed, because making the string may
        // allocate as well.
        SCOPED_TRACE(std::string(c.path) + " " + c.mode + " " +
                     std::to_string(c.allocationsBefore));
        int error = 0;
        failAllocationsAfter(c.allocationsBefore, 1);
        Stream* s = openFile(c.path, c.mode, &error);
        // Disarmed right after the call, so that the checks below can allocate freely.
        failAllocationsAfter(-1);
        EXPECT_EQ(s != nullptr, c.opened);
        EXPECT_EQ(error == kInsufficientMemory, c.noMemory);
        if (!c.opened) {
            // A null stream must come with a reason, also where the exact code is not compared.
            EXPECT_NE(error, 0);
        }
        destroy(s);
    }
    EXPECT_EQ(readHost(c_ + "/old.txt"), "old");
    // The create that ran out of memory must leave no empty file behind.
    EXPECT_FALSE(exists(c_ + "/new.txt"));
}

// DOS's create-new: a name that any entry has is refused (kFileExists; a link that leads
// out of the drive or nowhere cannot be reached at all), and nothing that has it changes.
TEST_F(DosFiles, CreateNewRefusesEveryNameThatIsTaken) {
    writeFile("c/old.txt", "old");
    makeDirs("c/dir");
    writeFile("c/dir/target.txt", "target");
    writeFile("outside.txt", "outside");
    // The three links differ in where they lead: to a file on the drive, to a file outside it, and
    // to nothing. The first counts as an existing file, the other two as access denied.
    ASSERT_EQ(::symlink("dir/target.txt", (c_ + "/inlink.txt").c_str()), 0);
    ASSERT_EQ(::symlink(at("outside.txt").c_str(), (c_ + "/link.txt").c_str()), 0);
    ASSERT_EQ(::symlink(at("nowhere.txt").c_str(), (c_ + "/dangling.txt").c_str()), 0);
    const struct {
        const char* taken;
        int error;
    } cases[] = {
        {"C:\\OLD.TXT", kFileExists},        {"C:\\dir", kFileExists},
        {"C:\\INLINK.TXT", kFileExists},     {"C:\\LINK.TXT", kAccessDenied},
        {"C:\\dangling.txt", kAccessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken);
        int error = 0;
        EXPECT_EQ(createNewFile(c.taken, &error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(readHost(c_ + "/dir/target.txt"), "target");
    EXPECT_EQ(readHost(c_ + "/old.txt"), "old");
    EXPECT_EQ(readHost(at("outside.txt")), "outside");
    // Creating through the dangling link would have made this file outside the drive.
    EXPECT_FALSE(exists(at("nowhere.txt")));

    // The same call succeeds for a free name, here in a directory that exists. The last check
    // shows that a missing directory has its own code.
    Stream* s = createNewFile("C:\\dir\\New.Txt");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->write("new", 3), 3u);
    destroy(s);
    EXPECT_EQ(readHost(c_ + "/dir/New.Txt"), "new");
    int error = 0;
    EXPECT_EQ(createNewFile("C:\\nodir\\x.txt", &error), nullptr);
    EXPECT_EQ(error, kPathNotFound);
    EXPECT_TRUE(criticalLog().calls.empty());
}

// A complete file takes the place of another in one step: the old entry keeps its host
// spelling, another name of the old file keeps its bytes, and an entry that creating over it
// could not replace is refused with the same code.
TEST_F(DosFiles, ReplaceGivesAFileTheNameOfAnotherInOneStep) {
    writeFile("c/New.$$$", "new bytes");
    writeFile("c/vcc.exe", "old bytes");
    writeFile("outside.txt", "outside");
    ASSERT_EQ(::link(at("outside.txt").c_str(), (c_ + "/hard.exe").c_str()), 0);
    EXPECT_EQ(replaceFile("C:\\NEW.$$$", "C:\\VCC.EXE"), 0);
    EXPECT_FALSE(exists(c_ + "/New.$$$"));
    // On a host that tells case apart, this entry would exist if the target had been made under
    // the name in the call instead of over vcc.exe.
    EXPECT_FALSE(exists(c_ + "/VCC.EXE"));
    EXPECT_EQ(readHost(c_ + "/vcc.exe"), "new bytes");
    // The source is written again before each replacement, since a successful one takes its entry
    // away.
    writeFile("c/new.$$$", "over the link");
    EXPECT_EQ(replaceFile("C:\\new.$$$", "C:\\HARD.EXE"), 0);
    EXPECT_EQ(readHost(c_ + "/hard.exe"), "over the link");
    // The replaced entry was a hard link to this file, which keeps its bytes because only the
    // entry changes hands.
    EXPECT_EQ(readHost(at("outside.txt")), "outside");
    writeFile("c/new.$$$", "fresh");
    EXPECT_EQ(replaceFile("C:\\new.$$$", "C:\\FRESH.TXT"), 0);
    EXPECT_EQ(readHost(c_ + "/FRESH.TXT"), "fresh");

    makeDirs("c/dir");
    makeDirs("c/realdir");
    ASSERT_EQ(::symlink(at("outside.txt").c_str(), (c_ + "/link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("realdir", (c_ + "/linkdir").c_str()), 0);
    writeFile("c/locked.txt", "locked");
    writeFile("c/open.txt", "open");
    Stream* reading = openFile("C:\\OPEN.TXT", "rb");
    ASSERT_NE(reading, nullptr);
    // Where protection cannot be had, only the table entry that needs it is left out, and the rest
    // of the test still runs.
    const bool locked = vlm::test::writeProtect(c_ + "/locked.txt");
    cleanup_ = [this] { vlm::test::undoWriteProtect(c_ + "/locked.txt"); };
    writeFile("c/new.$$$", "refused");
    struct Case {
        const char* to;
        int error;
    } cases[] = {
        {"C:\\DIR", kAccessDenied},
        {"C:\\LINK.TXT", kAccessDenied},
        {"C:\\LINKDIR\\X.TXT", kAccessDenied},
        {"C:\\OPEN.TXT", kSharingViolation},
        {"D:\\ELSEWHERE.TXT", kNotSameDevice},
        {"C:\\NODIR\\X.TXT", kPathNotFound},
        {"C:\\LOCKED.TXT", kAccessDenied},
    };
    for (const Case& c : cases) {
        if (!locked && std::string(c.to) == "C:\\LOCKED.TXT") continue;
        SCOPED_TRACE(c.to);
        int error = 0;
        EXPECT_EQ(replaceFile("C:\\new.$$$", c.to, &error), -1);
        EXPECT_EQ(error, c.error);
        // Read after each case, so that the entry which lost or changed the source is the one
        // named in the trace.
        EXPECT_EQ(readHost(c_ + "/new.$$$"), "refused");
    }
    destroy(reading);
    EXPECT_EQ(readHost(c_ + "/open.txt"), "open");
    EXPECT_EQ(readHost(at("outside.txt")), "outside");
    EXPECT_TRUE(fs::is_directory(c_ + "/dir"));
    // The link leads to a real directory on the same drive, so following it would have left the
    // file here.
    EXPECT_FALSE(exists(c_ + "/realdir/X.TXT"));
    int error = 0;
    EXPECT_EQ(replaceFile("C:\\gone.$$$", "C:\\X.TXT", &error), -1);
    EXPECT_EQ(error, kFileNotFound);
    // A directory cannot serve as the source. It exists, so the code is access denied and not file
    // not found.
    EXPECT_EQ(replaceFile("C:\\dir", "C:\\X.TXT", &error), -1);
    EXPECT_EQ(error, kAccessDenied);
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosFiles, ThePlaceOfAFileSaysWhatStandsThere) {
    writeFile("c/file.txt", "file");
    writeFile("c/open.txt", "open");
    writeFile("c/locked.txt", "locked");
    makeDirs("c/dir/sub");
    makeDirs("c/inside");
    makeDirs("outside");
    writeFile("c/inside/target.txt", "target");
    ASSERT_EQ(::mkfifo((c_ + "/fifo").c_str(), 0644), 0);
    // The target is relative to c/dir, where no "inside" exists, so this link leads nowhere. The
    // next one climbs a level and reaches the real directory. Both are reported as links, so it
    // does not matter whether the target exists.
    ASSERT_EQ(::symlink("inside", (c_ + "/dir/inlink").c_str()), 0);
    ASSERT_EQ(::symlink("../inside", (c_ + "/dir/up").c_str()), 0);
    ASSERT_EQ(::symlink(at("outside").c_str(), (c_ + "/dir/out").c_str()), 0);
    ASSERT_EQ(::symlink("inside/target.txt", (c_ + "/leaf.txt").c_str()), 0);
    Stream* reading = openFile("C:\\OPEN.TXT", "rb");
    ASSERT_NE(reading, nullptr);
    const bool locked = vlm::test::writeProtect(c_ + "/locked.txt");
    cleanup_ = [this] { vlm::test::undoWriteProtect(c_ + "/locked.txt"); };
    // A link anywhere in the path decides the answer, and the path up to it is handed back in the
    // caller's spelling: DIR\OUT\NEW\X.TXT gives C:\DIR\OUT. A missing directory or an unmapped
    // drive counts as free, as nothing stands there.
    struct Case {
        const char* path;
        FilePlace place;
        const char* link; // for Link
    } cases[] = {
        {"C:\\NEW.TXT", FilePlace::Free, ""},
        {"C:\\NEWDIR\\NEW.TXT", FilePlace::Free, ""},
        {"Q:\\X.TXT", FilePlace::Free, ""},
        {"C:\\FILE.TXT", FilePlace::File, ""},
        {"C:\\OPEN.TXT", FilePlace::InUse, ""},
        {"C:\\LOCKED.TXT", FilePlace::ReadOnly, ""},
        {"C:\\DIR", FilePlace::NotAFile, ""},
        {"C:\\FIFO", FilePlace::NotAFile, ""},
        {"C:\\dir\\inlink\\x.txt", FilePlace::Link, "C:\\dir\\inlink"},
        {"C:\\DIR\\UP\\TARGET.TXT", FilePlace::Link, "C:\\DIR\\UP"},
        {"C:\\DIR\\OUT\\NEW\\X.TXT", FilePlace::Link, "C:\\DIR\\OUT"},
        {"C:\\LEAF.TXT", FilePlace::Link, "C:\\LEAF.TXT"},
        {"C:\\DIR\\SUB\\X.TXT", FilePlace::Free, ""},
    };
    for (const Case& c : cases) {
        if (!locked && c.place == FilePlace::ReadOnly) continue;
        SCOPED_TRACE(c.path);
        // The marker shows that the string is written only when a link is found.
        std::string link = "unchanged";
        EXPECT_EQ(filePlace(c.path, &link), c.place);
        if (c.place == FilePlace::Link) {
            EXPECT_EQ(link, c.link);
        } else {
            EXPECT_EQ(link, "unchanged");
        }
    }
    destroy(reading);
    // With the reader closed the same file is an ordinary one again. The link argument may be left
    // out.
    EXPECT_EQ(filePlace("C:\\OPEN.TXT"), FilePlace::File);
    EXPECT_TRUE(criticalLog().calls.empty());
}

} // namespace
} // namespace vlm::dos::test
