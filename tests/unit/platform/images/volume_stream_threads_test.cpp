// Several threads write files of one volume at once, each through a stream that the main
// thread opened, while the main thread goes on making directories and small files of the
// same volume: the clusters each file takes are its own, and after the work copy takes the
// image's place every file reads back byte for byte and the two tables are the same. Run
// under ThreadSanitizer as well (tsan.units).
#include "platform/images/image_open.h"
#include "platform/images/volume_stream.h"
#include "platform/memory.h"
#include "support/floppy_image_fixture.h"
#include "support/volume_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vlm::images {
namespace {

class VolumeStreamThreads : public test::FloppyImageFixture {};

fat::Stamp stamp() {
    return fat::Stamp{static_cast<std::uint16_t>(((2001 - 1980) << 9) | (7 << 5) | 4),
                      static_cast<std::uint16_t>((12 << 11) | (34 << 5))};
}

TEST_F(VolumeStreamThreads, FilesWrittenAtOnceEachKeepTheirBytes) {
    constexpr int kWriters = 6;
    OpenedImage opened;
    Outcome o = openImage(ImageName{image_, 0}, opened, true);
    ASSERT_TRUE(o) << o.why;
    ASSERT_TRUE(opened.work);
    std::shared_ptr<fat::FatVolume> volume(std::move(opened.volume));
    ASSERT_TRUE(volume->writable());

    // The main thread makes the files and opens their streams.
    std::map<std::string, std::string> expected;
    std::vector<Stream*> streams;
    std::vector<std::string> contents;
    for (int i = 0; i < kWriters; ++i) {
        const std::string name = "WORK" + std::to_string(i) + ".$$$";
        fat::Node made;
        o = volume->createFile(fat::FatVolume::root(), name, fat::kAttrArchive, stamp(), made);
        ASSERT_TRUE(o) << o.why;
        Stream* s = openVolumeFile(volume, made, "wb", nullptr, stamp, o);
        ASSERT_NE(s, nullptr) << o.why;
        ASSERT_EQ(s->setBuffer(4096), 0);
        streams.push_back(s);
        contents.push_back(test::pattern(90000 + 17000 * i, 31 * i));
        expected[name] = contents.back();
    }

    // Each writer writes its file in pieces of its own sizes; the main thread meanwhile
    // makes directories with a small file in each.
    std::vector<std::thread> writers;
    std::vector<char> whole(kWriters, 0); // one byte each: the writers set their own
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] {
            std::mt19937 rng(i + 1);
            const std::string& bytes = contents[i];
            std::size_t done = 0;
            bool ok = true;
            while (ok && done < bytes.size()) {
                const std::size_t n = std::min<std::size_t>(bytes.size() - done, 1 + rng() % 6000);
                ok = streams[i]->write(bytes.data() + done, n) == n;
                done += n;
            }
            whole[i] = ok && streams[i]->flush() == 0;
        });
    for (int d = 0; d < 12; ++d) {
        const std::string dirName = "DIR" + std::to_string(d);
        fat::Node dir, file;
        o = volume->makeDirectory(fat::FatVolume::root(), dirName, stamp(), dir);
        ASSERT_TRUE(o) << o.why;
        o = volume->createFile(dir, "NOTE.TXT", fat::kAttrArchive, stamp(), file);
        ASSERT_TRUE(o) << o.why;
        Stream* s = openVolumeFile(volume, file, "wb", nullptr, stamp, o);
        ASSERT_NE(s, nullptr) << o.why;
        const std::string note = test::pattern(700 + 300 * d, d);
        EXPECT_EQ(s->write(note.data(), note.size()), note.size());
        EXPECT_EQ(s->close(), 0);
        destroy(s);
        expected[dirName] = "<dir>";
        expected[dirName + "\\NOTE.TXT"] = note;
    }
    for (std::thread& t : writers) t.join();
    for (int i = 0; i < kWriters; ++i) {
        EXPECT_TRUE(whole[i]) << "writer " << i;
        EXPECT_EQ(streams[i]->close(), 0);
        destroy(streams[i]);
    }
    ASSERT_TRUE(volume->flush());
    std::string why;
    ASSERT_TRUE(opened.work->commit(why)) << why;
    const fat::Layout layout = volume->layout();
    volume.reset();

    OpenedImage again;
    o = openImage(ImageName{image_, 0}, again);
    ASSERT_TRUE(o) << o.why;
    EXPECT_TRUE(test::sameTree(test::treeOf(*again.volume), expected));
    const std::string bytes = test::readHostFile(image_);
    const std::size_t table = std::size_t{layout.sectorsPerFat} * layout.bytesPerSector;
    const std::size_t first = std::size_t{layout.fatStart} * layout.bytesPerSector;
    EXPECT_TRUE(bytes.compare(first, table, bytes, first + table, table) == 0)
        << "the two tables differ";
}

} // namespace
} // namespace vlm::images
