#include "config/wmtini.h"

#include "config/directory_file.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "platform/stream.h"

#include <cstring>
#include <string>

namespace vlm {

namespace {

bool isLineEnd(int c) {
    return c == '\n' || c == '\r';
}

// Finds the first occurrence of the key, wherever it stands, and returns the position of
// the first byte after it, or -1. At a byte equal to the key's first character as many
// bytes as the key is long are read (fewer when a line end comes first); when they are
// not the key, one byte more is passed over and the scan goes on after all of them.
// A scan stopped by a line end goes on at the start of the next line.
long long findKey(Stream& file, const char* key, std::size_t keyLength) {
    for (;;) {
        int c = file.getc();
        if (c == Stream::kEof) return -1;
        if (c != static_cast<unsigned char>(key[0])) continue;
        bool equal = true;
        std::size_t n = 1;
        bool lineEnd = isLineEnd(c);
        while (n < keyLength && !lineEnd) {
            c = file.getc();
            if (c == Stream::kEof) return -1;
            if (c != static_cast<unsigned char>(key[n])) equal = false;
            lineEnd = isLineEnd(c);
            ++n;
        }
        if (equal && n == keyLength) return file.tell();
        if (!lineEnd && file.getc() == Stream::kEof) return -1;
    }
}

// The value fits when that many bytes follow the key before a line end or the file's end.
// *same tells whether they are the value already.
bool valueFits(Stream& file, const char* value, std::size_t valueLength, bool* same) {
    *same = true;
    for (std::size_t i = 0; i < valueLength; ++i) {
        int c = file.getc();
        if (c == Stream::kEof || isLineEnd(c)) return false;
        if (c != static_cast<unsigned char>(value[i])) *same = false;
    }
    return true;
}

// Copies `count` bytes, or everything that is left when count is negative.
bool copyBytes(Stream& in, Stream& out, long long count) {
    char buffer[Stream::kDefaultBuffer];
    while (count != 0) {
        std::size_t want = sizeof buffer;
        if (count > 0 && static_cast<unsigned long long>(count) < want)
            want = static_cast<std::size_t>(count);
        const std::size_t n = in.read(buffer, want);
        if (n == 0) return count < 0 && !in.error();
        if (out.write(buffer, n) != n) return false;
        if (count > 0) count -= static_cast<long long>(n);
    }
    return true;
}

// Writes the old file with the value at `at` to `temp`; false when anything failed.
bool writeWithValue(Stream& old, long long at, const char* value, std::size_t valueLength,
                    const std::string& temp) {
    Stream* out = dos::openFile(temp, "wb");
    if (!out) return false;
    bool ok = old.seek(0, 0) == 0 && copyBytes(old, *out, at) &&
              out->write(value, valueLength) == valueLength &&
              old.seek(at + static_cast<long long>(valueLength), 0) == 0 &&
              copyBytes(old, *out, -1);
    if (out->close() != 0 || out->error()) ok = false;
    destroy(out);
    return ok;
}

} // namespace

void setPrototyperKey(const char* windowsDirectory, const char* key, const char* value) {
    const std::size_t keyLength = std::strlen(key);
    const std::size_t valueLength = std::strlen(value);
    if (keyLength == 0 || valueLength == 0) return;
    const std::string path = fileInDirectory(windowsDirectory, "wmt.ini");
    const std::string temp = fileInDirectory(windowsDirectory, "wmt.)(");
    Stream* file = dos::openFile(path, "rb");
    if (!file) return;
    const long long at = findKey(*file, key, keyLength);
    bool same = false;
    const bool change = at >= 0 && valueFits(*file, value, valueLength, &same) && !same;
    // The new contents go to a file of their own, which then takes the old one's place:
    // the old file is never written through any of its names.
    const bool written = change && writeWithValue(*file, at, value, valueLength, temp);
    destroy(file);
    if (written && dos::replaceFile(temp, path) == 0) return;
    if (change) dos::removeFile(temp);
}

} // namespace vlm
