// A fixture holding an empty 1.44 MB FAT12 floppy image, disk.img, in a folder of its own
// that goes with the test: for the tests that write a volume through its host file.
#pragma once

#include "support/fat_builder.h"
#include "support/host_files.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <string>

namespace vlm::test {

class FloppyImageFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = makeTempDirectory("vlm-floppy-");
        ASSERT_FALSE(dir_.empty());
        image_ = dir_ + "/disk.img";
        FatBuilder floppy;
        writeHostFile(image_, std::string(floppy.bytes.begin(), floppy.bytes.end()));
    }
    void TearDown() override {
        if (!dir_.empty()) removeTempDirectory(dir_);
    }

    std::string dir_, image_;
};

} // namespace vlm::test
