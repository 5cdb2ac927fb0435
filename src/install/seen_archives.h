// The archive numbers met during one run of the installation loop, installed or not
// needed: one bit for every number an archive header can carry (0 to 65535), so that no
// archive is ever taken for a new one when it is met again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlm {

class SeenArchives {
  public:
    // Bytes of the storage: one bit per 16-bit number.
    static constexpr std::size_t kBytes = 65536 / 8;

    // An empty set with storage from vlm::allocate; valid() is false when that failed.
    SeenArchives();
    ~SeenArchives();
    SeenArchives(const SeenArchives&) = delete;
    SeenArchives& operator=(const SeenArchives&) = delete;

    bool valid() const { return bits_ != nullptr; }
    // True when the number was added (never without storage).
    bool contains(std::uint16_t number) const;
    // Records the number; nothing happens without storage.
    void add(std::uint16_t number);
    // Gives the storage back at the end of the loop; the set is then empty and invalid.
    void releaseStorage();

  private:
    std::uint8_t* bits_ = nullptr;
};

} // namespace vlm
