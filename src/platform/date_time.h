// A local date and time to the second, as DOS keeps a file's last change and as an archive
// member's time is given back.
#pragma once

namespace vlm {

struct DateTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

} // namespace vlm
