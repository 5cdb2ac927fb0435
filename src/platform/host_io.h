#pragma once
// Whole reads and writes on a host file descriptor: the loops that go on after a short
// transfer or an interrupted call, in one place.
#include <cstddef>

namespace vlm::hostio {

// Reads up to size bytes, stopping early only at the end of the file or at an error;
// returns the bytes read.
std::size_t readFully(int fd, unsigned char* data, std::size_t size);

// Writes size bytes, stopping early only at an error (errno tells which); returns the bytes
// written.
std::size_t writeFully(int fd, const unsigned char* data, std::size_t size);

} // namespace vlm::hostio
