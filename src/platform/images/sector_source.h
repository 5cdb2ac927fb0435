// Where the sectors of a disk come from: a raw image file, a partition of a hard-disk
// image, or an image in one of the preservation formats (through libdsk). A FAT volume
// reads its boot sector, tables, directories and files from a source by sector number, and
// nothing of the disk is copied anywhere else. Sources that can take writes say so; the
// others refuse them as a write-protected disk does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vlm::images {

class SectorSource {
  public:
    virtual ~SectorSource() = default;
    SectorSource() = default;
    SectorSource(const SectorSource&) = delete;
    SectorSource& operator=(const SectorSource&) = delete;

    // Bytes per sector (512 for every PC disk) and the number of sectors, numbered from 0.
    virtual std::uint32_t sectorBytes() const = 0;
    virtual std::uint64_t sectorCount() const = 0;
    // Reads `count` sectors from `first` into `out` (count * sectorBytes() bytes). False with
    // the reason when a sector lies beyond the last one or cannot be read; `out` is then
    // undefined.
    virtual bool read(std::uint64_t first, std::uint32_t count, unsigned char* out,
                      std::string& why) = 0;
    // Sources of images that are written to (a copy of the destination's image) say so and
    // take whole sectors; the default refuses.
    virtual bool writable() const { return false; }
    // Readies the source for writes before the first change: false with the reason when it
    // will take none (a read-only source, an image that cannot be copied).
    virtual bool beginWrites(std::string& why);
    virtual bool write(std::uint64_t first, std::uint32_t count, const unsigned char* in,
                       std::string& why);
    // Puts what was written on the host's disk; true for a source that takes no writes.
    virtual bool sync(std::string& why);
    // What the source is, for messages ("raw image", "IMD image", "partition 2").
    virtual std::string kind() const = 0;
};

// Reads `length` bytes from byte `offset` of a source, whatever its sector size. False with
// the reason as for SectorSource::read.
bool readBytes(SectorSource& source, std::uint64_t offset, std::size_t length, unsigned char* out,
               std::string& why);
// Writes `length` bytes at byte `offset`: the sectors that are written in part are read
// first. False with the reason as for SectorSource::write.
bool writeBytes(SectorSource& source, std::uint64_t offset, std::size_t length,
                const unsigned char* in, std::string& why);

// Sectors `first` to first + count - 1 of a run of `sectors` sectors that begins at byte
// `firstByte` of the host file `fd`: read, or written whole. False with the reason (a
// sector beyond the run, a file cut short, the host's error).
bool readRegion(int fd, std::uint64_t firstByte, std::uint64_t sectors, std::uint32_t sectorBytes,
                std::uint64_t first, std::uint32_t count, unsigned char* out, std::string& why);
bool checkRegion(std::uint64_t sectors, std::uint64_t first, std::uint32_t count, std::string& why);
// Writes bytes at an offset of a host file, all of them; false with the host's reason.
bool pwriteWhole(int fd, const unsigned char* in, std::size_t count, std::uint64_t offset,
                 std::string& why);

// A run of whole sectors of a host file: the whole of a raw image, or one partition of a
// hard-disk image. The descriptor is the source's own and is closed with it. A file shorter
// than the run reads as a disk whose last sectors cannot be read.
class FileRegionSource : public SectorSource {
  public:
    // `fd` opened for reading (and for writing when `writable`); `firstByte` and `sectors`
    // give the run in the file.
    FileRegionSource(int fd, std::uint64_t firstByte, std::uint64_t sectors,
                     std::uint32_t sectorBytes, bool writable, std::string kind);
    ~FileRegionSource() override;

    std::uint32_t sectorBytes() const override { return sectorBytes_; }
    std::uint64_t sectorCount() const override { return sectors_; }
    bool read(std::uint64_t first, std::uint32_t count, unsigned char* out,
              std::string& why) override;
    bool writable() const override { return writable_; }
    bool write(std::uint64_t first, std::uint32_t count, const unsigned char* in,
               std::string& why) override;
    bool sync(std::string& why) override;
    std::string kind() const override { return kind_; }

  private:
    int fd_;
    std::uint64_t firstByte_;
    std::uint64_t sectors_;
    std::uint32_t sectorBytes_;
    bool writable_;
    std::string kind_;
};

} // namespace vlm::images
