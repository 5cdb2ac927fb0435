// The volume reader and writer against mtools on random images: random sizes, FAT types,
// cluster sizes and root directory sizes, random trees of 8.3 and long names with files of
// random lengths, made fragmented by removing files and writing larger ones.
//
// Reading: mtools lists every directory and copies every file out by its 8.3 name; the
// volume must hold the same names with the same bytes, the same label and the same free
// room. Writing: the volume makes directories and files in such an image, writes them in
// pieces (some past their end), writes over old files, renames and removes files (long
// names among them) until the disk may be full; then fsck.fat finds nothing to mend, both
// tables are the same, and mtools sees exactly the tree written, with the stamps given.
// Each image comes from a seed that a failure names, so that it can be made again.
#include "platform/images/image_open.h"
#include "support/image_tools.h"
#include "support/volume_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace vlm::images {
namespace {

using Tree = std::map<std::string, std::string>;

constexpr unsigned kImages = 24;
constexpr double kBudgetSeconds = 40; // a slow machine checks fewer images, not none

class MtoolsOracle : public test::ImageToolsTest {
  protected:
    void SetUp() override {
        test::ImageToolsTest::SetUp();
        if (IsSkipped()) return;
        if (test::findTool("fsck.fat").empty()) GTEST_SKIP() << "fsck.fat is not installed";
    }

    // A random 8.3 name of characters DOS allows.
    static std::string randomName(std::mt19937& rng) {
        static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-$!#%&";
        auto pick = [&](std::size_t most) {
            std::string s(1 + rng() % most, 'A');
            for (char& c : s) c = kChars[rng() % (sizeof kChars - 1)];
            return s;
        };
        std::string name = pick(8);
        if (rng() % 3) name += "." + pick(3);
        return name;
    }
    // A name that only a long-name entry holds (mtools makes its 8.3 alias): blanks, lower
    // case, more than 8 characters or several dots.
    static std::string randomLongName(std::mt19937& rng) {
        static const char* const kWords[] = {"Read me", "notes", "Long file name", "a.b.c",
                                             "lower",   "Setup", "data file"};
        std::string name = kWords[rng() % 7];
        name += " " + std::to_string(rng() % 1000);
        if (rng() % 2) name += ".text";
        return name;
    }

    // What mtools holds by 8.3 paths ("SUB\\A.TXT"): a directory as "<dir>", a file as the
    // bytes mcopy copies out (mtype writes out, when `typed`). `stamps` gets mdir's date and
    // time of each entry.
    Tree mtoolsTree(const std::string& image, std::map<std::string, std::string>* stamps = nullptr,
                    bool typed = false) {
        Tree tree;
        mtoolsDirectory(image, "", tree, stamps, typed);
        return tree;
    }
    void mtoolsDirectory(const std::string& image, const std::string& dir, Tree& tree,
                         std::map<std::string, std::string>* stamps, bool typed) {
        // NAME(8) EXT(3) then <DIR> or the size, the date and the time.
        static const std::regex kLine(
            R"(^(.{8}) (.{3}) +(<DIR>|[0-9]+) +([0-9]{4}-[0-9]{2}-[0-9]{2}) +([0-9]+:[0-9]{2}).*$)");
        std::string dosDir = "::/" + dir;
        for (char& c : dosDir) c = c == '\\' ? '/' : c;
        const std::string listing = output({"mdir", "-a", "-f", "-i", image, dosDir});
        std::size_t at = 0;
        while (at < listing.size()) {
            std::size_t end = listing.find('\n', at);
            if (end == std::string::npos) end = listing.size();
            const std::string line = listing.substr(at, end - at);
            at = end + 1;
            std::smatch m;
            if (!std::regex_match(line, m, kLine)) continue;
            auto trim = [](std::string s) {
                s.erase(s.find_last_not_of(' ') + 1);
                for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
                return s;
            };
            std::string name = trim(m[1]);
            const std::string ext = trim(m[2]);
            if (name == "." || name == "..") continue;
            if (!ext.empty()) name += "." + ext;
            const std::string path = dir.empty() ? name : dir + "\\" + name;
            if (stamps) (*stamps)[path] = m[4].str() + " " + m[5].str();
            if (m[3] == "<DIR>") {
                tree[path] = "<dir>";
                mtoolsDirectory(image, path, tree, stamps, typed);
                continue;
            }
            std::string dosPath = "::/" + path;
            for (char& c : dosPath) c = c == '\\' ? '/' : c;
            if (typed) {
                tree[path] = output({"mtype", "-i", image, dosPath});
                continue;
            }
            std::remove(at_(".out").c_str());
            run({"mcopy", "-n", "-m", "-i", image, dosPath, at_(".out")});
            tree[path] = test::readHostFile(at_(".out"));
            std::remove(at_(".out").c_str());
        }
    }
    std::string at_(const std::string& name) const { return at(name); }

    // Makes image `seed`: its geometry, then a tree grown, thinned and grown again.
    void makeImage(unsigned seed, const std::string& image) {
        std::mt19937 rng(seed);
        std::remove(image.c_str());
        const unsigned kind = rng() % 3;
        if (kind == 0) {
            static const char* const kSizes[] = {"160", "180",  "320",  "360",
                                                 "720", "1200", "1440", "2880"};
            run({"mformat", "-C", "-i", image, "-f", kSizes[rng() % 8], "::"});
        } else {
            // Some mixtures have too many or too few clusters for their FAT: another is drawn.
            for (int tries = 0;; ++tries) {
                const unsigned kb = 1024u << (rng() % 6); // 1 MB to 32 MB
                const unsigned cluster = 1u << (rng() % 5);
                const unsigned rootEntries = 16u << (rng() % 6);
                std::remove(image.c_str());
                if (test::runTool({"mkfs.fat", "-C", "-F", kind == 1 ? "12" : "16", "-s",
                                   std::to_string(cluster), "-r", std::to_string(rootEntries),
                                   image, std::to_string(kb)}) == 0)
                    break;
                ASSERT_LT(tries, 50) << "mkfs.fat made no image";
            }
        }
        if (rng() % 2) {
            std::string label = randomName(rng);
            for (char& c : label) c = c == '.' ? ' ' : c;
            label.resize(std::min<std::size_t>(label.size(), 11)); // a label holds 11
            run({"mlabel", "-i", image, "::" + label});
        }
        std::vector<std::string> dirs = {""};
        std::vector<std::string> files;
        for (unsigned round = 0; round < 2; ++round) {
            const unsigned count = 4 + rng() % 12;
            for (unsigned i = 0; i < count; ++i) {
                const std::string& parent = dirs[rng() % dirs.size()];
                const std::string name = rng() % 4 == 0 ? randomLongName(rng) : randomName(rng);
                const std::string path = (parent.empty() ? "" : parent + "/") + name;
                if (rng() % 5 == 0 && dirs.size() < 6) {
                    if (test::runTool({"mmd", "-i", image, "::" + path}) == 0) dirs.push_back(path);
                    continue;
                }
                const std::size_t size = rng() % 4 == 0 ? 0 : rng() % (rng() % 2 ? 3000 : 40000);
                test::writeHostFile(at(".put"), test::pattern(size, seed + i));
                // A name already there, or a disk that is full, is refused: that is all right.
                if (test::runTool({"mcopy", "-D", "s", "-i", image, at(".put"), "::" + path}) == 0)
                    files.push_back(path);
            }
            // Every other file goes, leaving holes for the next round's files.
            for (std::size_t i = 0; i < files.size(); i += 2)
                test::runTool({"mdel", "-i", image, "::" + files[i]});
            files.clear();
        }
        std::remove(at(".put").c_str());
    }

    // Runs over the seeds while the time lasts (three at least).
    template <typename Body> void forSeeds(Body body) {
        const auto start = std::chrono::steady_clock::now();
        for (unsigned seed = 1; seed <= kImages; ++seed) {
            if (seed > 3 &&
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
                    kBudgetSeconds)
                break;
            SCOPED_TRACE("seed " + std::to_string(seed));
            body(seed);
            if (HasFatalFailure()) return;
        }
    }
};

TEST_F(MtoolsOracle, RandomImagesReadAsMtoolsReadsThem) {
    const std::string image = at("random.img");
    forSeeds([&](unsigned seed) {
        makeImage(seed, image);
        OpenedImage opened;
        const Outcome o = openImage(ImageName{image, 0}, opened);
        ASSERT_TRUE(o) << o.why;
        EXPECT_TRUE(test::sameTree(test::treeOf(*opened.volume), mtoolsTree(image)));
        const std::string label = output({"mlabel", "-i", image, "-s", "::"});
        const std::string expected =
            label.find("has no label") != std::string::npos
                ? ""
                : label.substr(label.find(" is ") + 4,
                               label.find_last_not_of(" \n") - label.find(" is ") - 3);
        EXPECT_EQ(opened.volume->label(), expected);
        const std::string dir = output({"mdir", "-i", image, "::"});
        const std::size_t end = dir.rfind(" bytes free");
        unsigned long long free = 0;
        for (std::size_t i = dir.rfind('\n', end) + 1; i < end; ++i)
            if (dir[i] >= '0' && dir[i] <= '9') free = free * 10 + (dir[i] - '0');
        EXPECT_EQ(opened.volume->freeBytes(), free);
    });
}

// The writer's side: what one seed does to an image, and what it expects to be there.
class RandomWrites {
  public:
    RandomWrites(fat::FatVolume& volume, Tree expected, unsigned seed)
        : v_(volume), expected_(std::move(expected)), rng_(seed * 7919u + 1) {}

    const Tree& expected() const { return expected_; }
    const std::map<std::string, std::string>& stamps() const { return stamps_; }

    void run() {
        const unsigned steps = 10 + rng_() % 30;
        for (unsigned i = 0; i < steps && !full_; ++i) {
            switch (rng_() % 8) {
            case 0:
                makeDirectory();
                break;
            case 1:
                removeFile();
                break;
            case 2:
                renameFile();
                break;
            case 3:
                writeOver();
                break;
            default:
                writeNew();
                break;
            }
            if (::testing::Test::HasFatalFailure()) return;
        }
        const Outcome o = v_.flush();
        ASSERT_TRUE(o) << o.why;
    }

  private:
    std::vector<std::string> paths(bool directories) const {
        std::vector<std::string> out;
        if (directories) out.push_back("");
        for (const auto& [path, bytes] : expected_)
            if ((bytes == "<dir>") == directories) out.push_back(path);
        return out;
    }
    std::string pick(const std::vector<std::string>& from) { return from[rng_() % from.size()]; }
    static std::string join(const std::string& dir, const std::string& name) {
        return dir.empty() ? name : dir + "\\" + name;
    }
    static std::string upper(std::string s) {
        for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        return s;
    }
    fat::Node node(const std::string& path) {
        fat::Node n = fat::FatVolume::root();
        if (!path.empty()) {
            EXPECT_TRUE(test::entryAt(v_, path, n));
        }
        return n;
    }
    // A name not yet in the directory (names are compared without case).
    std::string freshName(const std::string& dir) {
        for (;;) {
            std::string name;
            static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-$!";
            std::string base(1 + rng_() % 8, 'A');
            for (char& c : base) c = kChars[rng_() % (sizeof kChars - 1)];
            std::string ext(rng_() % 4, 'A');
            for (char& c : ext) c = kChars[rng_() % (sizeof kChars - 1)];
            name = ext.empty() ? base : base + "." + ext;
            if (!expected_.count(join(dir, name))) return name;
        }
    }
    fat::Stamp randomStamp() {
        const unsigned year = 1990 + rng_() % 40, month = 1 + rng_() % 12, day = 1 + rng_() % 28;
        const unsigned hour = rng_() % 24, minute = rng_() % 60;
        fat::Stamp s;
        s.date = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
        s.time = static_cast<std::uint16_t>((hour << 11) | (minute << 5));
        return s;
    }
    static std::string shown(fat::Stamp s) {
        char text[32];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %u:%02u", 1980u + (s.date >> 9),
                      (s.date >> 5) & 15u, s.date & 31u, s.time >> 11u, (s.time >> 5) & 63u);
        return text;
    }
    // Refusals that a full disk brings are the end of the writing; any other fails.
    bool outOfRoom(const Outcome& o) {
        if (o) return false;
        EXPECT_EQ(o.refusal, Refusal::NoRoom) << o.why;
        full_ = true;
        return true;
    }

    void makeDirectory() {
        const std::string dir = pick(paths(true));
        if (std::count(dir.begin(), dir.end(), '\\') >= 3) return;
        const std::string name = freshName(dir);
        const fat::Stamp when = randomStamp();
        fat::Node made;
        if (outOfRoom(v_.makeDirectory(node(dir), name, when, made))) return;
        expected_[join(dir, name)] = "<dir>";
        stamps_[join(dir, name)] = shown(when);
    }
    void removeFile() {
        const std::vector<std::string> files = paths(false);
        if (files.empty()) return;
        const std::string path = pick(files);
        const Outcome o = v_.removeFile(node(path));
        ASSERT_TRUE(o) << path << ": " << o.why;
        expected_.erase(path);
        stamps_.erase(path);
    }
    void renameFile() {
        const std::vector<std::string> files = paths(false);
        if (files.empty()) return;
        const std::string from = pick(files);
        const std::string dir = pick(paths(true));
        const std::string name = freshName(dir);
        fat::Node moved;
        if (outOfRoom(v_.rename(node(from), node(dir), name, moved))) return;
        expected_[join(dir, name)] = expected_[from];
        expected_.erase(from);
        if (stamps_.count(from)) stamps_[join(dir, name)] = stamps_[from];
        stamps_.erase(from);
    }
    // Writes `bytes` into an open file in pieces of random sizes from `offset`, a piece now
    // and then past the end (the gap reads as zeros); the file's expected bytes follow.
    // True when anything was written.
    bool writeInto(fat::VolumeFile& file, std::string& content, const std::string& bytes,
                   std::size_t offset) {
        std::size_t done = 0, at = offset;
        bool wrote = false;
        while (done < bytes.size() && !full_) {
            if (rng_() % 8 == 0) at = content.size() + rng_() % 3000;
            const std::size_t count = std::min<std::size_t>(bytes.size() - done, 1 + rng_() % 9000);
            std::size_t written = 0;
            const Outcome o =
                v_.write(file, at, reinterpret_cast<const unsigned char*>(bytes.data()) + done,
                         count, written);
            // What went on the disk is there, whether or not the rest found room.
            if (written > 0) {
                wrote = true;
                if (content.size() < at + written) content.resize(at + written, '\0');
                content.replace(at, written, bytes, done, written);
            }
            if (outOfRoom(o)) break;
            EXPECT_EQ(written, count);
            done += written;
            at += written;
        }
        return wrote;
    }
    // Closes a file: its entry takes the stamp given when the file was written to, and
    // keeps the one it had otherwise.
    void closeFile(fat::VolumeFile& file, const std::string& path, const std::string& content,
                   bool wrote) {
        const fat::Stamp when = randomStamp();
        const Outcome o = v_.close(file, when);
        ASSERT_TRUE(o) << path << ": " << o.why;
        expected_[path] = content;
        if (wrote) stamps_[path] = shown(when);
    }
    void writeNew() {
        const std::string dir = pick(paths(true));
        const std::string name = freshName(dir);
        const fat::Stamp made_at = randomStamp();
        fat::Node made;
        if (outOfRoom(v_.createFile(node(dir), name, fat::kAttrArchive, made_at, made))) return;
        const std::string path = join(dir, name);
        expected_[path] = "";
        stamps_[path] = shown(made_at);
        fat::VolumeFile file;
        const Outcome o = v_.openForWriting(made, file);
        ASSERT_TRUE(o) << path << ": " << o.why;
        const std::size_t size = rng_() % 3 == 0 ? rng_() % 600 : rng_() % 70000;
        std::string content;
        const bool wrote = writeInto(file, content, test::pattern(size, rng_()), 0);
        closeFile(file, path, content, wrote);
    }
    void writeOver() {
        const std::vector<std::string> files = paths(false);
        if (files.empty()) return;
        const std::string path = pick(files);
        fat::VolumeFile file;
        const Outcome o = v_.openForWriting(node(path), file);
        ASSERT_TRUE(o) << path << ": " << o.why;
        std::string content = expected_[path];
        const std::size_t from = content.empty() ? 0 : rng_() % content.size();
        const bool wrote = writeInto(file, content, test::pattern(rng_() % 20000, rng_()), from);
        closeFile(file, path, content, wrote);
    }

    fat::FatVolume& v_;
    Tree expected_;
    std::map<std::string, std::string> stamps_; // of the entries written, as mdir shows them
    std::mt19937 rng_;
    bool full_ = false;
};

// The bytes of every copy of the allocation table, each as it stands on the image.
std::vector<std::string> tableCopies(const std::string& image, const fat::Layout& layout) {
    std::vector<std::string> out;
    const int fd = ::open(image.c_str(), O_RDONLY);
    if (fd < 0) return out;
    const std::size_t length = std::size_t{layout.sectorsPerFat} * layout.bytesPerSector;
    for (std::uint32_t k = 0; k < layout.fatCount; ++k) {
        std::string copy(length, '\0');
        const off_t at = static_cast<off_t>(
            (std::size_t{layout.fatStart} + std::size_t{k} * layout.sectorsPerFat) *
            layout.bytesPerSector);
        if (::pread(fd, copy.data(), length, at) != static_cast<ssize_t>(length)) copy.clear();
        out.push_back(copy);
    }
    ::close(fd);
    return out;
}

TEST_F(MtoolsOracle, WhatTheVolumeWritesIsWhatMtoolsAndFsckSee) {
    const std::string image = at("written.img");
    forSeeds([&](unsigned seed) {
        makeImage(seed, image);
        const Tree before = mtoolsTree(image);
        Tree expected;
        std::map<std::string, std::string> stamps;
        fat::Layout layout;
        {
            const int fd = ::open(image.c_str(), O_RDWR);
            ASSERT_GE(fd, 0);
            const auto sectors =
                static_cast<std::uint64_t>(std::filesystem::file_size(image) / 512);
            Outcome o;
            auto volume = fat::FatVolume::open(
                std::make_unique<FileRegionSource>(fd, 0, sectors, 512, true, "raw image"), o);
            ASSERT_TRUE(volume) << o.why;
            layout = volume->layout();
            RandomWrites writes(*volume, before, seed);
            writes.run();
            if (HasFatalFailure()) return;
            expected = writes.expected();
            stamps = writes.stamps();
            // The volume reads back what it wrote.
            EXPECT_TRUE(test::sameTree(test::treeOf(*volume), expected));
        }
        int status = 0;
        const std::string fsck = test::toolOutput({"fsck.fat", "-n", image}, status, at(".fsck"));
        EXPECT_EQ(status, 0) << fsck;
        // fsck.fat -n names what it would mend and still ends with 0 for some of it.
        for (const char* word : {"differ", "Orphan", "orphan", "lost", "Free cluster summary",
                                 "Unused", "not allocated", "shared", "contains a free", "Bad"})
            EXPECT_EQ(fsck.find(word), std::string::npos) << fsck;
        const std::vector<std::string> copies = tableCopies(image, layout);
        for (std::size_t k = 1; k < copies.size(); ++k)
            EXPECT_TRUE(copies[k] == copies[0]) << "table " << k + 1 << " differs from the first";
        std::map<std::string, std::string> shown;
        EXPECT_TRUE(test::sameTree(mtoolsTree(image, &shown, true), expected));
        for (const auto& [path, when] : stamps) EXPECT_EQ(shown[path], when) << path;
        // And so does a fresh reading by this program.
        OpenedImage opened;
        const Outcome o = openImage(ImageName{image, 0}, opened);
        ASSERT_TRUE(o) << o.why;
        EXPECT_TRUE(test::sameTree(test::treeOf(*opened.volume), expected));
    });
}

} // namespace
} // namespace vlm::images
