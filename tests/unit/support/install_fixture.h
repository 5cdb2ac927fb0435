// A fresh in-memory machine with temporary drives for the extraction and installation
// loop tests: C: is the hard disk, A: (when asked for) a drive with several disks; archives
// are built here with the archive writer; every test (and every freshRun) has a new
// extraction with its own archive in hand and decoder.
#pragma once

#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "archive/lzhuf_encoder.h"
#include "archive/member_writer.h"
#include "display/installdisplay.h"
#include "display/tree.h"
#include "install/archive_in_hand.h"
#include "install/extract.h"
#include "install/installloop.h"
#include "install/member_temporary.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "platform/memory_host.h"
#include "platform/stream.h"
#include "support/generated_data.h"
#include "support/host_files.h"
#include "support/program_values.h"
#include "support/temp_drive.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/exits.h"
#include "ui/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vlm::test {

using Bytes = std::vector<unsigned char>;

constexpr std::uint16_t kKeyWordEscape = 0x011B;
constexpr std::uint16_t kKeyWordEnter = 0x1C0D;
constexpr std::uint32_t kVersion300r5 = 23300;
constexpr std::int32_t kSomeTime = 700000000;

inline Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

inline Bytes repeated(std::size_t n, const std::string& s) {
    Bytes out;
    while (out.size() < n) out.insert(out.end(), s.begin(), s.end());
    out.resize(n);
    return out;
}

struct Member {
    std::string name;
    Bytes data;
    std::uint32_t version = kVersion300r5;
    std::int32_t time = kSomeTime;
};

inline void appendMember(const Member& m, Bytes& out) {
    const MemberBuild built =
        appendMemberRecord(m.name.c_str(), m.version, m.time, m.data.data(), m.data.size(), out);
    EXPECT_EQ(built, MemberBuild::Ok) << m.name;
}

// A whole distribution archive: header, members and (unless told otherwise) the end record.
inline Bytes archiveOf(std::uint32_t mask, std::uint16_t number, const std::vector<Member>& members,
                       bool endRecord = true) {
    Bytes out;
    appendArchiveHeader(mask, number, out);
    for (const Member& m : members) appendMember(m, out);
    if (endRecord) appendEndRecord(out);
    return out;
}

class InstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = makeTempDirectory("vlm-install-");
        ASSERT_FALSE(root_.empty());
        environment_.save();
        std::filesystem::create_directories(root_ + "/c");
        ::setenv("VLMSETUP_DRIVE_C", (root_ + "/c").c_str(), 1);
        dos::initDrives();

        setHost(&machine);
        consoleReset();
        closeEventQueue();
        eventQueue();
        ASSERT_TRUE(allocateDecoder(decoder));
        freshRun();
    }

    void TearDown() override {
        destroyWindows();
        extraction.reset();
        archive.reset();
        releaseDecoder(decoder);
        closeEventQueue();
        consoleReset();
        failAllocationsAfter(-1);
        setHost(nullptr);
        environment_.restore();
        dos::initDrives();
        removeTempDirectory(root_);
    }

    // A new extraction (as at the start of a run, on a destination with 2048-byte
    // clusters) with a new archive in hand; the decoder's flag cleared.
    void freshRun() {
        extraction.reset();
        archive = std::make_unique<ArchiveInHand>();
        extraction = std::make_unique<Extraction>(decoder, *archive, kClusterBytes);
        decoder.blockSumFailed = 0;
        resetExitValues();
    }

    // ---- host files (paths relative to the temporary root, "c/VELMORA/X.TXT") ----
    std::string host(const std::string& relative) const {
        return hostPathIgnoringCase(root_, relative);
    }
    void makeDirectory(const std::string& relative) const {
        std::filesystem::create_directories(std::filesystem::path(root_) / relative);
    }
    void writeFile(const std::string& relative, const Bytes& bytes) const {
        writeHostFile(std::filesystem::path(root_) / relative,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(host(relative));
    }
    Bytes readFile(const std::string& relative) const {
        const std::string bytes = readHostFile(host(relative));
        return Bytes(bytes.begin(), bytes.end());
    }
    // Every file under a folder, relative to it, sorted: what an installation left.
    std::vector<std::string> filesUnder(const std::string& relative) const {
        std::vector<std::string> names;
        const std::filesystem::path base = host(relative);
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(base, ignored))
            if (entry.is_regular_file())
                names.push_back(std::filesystem::relative(entry.path(), base).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Opens an archive file (a DOS path) as the loop does for extraction: members from
    // offset 10 on.
    void openArchive(const std::string& dosPath) {
        archive->currentArchive = dos::openFile(dosPath, "rb");
        ASSERT_NE(archive->currentArchive, nullptr) << dosPath;
        archive->currentArchiveSize = static_cast<std::uint32_t>(archive->currentArchive->length());
        archive->currentArchive->seek(kArchiveHeaderBytes, 0);
    }
    void closeArchive() { archive->closeArchive(); }

    // ---- the windows of the installation screen that extraction writes into ----
    void makeWindows() {
        status = new FrameWindow(nullptr, 17, 42, 5, 37, panelScheme, true);
        installed = new FrameWindow(nullptr, 14, 42, 3, 14, installedScheme, true);
    }
    void destroyWindows() {
        delete installed;
        installed = nullptr;
        delete status;
        status = nullptr;
    }

    // ---- input, handed over one step per blocking wait ----
    void answer(std::uint16_t keyWord) {
        machine.queueStep([keyWord](MemoryHost& m) { m.pushKey(keyWord); });
    }
    // Notes the screen row at the wait, then answers.
    void answerNoting(std::uint16_t keyWord, int row, std::vector<std::string>& seen) {
        machine.queueStep([keyWord, row, &seen](MemoryHost& m) {
            seen.push_back(m.rowText(row));
            m.pushKey(keyWord);
        });
    }
    // Notes the whole screen at the wait, then answers.
    void answerNotingScreen(std::uint16_t keyWord, std::vector<std::string>& seen) {
        machine.queueStep([keyWord, &seen](MemoryHost& m) {
            std::string screen;
            for (int r = 0; r < 25; ++r) screen += m.rowText(r) + "\n";
            seen.push_back(screen);
            m.pushKey(keyWord);
        });
    }
    bool screenShows(const std::string& wanted) const {
        for (int r = 0; r < 25; ++r)
            if (machine.rowText(r).find(wanted) != std::string::npos) return true;
        return false;
    }

    static constexpr std::uint16_t kClusterBytes = 2048;

    MemoryHost machine;
    FrameWindow* status = nullptr;
    FrameWindow* installed = nullptr;
    std::string root_;
    // The extraction under test and what it reads.
    LzhufDecoder decoder;
    std::unique_ptr<ArchiveInHand> archive;
    std::unique_ptr<Extraction> extraction;

  private:
    // All of the installer's own variables, and where it puts its local copy.
    SavedEnvironment environment_{[](std::string_view name) {
        return name.starts_with("VLMSETUP_") || name == "TEMP" || name == "TMP";
    }};
};

} // namespace vlm::test
