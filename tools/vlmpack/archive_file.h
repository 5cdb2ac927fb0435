// Files of vlmpack build that pass through in pieces: an archive written as its records are
// made (with the one step back that puts each record length in place), and a member file
// read a piece at a time.
#pragma once

#include "archive/lzhuf_encoder.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace vlm::pack {

class ArchiveFileWriter final : public ByteSink {
  public:
    ArchiveFileWriter() = default;
    ~ArchiveFileWriter();
    ArchiveFileWriter(const ArchiveFileWriter&) = delete;
    ArchiveFileWriter& operator=(const ArchiveFileWriter&) = delete;

    // Creates or empties the file. False with a reason when it cannot be opened.
    bool open(const std::string& path, std::string& error);
    void put(const unsigned char* bytes, std::size_t count) override;
    // Bytes written so far: the position of the next one.
    std::uint64_t position() const { return position_; }
    // True once a write has failed (close() then tells why).
    bool failed() const { return error_ != 0; }
    // Writes a 32-bit little-endian value at an earlier position.
    void patch32(std::uint64_t at, std::uint32_t value);
    // Closes the file. False with a reason when any write failed; the file is then removed.
    bool close(std::string& error);
    // Closes and removes the file (after a failure elsewhere).
    void discard();

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::uint64_t position_ = 0;
    int error_ = 0; // errno of the first failed write
};

// Reads a member file in pieces.
class MemberFileReader {
  public:
    MemberFileReader() = default;
    ~MemberFileReader();
    MemberFileReader(const MemberFileReader&) = delete;
    MemberFileReader& operator=(const MemberFileReader&) = delete;

    // Opens a regular file and tells its size. False with a reason otherwise.
    bool open(const std::string& path, std::uint64_t& size, std::string& error);
    // Up to `capacity` bytes; 0 at the end. False with a reason when reading fails.
    bool read(unsigned char* buffer, std::size_t capacity, std::size_t& count, std::string& error);

  private:
    int fd_ = -1;
};

} // namespace vlm::pack
