// Drives whose disks are image files: the volume read in place, nothing of it under TMPDIR,
// an image replaced read again, what cannot be read named with the reason in the question.
#include "support/big_directory_image.h"
#include "support/disk_formats.h"
#include "support/dos_fixture.h"
#include "support/fat_builder.h"
#include "support/host_tools.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace vlm::dos::test {
namespace {

using vlm::test::FatBuilder;

// Drive A: holds a folder disk and two image disks, with a TMPDIR of the test's own, so
// that anything written there would be seen.
class DosImageDrive : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        const char* tmp = std::getenv("TMPDIR");
        // The value is copied before setenv, which may invalidate the pointer from getenv. The
        // flag tells an unset variable from an empty one when TearDown restores it.
        if (tmp) savedTmp_ = tmp, hadTmp_ = true;
        makeDirs("tmp");
        ::setenv("TMPDIR", at("tmp").c_str(), 1);
        makeDirs("disk1");
        writeFile("disk1/FIRST.VLM", "on the folder disk");

        FatBuilder good;
        // Names are given as a FAT directory entry stores them, eight characters and three, padded
        // with blanks and without a dot: "DATA    VLM" is DATA.VLM.
        good.addFile(0, "DATA    VLM", "archive bytes");
        const std::uint32_t sub = good.addDirectory(0, "DOC        ");
        good.addFile(sub,
                     "L\x90"
                     "AME   TXT",
                     "accented name"); // LÉAME.TXT
        // Attribute 0x06 is hidden (0x02) plus system (0x04); 0x21 on RO.TXT below is archive
        // (0x20) plus read-only (0x01).
        good.addFile(0, "HIDDEN  SYS", "hidden", 0x06);
        good.addFile(0, "CON     TXT", "a device name is no file to DOS");
        good.addFile(0, "data    vlm", "the second entry of a name");
        good.addFile(0, "RO      TXT", "read-only", 0x21);
        writeFile("disk2.img", std::string(good.bytes.begin(), good.bytes.end()));
        // Of 2847 clusters of 512 bytes, seven are in use: one each for the six short files and
        // the directory DOC. That leaves 2840 * 512 = 1454080 bytes. A file added above changes
        // the 7.
        freeOfGood_ = (2847 - 7) * 512;
        writeFile("bad.img", "this is not a floppy image");
        // The disks of a drive are separated by colons and numbered from 0, so insertDisk(1, 1)
        // puts disk2.img into A: and insertDisk(1, 2) puts in bad.img.
        setEnv("VLMSETUP_DRIVE_A", at("disk1") + ":" + at("disk2.img") + ":" + at("bad.img"));
        initDrives();
    }
    void TearDown() override {
        // Checked after every test of the fixture, and before the base class's TearDown, while the
        // test's folder is still needed.
        EXPECT_TRUE(tmpEntries().empty()) << "something was written under TMPDIR";
        if (hadTmp_)
            ::setenv("TMPDIR", savedTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        DosTest::TearDown();
    }

    // Looks at the host folder with opendir, not through the drives under test, and leaves out the
    // "." and ".." entries.
    std::vector<std::string> tmpEntries() const {
        std::vector<std::string> out;
        if (DIR* d = ::opendir(at("tmp").c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    out.push_back(e->d_name);
            ::closedir(d);
        }
        return out;
    }

    std::string readDos(const std::string& path, const char* mode = "rb") {
        Stream* s = openFile(path, mode);
        if (!s) return "<none>";
        std::string out;
        char buf[256];
        std::size_t n;
        while ((n = s->read(buf, sizeof buf)) > 0) out.append(buf, n);
        destroy(s);
        return out;
    }

    // Returns the names in the order the search gives them, so comparing the result also checks
    // the sorting.
    std::vector<std::string> search(const std::string& pattern, unsigned attrib) {
        std::vector<std::string> names;
        FindData found;
        for (int r = findFirst(pattern, attrib, found); r == 0; r = findNext(found))
            names.push_back(found.name);
        return names;
    }

    long long freeOfGood_ = 0;

  private:
    std::string savedTmp_;
    bool hadTmp_ = false;
};

TEST_F(DosImageDrive, AnImageDiskIsReadInPlaceLikeAFolderDisk) {
    EXPECT_EQ(readDos("A:\\FIRST.VLM"), "on the folder disk");
    insertDisk(1, 1);
    FindData found;
    ASSERT_EQ(findFirst("A:*.vlm", 0, found), 0);
    EXPECT_STREQ(found.name, "DATA.VLM");
    // "archive bytes" is 13 characters; the duplicate entry, "the second entry of a name", is
    // longer, so the size shows which of the two was found.
    EXPECT_EQ(found.size, 13);
    EXPECT_EQ(findNext(found), -1) << "the second entry of a name is not seen";
    EXPECT_EQ(readDos("A:\\data.vlm"), "archive bytes");
    EXPECT_EQ(readDos("A:\\DOC\\L\x90"
                      "AME.TXT"),
              "accented name");
    // The "." and ".." steps have to be resolved inside the volume, as there is no host path to
    // hand them to. Text mode changes nothing here, the file having no line ends.
    EXPECT_EQ(readDos("A:\\DOC\\..\\.\\DATA.VLM", "rt"), "archive bytes");
    // Normal files, then hidden and system ones and directories when asked for; a device
    // name never.
    EXPECT_EQ(search("A:\\*.*", 0), (std::vector<std::string>{"DATA.VLM", "RO.TXT"}));
    EXPECT_EQ(search("A:\\*.*", kAttrHidden | kAttrSystem | kAttrDirectory),
              (std::vector<std::string>{"DATA.VLM", "DOC", "HIDDEN.SYS", "RO.TXT"}));
    EXPECT_EQ(fileSizeBySearch("A:\\HIDDEN.SYS"), 6);
    EXPECT_EQ(fileSizeBySearch("A:\\CON.TXT"), -1);
    EXPECT_EQ(readDos("A:\\MISSING.TXT"), "<none>");
    int error = 0;
    EXPECT_EQ(openFile("A:\\MISSING.TXT", "rb", &error), nullptr);
    EXPECT_EQ(error, kFileNotFound);
    // A directory is there but cannot be opened as a file, so the error differs from that of a
    // missing name.
    EXPECT_EQ(openFile("A:\\DOC", "rb", &error), nullptr);
    EXPECT_EQ(error, kAccessDenied);
    DateTime when;
    ASSERT_EQ(getFileTime("A:\\DATA.VLM", when), 0);
    EXPECT_EQ(when.year, 1992);
    EXPECT_EQ(when.month, 3);
    EXPECT_EQ(when.day, 14);
    EXPECT_EQ(when.hour, 10);
    EXPECT_EQ(when.minute, 20);
    // FAT keeps the time in steps of two seconds, so only an even second can be expected back.
    EXPECT_EQ(when.second, 30);
    EXPECT_EQ(freeBytes(1), static_cast<std::uint32_t>(freeOfGood_));
    EXPECT_EQ(clusterSize(1), 512);
    EXPECT_TRUE(diskPresent(1));
    EXPECT_EQ(hostRoot(1), "") << "an image has no host folder";
    EXPECT_EQ(hostPath("A:\\DATA.VLM"), "");
    // A name on an image is classed without a host path: an ordinary file, a read-only one, a
    // directory, or a name not in use.
    EXPECT_EQ(filePlace("A:\\DATA.VLM"), FilePlace::File);
    EXPECT_EQ(filePlace("A:\\RO.TXT"), FilePlace::ReadOnly);
    EXPECT_EQ(filePlace("A:\\DOC"), FilePlace::NotAFile);
    EXPECT_EQ(filePlace("A:\\NEW.TXT"), FilePlace::Free);
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosImageDrive, EveryChangeToAnImageIsAWriteProtectedDisk) {
    insertDisk(1, 1);
    DateTime when;
    // Each entry makes one kind of change and returns true if it was refused. makeDirectory
    // reports an error number where the others give -1 or a null stream.
    const std::function<bool()> changes[] = {
        [] { return openFile("A:\\NEW.TXT", "wb") == nullptr; },
        [] { return openFile("A:\\DATA.VLM", "r+b") == nullptr; },
        [] { return removeFile("A:\\DATA.VLM") == -1; },
        [] { return renameFile("A:\\DATA.VLM", "A:\\OTHER.VLM") == -1; },
        [] { return replaceFile("A:\\DATA.VLM", "A:\\OTHER.VLM") == -1; },
        [] { return makeDirectory("A:\\NEWDIR") == 5; },
        [&] { return setFileTime("A:\\DATA.VLM", when) == -1; },
    };
    for (const auto& change : changes) {
        // A fresh log for each change, so the size of 1 below means that this change asked exactly
        // once.
        criticalLog() = CriticalLog{};
        EXPECT_TRUE(change());
        ASSERT_EQ(criticalLog().calls.size(), 1u);
        EXPECT_EQ(criticalLog().calls[0].kind, CriticalKind::WriteProtected);
        EXPECT_EQ(criticalLog().calls[0].drive, 1);
    }
    // The old contents and the absence of both new names show that no change took partial effect.
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "archive bytes");
    EXPECT_EQ(readDos("A:\\OTHER.VLM"), "<none>");
    EXPECT_EQ(readDos("A:\\NEW.TXT"), "<none>");
    // A file put in place from another drive: DOS's "not same device", no question.
    criticalLog() = CriticalLog{};
    makeDirs("c");
    writeFile("c/X.TXT", "x");
    setEnv("VLMSETUP_DRIVE_C", at("c"));
    initDrives();
    insertDisk(1, 1);
    int error = 0;
    // Tried in both directions, with the image as target and as source. The empty log at the end
    // shows that the different drives are noticed before the write protection is asked about.
    EXPECT_EQ(replaceFile("A:\\DATA.VLM", "C:\\X.TXT", &error), -1);
    EXPECT_EQ(error, kNotSameDevice);
    EXPECT_EQ(replaceFile("C:\\X.TXT", "A:\\DATA.VLM", &error), -1);
    EXPECT_EQ(error, kNotSameDevice);
    EXPECT_EQ(renameFile("C:\\X.TXT", "A:\\Y.TXT"), -1);
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosImageDrive, AnImageThatCannotBeReadIsNoDiskAndTheQuestionSaysWhy) {
    insertDisk(1, 2);
    EXPECT_FALSE(diskPresent(1));
    std::string image, why;
    ASSERT_TRUE(unreadableImage(1, image, why));
    EXPECT_EQ(image, at("bad.img"));
    // bad.img holds 26 bytes of text, while a boot sector takes 512.
    EXPECT_EQ(why, "too short for a boot sector");
    // The first retry meets the same bad image and asks again; the second comes after the copy and
    // succeeds. That makes two questions in all, and shows that the image is looked at afresh on
    // each retry.
    int asked = 0;
    criticalLog().answer = [&](const CriticalError&) {
        // The user puts a sound image in the drive's place and retries.
        if (++asked == 2)
            fs::copy_file(at("disk2.img"), at("bad.img"), fs::copy_options::overwrite_existing);
        return CriticalAction::Retry;
    };
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "archive bytes");
    EXPECT_EQ(asked, 2);
    for (const CriticalError& e : criticalLog().calls) {
        EXPECT_EQ(e.kind, CriticalKind::NoDisk);
        // The question names the disk by its file name, while unreadableImage gives the full host
        // path.
        EXPECT_EQ(e.disk, "bad.img");
        EXPECT_EQ(e.why, "too short for a boot sector");
    }
    // The reason must go once the image reads, or a later question would give an outdated one.
    EXPECT_FALSE(unreadableImage(1, image, why));
    // A folder disk is no image.
    insertDisk(1, 0);
    EXPECT_FALSE(unreadableImage(1, image, why));
}

TEST_F(DosImageDrive, AFileWhoseChainIsBrokenIsAReadFaultAndTheRestOfTheDiskReads) {
    FatBuilder damaged;
    damaged.addFile(0, "DATA    VLM", "archive bytes");
    damaged.addFile(0, "OTHER   VLM", "other bytes");
    // FAT data clusters are numbered from 2, and the first file added takes the first of them.
    damaged.setFat(2, 2); // DATA.VLM's cluster points at itself
    writeFile("disk2.img", std::string(damaged.bytes.begin(), damaged.bytes.end()));
    insertDisk(1, 1);
    // The volume itself is sound, so the disk counts as present; the fault belongs to one file and
    // comes up when that file is opened.
    EXPECT_TRUE(diskPresent(1));
    int error = 0;
    EXPECT_EQ(openFile("A:\\DATA.VLM", "rb", &error), nullptr);
    EXPECT_EQ(error, kReadFault);
    ASSERT_EQ(criticalLog().calls.size(), 1u);
    EXPECT_EQ(criticalLog().calls[0].kind, CriticalKind::ReadFault);
    EXPECT_EQ(criticalLog().calls[0].disk, "disk2.img");
    EXPECT_EQ(criticalLog().calls[0].why, "DATA.VLM: a cluster chain loops");
    EXPECT_EQ(readDos("A:\\OTHER.VLM"), "other bytes");
    // A listing needs only the directory entries, so the damaged file is still shown.
    EXPECT_EQ(search("A:*.VLM", 0), (std::vector<std::string>{"DATA.VLM", "OTHER.VLM"}));
}

TEST_F(DosImageDrive, ASectorThatCannotBeReadIsAReadFaultWhileTheFileIsRead) {
    // An IMD whose sector 40 (DATA.VLM's eighth cluster) was not read by the imaging tool.
    FatBuilder b;
    std::string data;
    // At 512 bytes a cluster, 6000 bytes fill 12 clusters. The bad eighth one has 7 * 512 = 3584
    // good bytes before it and more data after it, so the fault comes in the middle of the file.
    for (int i = 0; i < 6000; ++i) data += static_cast<char>('a' + i % 26);
    b.addFile(0, "DATA    VLM", data);
    // Offsets 24 and 26 of the boot sector are the sectors per track and the heads. They match the
    // {80, 2, 18} given to imdOf below: 80 * 2 * 18 = 2880 sectors.
    b.put16(24, 18); // the geometry the parameter block gives, as libdsk reads it
    b.put16(26, 2);
    writeFile("worn.imd",
              vlm::test::imdOf(std::string(b.bytes.begin(), b.bytes.end()), {80, 2, 18}, {40}));
    setEnv("VLMSETUP_DRIVE_A", at("worn.imd"));
    initDrives();
    Stream* s = openFile("A:\\DATA.VLM", "rb");
    // Opening succeeds because the cluster chain is sound; the bad sector shows only when its data
    // is read.
    ASSERT_NE(s, nullptr);
    char buf[6000];
    // A short count alone could mean the end of the file, so the stream's error flag is checked as
    // well.
    EXPECT_LT(s->read(buf, sizeof buf), sizeof buf);
    EXPECT_TRUE(s->error());
    destroy(s);
    ASSERT_FALSE(criticalLog().calls.empty());
    EXPECT_EQ(criticalLog().calls[0].kind, CriticalKind::ReadFault);
    EXPECT_EQ(criticalLog().calls[0].disk, "worn.imd");
    // rfind with position 0 tests for a prefix; whatever the message says after it is left open.
    EXPECT_EQ(criticalLog().calls[0].why.rfind("DATA.VLM: sector 40 cannot be read", 0), 0u)
        << criticalLog().calls[0].why;
}

// An image of one archive file DATA.VLM holding `text`, as bytes of a host file.
std::string imageHolding(const std::string& text) {
    // Built with the same defaults as the fixture's disk2.img, so both images have the same size,
    // which the replacement in place depends on.
    FatBuilder b;
    b.addFile(0, "DATA    VLM", text);
    return std::string(b.bytes.begin(), b.bytes.end());
}

// Ways of putting another image in the same place while the first is in the drive.
struct Replacement {
    // Printed as the parameter, turned into the test's name and compared as text in the test body,
    // so a change of wording has to be made there too.
    const char* what;
    std::function<void(const std::string& path, const std::string& bytes)> put;
};

// GoogleTest finds this by argument-dependent lookup and prints the description; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const Replacement& r, std::ostream* os) {
    *os << r.what;
}

class DosImageReplaced : public DosImageDrive, public ::testing::WithParamInterface<Replacement> {};

TEST_P(DosImageReplaced, IsReadAgainAtTheNextLookAtTheDisk) {
    insertDisk(1, 1);
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "archive bytes");
    // A stream open on the first image reads it to its end, whatever happens to the file.
    Stream* open = openFile("A:\\DATA.VLM", "rb");
    ASSERT_NE(open, nullptr);
    // This search starts before the replacement, so that its next step can be checked against the
    // old listing.
    FindData found;
    ASSERT_EQ(findFirst("A:*.*", 0, found), 0);

    GetParam().put(at("disk2.img"), imageHolding("the next disk!"));
    // A listing goes on over what it took; the next look at the disk reads the new image.
    ASSERT_EQ(findNext(found), 0);
    // The new image holds DATA.VLM alone, so RO.TXT can only come from the list taken at
    // findFirst.
    EXPECT_STREQ(found.name, "RO.TXT");
    ASSERT_EQ(findFirst("A:*.vlm", 0, found), 0);
    // "the next disk!" is 14 characters against 13 for the first image's file, so the size tells
    // the two apart.
    EXPECT_EQ(found.size, 14);
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "the next disk!");
    // An image renamed over keeps its bytes in the old file, which the stream goes on
    // reading; one written over in place has none to give.
    char buf[32] = {};
    const std::size_t got = open->read(buf, sizeof buf);
    // For the two ways that write into the same file the outcome of the read is not checked, since
    // the old bytes are gone from the host.
    if (std::string(GetParam().what) == "renamed over it") {
        EXPECT_EQ(got, 13u);
        EXPECT_STREQ(buf, "archive bytes");
    }
    destroy(open);
    EXPECT_TRUE(criticalLog().calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosImageReplaced,
    ::testing::Values(
        Replacement{"renamed over it",
                    [](const std::string& path, const std::string& bytes) {
                        // Written beside the image and moved over it, so the path leads to a new
                        // file while the old one lives on for whoever has it open.
                        vlm::test::writeHostFile(path + ".new", bytes);
                        ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
                    }},
        Replacement{
            "written over it in place, the same size and a later time",
            [](const std::string& path, const std::string& bytes) {
                struct stat before {};
                ASSERT_EQ(::stat(path.c_str(), &before), 0);
                // With the same size and the same file, only the modification time can give the
                // change away. A failed ASSERT here leaves just the lambda, not the test that
                // called it.
                ASSERT_EQ(static_cast<std::size_t>(before.st_size), bytes.size());
                // Mode "r+b" overwrites without truncating or making a new file.
                std::FILE* f = std::fopen(path.c_str(), "r+b");
                ASSERT_NE(f, nullptr);
                ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
                // Closed before the time is set, since writing out the buffered bytes later would
                // stamp the file again.
                std::fclose(f);
                // However fine the clock, the copy is later than the first image.
                const struct timespec times[2] = {{0, UTIME_OMIT}, {before.st_mtime + 2, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            }},
        Replacement{"written over it with another size",
                    [](const std::string& path, const std::string& bytes) {
                        // The 4096 zero bytes follow the volume and leave it untouched; they serve
                        // to change the file's size.
                        vlm::test::writeHostFile(path, bytes + std::string(4096, '\0'));
                    }}),
    [](const ::testing::TestParamInfo<Replacement>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so blanks and
        // commas become underscores. The cast is needed because isalnum is undefined for negative
        // values.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(DosImageDrive, DisksGoInAndOutLeavingNothingBehind) {
    insertDisk(1, 1);
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "archive bytes");
    insertNextDisks(); // the bad image
    EXPECT_FALSE(diskPresent(1));
    // After the last of the three disks the drive wraps round to disk 0.
    insertNextDisks(); // back to the folder disk
    EXPECT_EQ(readDos("A:\\FIRST.VLM"), "on the folder disk");
    EXPECT_EQ(hostRoot(1), at("disk1"));
    insertDisk(1, 1);
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "archive bytes");
}

TEST_F(DosImageDrive, APartitionOfAHardDiskImageAndIMAGEAtN) {
    // A hard-disk image: partition 1 a FAT12 volume holding DATA.VLM, 2 another.
    const std::string first = imageHolding("on partition 1");
    const std::string second = imageHolding("on partition 2");
    // Each entry gives type, first sector and number of sectors. Partition 1 starts at sector 63
    // and partition 2 right behind it, at 63 + 2880 = 2943.
    std::string disk = vlm::test::mbrOf({{0x01, 63, 2880}, {0x01, 63 + 2880, 2880}});
    // Padding to 63 * 512 = 32256 bytes puts the first volume on its start sector. The second
    // falls into place only because each image is exactly 2880 sectors long.
    disk.resize(63 * 512, '\0');
    disk += first + second;
    writeFile("hdd.img", disk);
    // A path without a suffix takes the first partition with a volume; @2 and @3 name one by its
    // number, counted from 1.
    setEnv("VLMSETUP_DRIVE_A", at("hdd.img") + ":" + at("hdd.img@2") + ":" + at("hdd.img@3"));
    initDrives();
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "on partition 1");
    insertDisk(1, 1);
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "on partition 2");
    insertDisk(1, 2);
    EXPECT_FALSE(diskPresent(1));
    std::string image, why;
    ASSERT_TRUE(unreadableImage(1, image, why));
    EXPECT_EQ(why, "the hard-disk image has no partition 3");
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "<none>");
    ASSERT_FALSE(criticalLog().calls.empty());
    // The suffix stays in the disk's name, so the question tells which partition was wanted.
    EXPECT_EQ(criticalLog().calls[0].disk, "hdd.img@3");
}

TEST_F(DosImageDrive, HalfAMillionEntriesAreSearchedInLinearTime) {
    constexpr std::size_t kFiles = 500000;
    const std::vector<unsigned char> big = vlm::test::bigDirectoryImage(kFiles);
    writeFile("big.img", std::string(big.begin(), big.end()));
    setEnv("VLMSETUP_DRIVE_A", at("big.img"));
    initDrives();
    // Searched in a child that a generous alarm ends: with the sanitizers on a loaded machine
    // it takes seconds, without them well under two.
    constexpr unsigned kSeconds = 60;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child inherits the drives as set up above. It leaves by _exit, so it runs neither
    // TearDown nor GoogleTest's reporting, and passes its result back as the exit status.
    if (child == 0) {
        ::alarm(kSeconds);
        FindData found;
        std::size_t count = 0;
        std::string last;
        for (int r = findFirst("A:\\BIG\\*.TXT", 0, found); r == 0; r = findNext(found)) {
            // Both the count and the last name are checked: numbering starts at 0, so 500000
            // sorted files must end with N0499999.TXT.
            ++count;
            last = found.name;
        }
        ::_exit(count == kFiles && last == "N0499999.TXT" ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by the alarm dies from a signal and has no exit status, which tells a timeout
    // from a wrong listing.
    ASSERT_TRUE(WIFEXITED(status)) << "not listed within " << kSeconds << " s";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the listing missed entries";
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The two-second limit holds only for NDEBUG builds without the address or thread sanitizer;
    // elsewhere the alarm is the only limit.
    EXPECT_LT(seconds, 2.0);
#endif
    RecordProperty("seconds", std::to_string(seconds));
}

} // namespace
} // namespace vlm::dos::test
