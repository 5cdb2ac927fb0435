#include "config/wmtini.h"

#include "config/directory_file.h"
#include "platform/dos.h"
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
bool valueFits(Stream& file, std::size_t valueLength) {
    for (std::size_t i = 0; i < valueLength; ++i) {
        int c = file.getc();
        if (c == Stream::kEof || isLineEnd(c)) return false;
    }
    return true;
}

} // namespace

void setPrototyperKey(const char* windowsDirectory, const char* key, const char* value) {
    const std::size_t keyLength = std::strlen(key);
    const std::size_t valueLength = std::strlen(value);
    if (keyLength == 0) return;
    Stream* file = dos::openFile(fileInDirectory(windowsDirectory, "wmt.ini"), "r+b");
    if (!file) return;
    const long long at = findKey(*file, key, keyLength);
    if (at >= 0 && valueFits(*file, valueLength) && file->seek(at, 0) == 0)
        file->write(value, valueLength);
    file->close();
    destroy(file);
}

} // namespace vlm
