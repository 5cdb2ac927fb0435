/*
 * Both loops count what has moved so far, ask only for the remainder at that offset, and return
 * the count, so callers detect a short transfer by comparing it with size.
 */
#include "platform/host_io.h"

#include <cerrno>
#include <unistd.h>

namespace vlm::hostio {

std::size_t readFully(int fd, unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero must stop the loop too, or done would never grow.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t writeFully(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace vlm::hostio
