// libFuzzer target: a whole disk image as input, read as the drives read it: the boot
// sector, the allocation table, every directory and the contents of every file.
#include "platform/fat_image.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    vlm::fat::Image image;
    std::string why;
    if (!vlm::fat::readImage(bytes, image, why)) return 0;
    std::uint64_t total = 0;
    std::vector<unsigned char> out;
    for (const vlm::fat::Entry& e : image.entries) {
        out.clear();
        vlm::fat::appendFileData(bytes, image, e, out);
        // A file the reader accepted is read whole, and no file set is larger than the image.
        if (out.size() != e.size) __builtin_trap();
        total += out.size();
    }
    if (total > size) __builtin_trap();
    return 0;
}
