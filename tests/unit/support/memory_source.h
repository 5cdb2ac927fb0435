// A disk held in memory for the image tests: its bytes as a sector source, with chosen
// sectors that cannot be read, as on a worn floppy or an image with missing sectors.
#pragma once

#include "platform/images/sector_source.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vlm::test {

class MemorySource : public images::SectorSource {
  public:
    explicit MemorySource(std::vector<unsigned char> bytes, std::set<std::uint64_t> unreadable = {})
        : bytes_(std::move(bytes)), unreadable_(std::move(unreadable)) {}

    std::uint32_t sectorBytes() const override { return 512; }
    std::uint64_t sectorCount() const override { return (bytes_.size() + 511) / 512; }
    bool read(std::uint64_t first, std::uint32_t count, unsigned char* out,
              std::string& why) override {
        ++reads;
        for (std::uint64_t s = first; s < first + count; ++s) {
            if (s >= sectorCount() || unreadable_.count(s)) {
                why = "sector " + std::to_string(s) + " cannot be read";
                return false;
            }
            const std::size_t at = static_cast<std::size_t>(s * 512);
            if (bytes_.size() - at < 512) {
                why = "sector " + std::to_string(s) + " is cut short";
                return false;
            }
            std::memcpy(out + (s - first) * 512, bytes_.data() + at, 512);
        }
        return true;
    }
    std::string kind() const override { return "memory disk"; }

    std::size_t reads = 0;

  private:
    std::vector<unsigned char> bytes_;
    std::set<std::uint64_t> unreadable_;
};

} // namespace vlm::test
