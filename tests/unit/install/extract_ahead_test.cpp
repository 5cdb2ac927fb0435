// Extraction with workers expanding ahead: each case is extracted once with one job and
// once with eight, and the two must agree in everything the user and the disk see: the
// results, the screen at every wait and at the end, every look at the input, the totals and
// flags, and the files left (no temporary among them). The cases: members of every size in
// new and nested directories with empty ones among them, overwrite questions answered No
// then Yes, checksum failures from the floppy and from a local copy, a record length that
// points past the member's data, a full destination read from a local copy, Escape at the
// exit question at many different looks, and a size field far beyond the data.
#include "support/install_fixture.h"

#include "display/readme_registry.h"
#include "display/tree.h"
#include "archive/expansion_workers.h"

#include <map>
#include <sstream>

namespace vlm::test {
namespace {

constexpr const char* kDestination = "C:\\VELMORA";

// A machine that hands a key over at a given look at the input (peekKey), as a key pressed
// while the installer is busy: the same look with one job and with eight.
class LookingHost : public MemoryHost {
  public:
    std::uint16_t peekKey() override {
        ++looks;
        if (looks == keyAt) pushKey(keyWord);
        return MemoryHost::peekKey();
    }
    long looks = 0;
    long keyAt = -1;
    std::uint16_t keyWord = kKeyWordEscape;
};

// What one extraction came to.
struct Outcome {
    std::vector<int> results;
    std::vector<std::string> waits; // the screen at every wait
    std::string screen;             // at the end
    std::map<std::string, Bytes> files;
    std::int32_t installedBytes = 0;
    std::uint16_t crcErrorSeen = 0, filesNotInstalled = 0;
    long looks = 0;
    bool operator==(const Outcome&) const = default;
};

std::string describe(const Outcome& o) {
    std::ostringstream out;
    out << "results";
    for (int r : o.results) out << ' ' << r;
    out << "; " << o.waits.size() << " waits; files";
    for (const auto& [name, bytes] : o.files) out << ' ' << name << ':' << bytes.size();
    out << "; installed " << o.installedBytes << ", crc " << o.crcErrorSeen << ", looks "
        << o.looks;
    return out.str();
}

struct Case {
    std::string what;
    Bytes archive;
    std::vector<std::pair<std::string, Bytes>> existing = {}; // files on C: beforehand
    std::vector<std::uint16_t> answers = {};                  // one key for each wait
    bool localCopy = false;
    long capacity = 0; // of C:, 0 for none
    long keyAt = -1;   // the look at which Escape comes
};

class AheadTest : public InstallTest {
  protected:
    void SetUp() override {
        InstallTest::SetUp();
        setHost(&host_);
    }
    void TearDown() override {
        InstallTest::TearDown();
        setHost(nullptr);
    }

    // The case extracted with `jobs` jobs from a fresh C:.
    Outcome extract(const Case& c, unsigned jobs) {
        std::filesystem::remove_all(host("c"));
        makeDirectory("c/VELMORA");
        if (c.capacity > 0)
            ::setenv("VLMSETUP_DRIVE_SIZE_C", std::to_string(c.capacity).c_str(), 1);
        else
            ::unsetenv("VLMSETUP_DRIVE_SIZE_C");
        makeDirectory("d");
        ::setenv("VLMSETUP_DRIVE_D", host("d").c_str(), 1);
        dos::initDrives();
        for (const auto& [name, bytes] : c.existing) writeFile(name, bytes);
        writeFile("d/TEST.VLM", c.archive);

        freshRun();
        tree = std::make_unique<DirectoryTree>();
        extraction->useWorkers(jobs);
        EXPECT_EQ(extraction->workers(), jobs > 1 ? jobs : 0u);
        consoleReset();
        destroyWindows();
        makeWindows();
        host_.looks = 0;
        host_.keyAt = c.keyAt;
        Outcome o;
        for (std::uint16_t key : c.answers) {
            host_.queueStep([this, key, &o](MemoryHost& m) {
                o.waits.push_back(screenText(m));
                if (aheadSeen_.empty()) aheadSeen_ = filesUnder("c/VELMORA");
                m.pushKey(key);
            });
        }
        host_.onExhausted = [this] {
            ADD_FAILURE() << "a wait that the case does not answer";
            host_.pushKey('n');
        };
        openArchive("D:\\TEST.VLM");
        archive->localCopyInUse = c.localCopy ? 1 : 0;
        extraction->startAhead();
        for (int i = 0; i < 200; ++i) {
            const int r =
                extraction->extractMember(kDestination, installed, status, nullptr, *tree, nullptr);
            o.results.push_back(r);
            if (r != kMemberDone) break;
        }
        extraction->stopAhead();
        closeArchive();
        o.screen = screenText(host_);
        for (const std::string& name : filesUnder("c")) o.files[name] = readFile("c/" + name);
        o.installedBytes = extraction->installedBytes;
        o.crcErrorSeen = extraction->crcErrorSeen;
        o.filesNotInstalled = extraction->filesNotInstalled;
        o.looks = host_.looks;
        EXPECT_FALSE(host_.stepsLeft()) << c.what << ": waits the case answers did not come";
        while (host_.stepsLeft()) host_.applyStepForTest();
        return o;
    }

    static std::string screenText(const MemoryHost& m) {
        std::string screen;
        for (int r = 0; r < 25; ++r) screen += m.rowText(r) + "\n";
        return screen;
    }

    // Every case with one job and with eight.
    void expectSame(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Outcome one = extract(c, 1);
            aheadSeen_.clear();
            const Outcome eight = extract(c, 8);
            EXPECT_EQ(one, eight) << "one job: " << describe(one) << "\neight: " << describe(eight);
            if (one.waits != eight.waits)
                for (std::size_t i = 0; i < std::min(one.waits.size(), eight.waits.size()); ++i)
                    if (one.waits[i] != eight.waits[i])
                        ADD_FAILURE() << "wait " << i << ":\n"
                                      << one.waits[i] << "\n"
                                      << eight.waits[i];
            for (const auto& [name, bytes] : eight.files)
                EXPECT_EQ(name.find("$$$"), std::string::npos) << name;
        }
    }

    class TestHost : public LookingHost {
      public:
        void applyStepForTest() { applyStep(); }
    };
    TestHost host_;
    std::unique_ptr<DirectoryTree> tree = std::make_unique<DirectoryTree>();
    // The files of the destination at the first wait of the last extraction with eight jobs.
    std::vector<std::string> aheadSeen_;
};

// Members named NAMEnn.DAT of sizes from nothing to 60 000 bytes, noise, text and runs,
// spread over new directories.
std::vector<Member> manyMembers(int count) {
    static const char* const kFolders[] = {"", "A\\", "A\\B\\", "C\\", "A\\B\\D\\"};
    static const std::size_t kSizes[] = {0, 1, 100, 4096, 4097, 8191, 20000, 60000, 33000};
    std::vector<Member> members;
    for (int i = 0; i < count; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "%sM%02d.DAT", kFolders[(i / 3) % 5], i);
        const std::size_t size = kSizes[(i * 7) % 9];
        Bytes data = i % 3 == 0 ? noise(size, static_cast<std::uint32_t>(i + 1))
                                : repeated(size, "member " + std::to_string(i) + " text, ");
        members.push_back({name, std::move(data)});
    }
    return members;
}

// The archive position of record `index` (from 0).
std::size_t recordAt(const Bytes& archive, int index) {
    std::size_t at = kArchiveHeaderBytes;
    for (int i = 0; i < index; ++i)
        at += archive[at + 8] | archive[at + 9] << 8 | archive[at + 10] << 16 |
              static_cast<std::size_t>(archive[at + 11]) << 24;
    return at;
}
std::size_t dataAt(const Bytes& archive, int index) {
    const std::size_t at = recordAt(archive, index);
    return at + kMemberFixedBytes + 2 + (archive[at + 16] | archive[at + 17] << 8) % 50 + 4;
}

TEST_F(AheadTest, MembersOfEverySizeInNewDirectories) {
    expectSame({{"forty members", archiveOf(0, 1, manyMembers(40))}});
}

TEST_F(AheadTest, AMemberPassedOverLeavesNothingOfItsExpansion) {
    const Bytes archive = archiveOf(0, 1, manyMembers(30));
    Case c{"No, then Yes", archive};
    c.existing = {{"c/VELMORA/M01.DAT", text("old one")},
                  {"c/VELMORA/A/M05.DAT", text("old five")}};
    c.answers = {'n', 'y'};
    expectSame({c});
    // With eight jobs the members after the first question were being expanded while it
    // stood: their temporary files were there; after No nothing of M01 is left but the old.
    bool ahead = false;
    for (const std::string& name : aheadSeen_)
        if (name.find("$$$") != std::string::npos && name.find("M01") == std::string::npos)
            ahead = true;
    EXPECT_TRUE(ahead) << "no member was expanded ahead";
    EXPECT_EQ(readFile("c/VELMORA/M01.DAT"), text("old one"));
}

TEST_F(AheadTest, ChecksumFailuresPartWay) {
    Bytes damaged = archiveOf(0, 1, manyMembers(30));
    damaged[dataAt(damaged, 13) + 2] ^= 0x5A;
    Case floppy{"from the floppy: the question, No", damaged};
    floppy.answers = {'n'};
    Case copy{"from a local copy: no question", damaged};
    copy.localCopy = true;
    expectSame({floppy, copy});
}

TEST_F(AheadTest, ARecordLengthPastItsDataIsFollowedByTheData) {
    Bytes archive = archiveOf(0, 1, manyMembers(20));
    const std::size_t at = recordAt(archive, 6) + 8;
    archive[at] = static_cast<unsigned char>(archive[at] + 5);
    expectSame({{"length five too long", archive}});
}

TEST_F(AheadTest, AFullDestinationFromALocalCopy) {
    std::vector<Case> cases;
    for (long capacity : {30000L, 90000L, 200000L, 400000L}) {
        Case c{"C: of " + std::to_string(capacity) + " bytes", archiveOf(0, 1, manyMembers(40))};
        c.capacity = capacity;
        c.localCopy = true;
        // The directories are there, so that the workers begin every member at once.
        c.existing = {{"c/VELMORA/A/B/D/KEEP.TXT", text("k")}, {"c/VELMORA/C/KEEP.TXT", text("k")}};
        cases.push_back(c);
    }
    expectSame(cases);
}

TEST_F(AheadTest, EscapeAtAnyLookShowsTheSameScreen) {
    const Bytes archive = archiveOf(0, 1, manyMembers(30));
    const long looks = extract({"counting the looks", archive}, 1).looks;
    ASSERT_GT(looks, 300);
    std::vector<Case> cases;
    for (long look : {1L, 2L, 40L, looks / 7, looks / 3, looks / 2 + 1, looks - 1}) {
        Case c{"Escape at look " + std::to_string(look) + " of " + std::to_string(looks), archive};
        c.keyAt = look;
        c.answers = {'n'};
        cases.push_back(c);
    }
    expectSame(cases);
}

TEST_F(AheadTest, ASizeFieldFarBeyondTheData) {
    Bytes archive = archiveOf(0, 1, manyMembers(12));
    const std::size_t at = recordAt(archive, 4);
    // The size field and the header sum's share of it (its low byte) stay consistent.
    archive[at + 3] = 0x7F;
    Case c{"size of two gigabytes", archive};
    c.answers = {'n'};
    expectSame({c});
}

} // namespace
} // namespace vlm::test
