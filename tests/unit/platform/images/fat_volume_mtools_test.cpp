// The volume reader against mtools on random images: random sizes, FAT types, cluster sizes
// and root directory sizes, random trees of 8.3 names with files of random lengths, made
// fragmented by removing files and writing larger ones. mtools copies every file out; the
// volume must hold the same names with the same bytes, the same label and the same free
// room. Each image comes from a seed that the failure names, so that it can be made again.
#include "platform/images/image_open.h"
#include "support/image_tools.h"
#include "support/volume_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace vlm::images {
namespace {

using Tree = std::map<std::string, std::string>;

class MtoolsOracle : public test::ImageToolsTest {
  protected:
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

    // The files mtools copies out of an image, by DOS path, and directories as "<dir>".
    Tree mtoolsTree(const std::string& image) {
        const std::string out = at("out");
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        run({"mcopy", "-s", "-n", "-m", "-i", image, "::/", out + "/"});
        Tree tree;
        for (const auto& e : std::filesystem::recursive_directory_iterator(out)) {
            std::string path = std::filesystem::relative(e.path(), out).string();
            for (char& c : path) c = c == '/' ? '\\' : c;
            tree[path] = e.is_directory() ? "<dir>" : test::readHostFile(e.path());
        }
        std::filesystem::remove_all(out);
        return tree;
    }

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
            run({"mlabel", "-i", image, "::" + label});
        }
        std::vector<std::string> dirs = {""};
        std::vector<std::string> files;
        for (unsigned round = 0; round < 2; ++round) {
            const unsigned count = 4 + rng() % 12;
            for (unsigned i = 0; i < count; ++i) {
                const std::string& parent = dirs[rng() % dirs.size()];
                const std::string path = (parent.empty() ? "" : parent + "/") + randomName(rng);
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
    }
};

TEST_F(MtoolsOracle, RandomImagesReadAsMtoolsReadsThem) {
    constexpr unsigned kImages = 32;
    constexpr double kBudgetSeconds = 60; // a slow machine checks fewer images, not none
    const auto start = std::chrono::steady_clock::now();
    const std::string image = at("random.img");
    for (unsigned seed = 1; seed <= kImages; ++seed) {
        if (seed > 3 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
                kBudgetSeconds)
            break;
        SCOPED_TRACE("seed " + std::to_string(seed));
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
    }
}

} // namespace
} // namespace vlm::images
