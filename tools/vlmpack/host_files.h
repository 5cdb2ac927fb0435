// Host file helpers of vlmpack: whole-file reads and writes, directories, times, and the
// code page 437 form of names.
#pragma once

#include "platform/dos/dos.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vlm::pack {

using Bytes = std::vector<unsigned char>;

// Reads a whole host file. False with a reason in `error` when it cannot be read.
bool readWholeFile(const std::string& path, Bytes& out, std::string& error);
bool writeWholeFile(const std::string& path, const Bytes& data, std::string& error);
// Creates a directory and its missing parents. False with a reason when that fails.
bool makeDirectories(const std::string& path, std::string& error);
bool isDirectory(const std::string& path);
// True when some component of `relative` below `base` exists and is a symbolic link.
bool passesThroughLink(const std::string& base, const std::string& relative);
// The host file's time of last change as a local date and time.
bool fileDateTime(const std::string& path, dos::DateTime& out);
bool setFileDateTime(const std::string& path, const dos::DateTime& when);
// Sets a host file's (or directory's) times of last access and change to `seconds` since
// 1970 (UTC).
bool setFileTime(const std::string& path, std::int64_t seconds);
// The directory part of a path ("." when it has none).
std::string directoryOf(const std::string& path);
std::string joinPath(const std::string& dir, const std::string& name);

// Code page 437 bytes as UTF-8 text, and back (false when a character has no byte).
std::string cp437Text(const unsigned char* bytes, std::size_t count);
bool toCp437(const std::string& utf8, std::string& out);

} // namespace vlm::pack
