/*
 * Runs the DOS file calls against drive A: when the disk in it is a floppy image. The drive is
 * given three disks, a folder, a sound image and a file that is no image, and the tests change
 * disks with insertDisk or insertNextDisks. A sound image is laid out as a host folder under
 * TMPDIR when it is looked at, and that folder must go when the image is changed, found damaged,
 * taken out or released. The tests therefore watch three things together: what DOS reads, which
 * folders exist, and which critical errors were raised.
 */
#include "support/dos_fixture.h"
#include "support/fat_builder.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace vlm::dos::test {
namespace {

using vlm::test::FatBuilder;

// Drive A: holds a folder disk and two image disks; the images' files are laid out under a
// TMPDIR of the test's own, so that what stays behind can be seen.
class DosImageDrive : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        const char* tmp = std::getenv("TMPDIR");
        // Copied at once, because the setenv below may invalidate the pointer getenv gave. The
        // flag tells a TMPDIR that was unset from one that was empty, so that TearDown can restore
        // either.
        if (tmp) savedTmp_ = tmp, hadTmp_ = true;
        makeDirs("tmp");
        ::setenv("TMPDIR", at("tmp").c_str(), 1);
        makeDirs("disk1");
        writeFile("disk1/FIRST.VLM", "on the folder disk");

        FatBuilder good;
        good.addFile(0, "DATA    VLM", "archive bytes");
        const std::uint32_t sub = good.addDirectory(0, "DOC        ");
        good.addFile(sub,
                     "L\x90"
                     "AME   TXT",
                     "accented name"); // LÉAME.TXT
        writeFile("disk2.img", std::string(good.bytes.begin(), good.bytes.end()));
        // DATA.VLM, DOC and the file inside it take one cluster each of the floppy's 2847.
        freeOfGood_ = (2847 - 3) * 512;
        writeFile("bad.img", "this is not a floppy image");
        // The order in this list gives the disk numbers used with insertDisk: 0 the folder, 1 the
        // sound image, 2 the bad one.
        setEnv("VLMSETUP_DRIVE_A", at("disk1") + ":" + at("disk2.img") + ":" + at("bad.img"));
        initDrives();
    }
    void TearDown() override {
        // Has to come before the check: a test may end with an image still in the drive, and its
        // folder is rightly there until this call.
        releaseDiskImages();
        EXPECT_TRUE(folders().empty()) << "a laid-out image stayed behind";
        if (hadTmp_)
            ::setenv("TMPDIR", savedTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        DosTest::TearDown();
    }

    std::vector<std::string> folders() const {
        std::vector<std::string> out;
        if (DIR* d = ::opendir(at("tmp").c_str())) {
            // Skipping names with a leading dot leaves out "." and ".."; what remains is one name
            // for each image laid out.
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.') out.push_back(e->d_name);
            ::closedir(d);
        }
        return out;
    }

    std::string readDos(const std::string& path) {
        Stream* s = openFile(path, "rb");
        // A marker rather than an empty string, so that a file that cannot be opened is told apart
        // from an empty one.
        if (!s) return "<none>";
        std::string out;
        char buf[256];
        std::size_t n;
        while ((n = s->read(buf, sizeof buf)) > 0) out.append(buf, n);
        destroy(s);
        return out;
    }

    long long freeOfGood_ = 0;

  private:
    std::string savedTmp_;
    bool hadTmp_ = false;
};

TEST_F(DosImageDrive, AnImageDiskIsReadLikeAFolderDisk) {
    EXPECT_EQ(readDos("A:\\FIRST.VLM"), "on the folder disk");
    EXPECT_TRUE(folders().empty());
    insertDisk(1, 1);
    FindData found;
    ASSERT_EQ(findFirst("A:*.vlm", 0, found), 0);
    EXPECT_STREQ(found.name, "DATA.VLM");
    // The length of "archive bytes", taken from the image's directory entry.
    EXPECT_EQ(found.size, 13);
    EXPECT_EQ(findNext(found), -1);
    EXPECT_EQ(readDos("A:\\data.vlm"), "archive bytes");
    EXPECT_EQ(readDos("A:\\DOC\\L\x90"
                      "AME.TXT"),
              "accented name");
    // Names from 0x80 up are spelled in UTF-8 on the host, as on every other disk.
    EXPECT_EQ(readHost(hostRoot(1) + "/DOC/L\xC3\x89"
                                     "AME.TXT"),
              "accented name");
    DateTime when;
    ASSERT_EQ(getFileTime("A:\\DATA.VLM", when), 0);
    // The fixed stamp the builder gives its files. FAT keeps seconds in steps of two, so an even
    // number survives unchanged.
    EXPECT_EQ(when.year, 1992);
    EXPECT_EQ(when.month, 3);
    EXPECT_EQ(when.day, 14);
    EXPECT_EQ(when.hour, 10);
    EXPECT_EQ(when.minute, 20);
    EXPECT_EQ(when.second, 30);
    // The free space of the floppy in the image, 2844 * 512 = 1456128 bytes, and not that of the
    // host disk its files are laid out on.
    EXPECT_EQ(freeBytes(1), static_cast<std::uint32_t>(freeOfGood_));
    EXPECT_EQ(clusterSize(1), 512);
    EXPECT_EQ(folders().size(), 1u);
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosImageDrive, EveryChangeToAnImageIsAWriteProtectedDisk) {
    insertDisk(1, 1);
    DateTime when;
    // Each entry is true when its call was refused, in that call's own way: a null stream, -1, or
    // for makeDirectory the DOS error code 5, access denied.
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
        // Cleared each time round, so that the count of one below belongs to this change alone.
        criticalLog() = CriticalLog{};
        EXPECT_TRUE(change());
        ASSERT_EQ(criticalLog().calls.size(), 1u);
        EXPECT_EQ(criticalLog().calls[0].kind, CriticalKind::WriteProtected);
        EXPECT_EQ(criticalLog().calls[0].drive, 1);
    }
    // Being refused is not enough: the image must also be as it was, with no file renamed,
    // replaced or created.
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "archive bytes");
    EXPECT_EQ(readDos("A:\\OTHER.VLM"), "<none>");
    EXPECT_EQ(readDos("A:\\NEW.TXT"), "<none>");
}

TEST_F(DosImageDrive, AnImageThatIsNoFloppyIsADiskThatCannotBeRead) {
    insertDisk(1, 2);
    EXPECT_FALSE(diskPresent(1));
    int asked = 0;
    // The first retry meets the same bad file and asks again; the second finds the copied image
    // and succeeds, hence two questions. The handler answers Retry every time, so it is the copy
    // that ends the loop.
    criticalLog().answer = [&](const CriticalError&) {
        // The user puts a sound image in the drive's place and retries.
        if (++asked == 2)
            fs::copy_file(at("disk2.img"), at("bad.img"), fs::copy_options::overwrite_existing);
        return CriticalAction::Retry;
    };
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "archive bytes");
    EXPECT_EQ(asked, 2);
    for (const CriticalError& e : criticalLog().calls) EXPECT_EQ(e.kind, CriticalKind::NoDisk);
}

// An image of one archive file DATA.VLM holding `text`, as bytes of a host file.
std::string imageHolding(const std::string& text) {
    // The image is a whole floppy however short the text, so it has the same size as disk2.img;
    // the in-place replacement depends on that.
    FatBuilder b;
    b.addFile(0, "DATA    VLM", text);
    return std::string(b.bytes.begin(), b.bytes.end());
}

// Ways of putting another image in the same place while the first is in the drive.
struct Replacement {
    const char* what;
    std::function<void(const std::string& path, const std::string& bytes)> put;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Replacement's namespace.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const Replacement& r, std::ostream* os) {
    *os << r.what;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DosImageReplaced : public DosImageDrive, public ::testing::WithParamInterface<Replacement> {};

TEST_P(DosImageReplaced, IsReadAgainAtTheNextLookAtTheDisk) {
    insertDisk(1, 1);
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "archive bytes");
    const std::string first = hostRoot(1);
    // Looked at again unchanged, the image is not read again: the same folder serves.
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "archive bytes");
    EXPECT_EQ(hostRoot(1), first);

    GetParam().put(at("disk2.img"), imageHolding("the next disk!"));
    FindData found;
    // No disk is inserted again: this search is the first look after the replacement and must
    // notice it by itself. The new text has 14 bytes against 13 before, so a stale folder would
    // show in the size.
    ASSERT_EQ(findFirst("A:*.vlm", 0, found), 0);
    EXPECT_EQ(found.size, 14);
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "the next disk!");
    EXPECT_NE(hostRoot(1), first);
    EXPECT_FALSE(exists(first)) << "the first image's files stayed behind";
    EXPECT_EQ(folders().size(), 1u);
    EXPECT_TRUE(criticalLog().calls.empty());
}

// The three ways leave different traces: a rename puts another file under the path, writing in
// place changes only contents and time, and the last changes the size. The 4096 zero bytes it adds
// lie past the end of the volume and must not keep the image from being read.
INSTANTIATE_TEST_SUITE_P(
    Table, DosImageReplaced,
    ::testing::Values(
        Replacement{"renamed over it",
                    [](const std::string& path, const std::string& bytes) {
                        vlm::test::writeHostFile(path + ".new", bytes);
                        ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
                    }},
        Replacement{
            "written over it in place, the same size and a later time",
            [](const std::string& path, const std::string& bytes) {
                struct stat before {};
                ASSERT_EQ(::stat(path.c_str(), &before), 0);
                ASSERT_EQ(static_cast<std::size_t>(before.st_size), bytes.size());
                // "r+b" keeps the existing file and does not truncate it, so neither the file's
                // identity nor its size gives the change away.
                std::FILE* f = std::fopen(path.c_str(), "r+b");
                ASSERT_NE(f, nullptr);
                ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
                std::fclose(f);
                // However fine the clock, the copy is later than the first image.
                const struct timespec times[2] = {{0, UTIME_OMIT}, {before.st_mtime + 2, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            }},
        Replacement{"written over it with another size",
                    [](const std::string& path, const std::string& bytes) {
                        vlm::test::writeHostFile(path, bytes + std::string(4096, '\0'));
                    }}),
    [](const ::testing::TestParamInfo<Replacement>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(DosImageDrive, AnImageDamagedInTheDriveIsADiskThatCannotBeReadAndTellsWhy) {
    insertDisk(1, 1);
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "archive bytes");
    const std::string first = hostRoot(1);
    std::string image, why;
    EXPECT_FALSE(unreadableImage(1, image, why));

    // The allocation table's entry of DATA.VLM's cluster now points at itself.
    FatBuilder damaged;
    damaged.addFile(0, "DATA    VLM", "archive bytes");
    // Cluster 2 is the first one handed out and DATA.VLM's only one. FatVolume alone would refuse
    // just this file, but as a disk in the drive the whole image counts as unreadable.
    damaged.setFat(2, 2);
    writeFile("disk2.new", std::string(damaged.bytes.begin(), damaged.bytes.end()));
    ASSERT_EQ(std::rename(at("disk2.new").c_str(), at("disk2.img").c_str()), 0);
    // This look at the drive is what notices the new file, drops the old folder and records the
    // reason asked for below.
    EXPECT_FALSE(diskPresent(1));
    EXPECT_FALSE(exists(first)) << "the sound image's files stayed behind";
    EXPECT_TRUE(folders().empty());
    ASSERT_TRUE(unreadableImage(1, image, why));
    EXPECT_EQ(image, at("disk2.img"));
    EXPECT_EQ(why, "a cluster chain loops or shares a cluster");

    // No FAT file system at all has its own reason.
    insertDisk(1, 2);
    ASSERT_TRUE(unreadableImage(1, image, why));
    EXPECT_EQ(image, at("bad.img"));
    // The text in bad.img is 26 bytes long, well under a sector of 512.
    EXPECT_EQ(why, "too short for a boot sector");
    // A folder disk is no image.
    insertDisk(1, 0);
    EXPECT_FALSE(unreadableImage(1, image, why));
}

TEST_F(DosImageDrive, TakingAnImageOutRemovesItsFiles) {
    insertDisk(1, 1);
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "archive bytes");
    const std::string laidOut = hostRoot(1);
    EXPECT_EQ(folders().size(), 1u);
    insertNextDisks(); // the bad image: nothing is laid out
    EXPECT_FALSE(diskPresent(1));
    EXPECT_FALSE(exists(laidOut));
    EXPECT_TRUE(folders().empty());
    // The list wraps round: after disk 2 comes disk 0.
    insertNextDisks(); // back to the folder disk
    EXPECT_EQ(readDos("A:\\FIRST.VLM"), "on the folder disk");
    insertDisk(1, 1);
    EXPECT_EQ(readDos("A:\\DATA.VLM"), "archive bytes");
    // Releases the image while it is still in the drive. TearDown releases once more, so a second
    // call with nothing laid out has to do no harm.
    releaseDiskImages();
    EXPECT_TRUE(folders().empty());
}

} // namespace
} // namespace vlm::dos::test
