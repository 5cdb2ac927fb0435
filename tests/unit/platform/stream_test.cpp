#include "platform/memory.h"
#include "platform/stream.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

struct TempFile {
    std::string path;
    TempFile() {
        std::string name = vlm::test::tempPattern("vlmstream");
        int fd = mkstemp(name.data());
        close(fd);
        path = name;
    }
    ~TempFile() { std::remove(path.c_str()); }
    void write(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
    std::string read() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST(Stream, TextModeTranslatesLineEndsBothWaysAndStopsAtCtrlZ) {
    TempFile f;
    f.write("one\r\ntwo\rx\nthree\x1A"
            "after");
    vlm::Stream* s = vlm::Stream::openHost(f.path.c_str(), "rt");
    ASSERT_NE(s, nullptr);
    std::string got;
    for (int c; (c = s->getc()) != vlm::Stream::kEof;) got += char(c);
    EXPECT_EQ(got, "one\ntwo\rx\nthree");
    EXPECT_TRUE(s->eof());
    EXPECT_EQ(s->getc(), vlm::Stream::kEof);
    vlm::destroy(s);

    vlm::Stream* w = vlm::Stream::openHost(f.path.c_str(), "wt");
    ASSERT_NE(w, nullptr);
    w->puts("a\nb\n");
    EXPECT_EQ(w->close(), 0);
    vlm::destroy(w);
    EXPECT_EQ(f.read(), "a\r\nb\r\n");
}

TEST(Stream, PushBackSeekTellAndBlocksAcrossSmallBuffers) {
    TempFile f;
    std::string data;
    for (int i = 0; i < 3000; ++i) data += char(i * 7);
    f.write(data);
    vlm::Stream* s = vlm::Stream::openHost(f.path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->setBuffer(100), 0);
    EXPECT_EQ(s->length(), 3000);
    for (int i = 0; i < 250; ++i) ASSERT_EQ(s->getc(), (unsigned char)data[i]);
    EXPECT_EQ(s->tell(), 250);
    EXPECT_EQ(s->ungetc(0x55), 0x55);
    EXPECT_EQ(s->tell(), 249);
    EXPECT_EQ(s->getc(), 0x55);
    char block[500];
    EXPECT_EQ(s->read(block, 500), 500u);
    EXPECT_EQ(std::string(block, 500), data.substr(250, 500));
    EXPECT_EQ(s->seek(2990, 0), 0);
    EXPECT_EQ(s->read(block, 500), 10u);
    EXPECT_TRUE(s->eof());
    EXPECT_EQ(s->getc(), vlm::Stream::kEof);
    // Push-back after the end of the file returns the byte once more.
    EXPECT_EQ(s->ungetc(0x12), 0x12);
    EXPECT_EQ(s->getc(), 0x12);
    EXPECT_EQ(s->getc(), vlm::Stream::kEof);
    vlm::destroy(s);
}

TEST(Stream, UpdateModeOverwritesInPlaceAndWriteAllowanceStopsGrowth) {
    TempFile f;
    f.write("AutoOpen=Yes\r\nrest");
    vlm::Stream* s = vlm::Stream::openHost(f.path.c_str(), "r+b");
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 9; ++i) s->getc();
    s->seek(0, 0);
    s->seek(9, 0);
    s->write("No ", 3);
    EXPECT_EQ(s->close(), 0);
    vlm::destroy(s);
    EXPECT_EQ(f.read(), "AutoOpen=No \r\nrest");

    vlm::Stream* w = vlm::Stream::openHost(f.path.c_str(), "wb");
    ASSERT_NE(w, nullptr);
    w->setWriteAllowance(5);
    for (int i = 0; i < 8; ++i) w->putc('z');
    EXPECT_NE(w->close(), 0);
    EXPECT_TRUE(w->error());
    vlm::destroy(w);
    EXPECT_EQ(f.read(), "zzzzz");
}

TEST(Stream, MissingFileAndDirectoryFailToOpen) {
    int err = 0;
    EXPECT_EQ(vlm::Stream::openHost("/nonexistent/dir/file", "rb", &err), nullptr);
    EXPECT_NE(err, 0);
    EXPECT_EQ(vlm::Stream::openHost("/tmp", "rb", &err), nullptr);
}

} // namespace
