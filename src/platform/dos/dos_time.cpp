// Conversions between DOS dates and times and the host's seconds, in local time.
#include "platform/dos/dos_time.h"

namespace vlm::dos {

bool toHostTime(const DateTime& when, std::time_t& seconds) {
    std::tm tm{};
    tm.tm_year = when.year - 1900;
    tm.tm_mon = when.month - 1;
    tm.tm_mday = when.day;
    tm.tm_hour = when.hour;
    tm.tm_min = when.minute;
    tm.tm_sec = when.second;
    tm.tm_isdst = -1; // the host decides whether daylight saving applies on that date
    seconds = std::mktime(&tm);
    // mktime normalises fields that are out of range, so 31 April comes back as 1 May and not as a
    // failure. Its error value is -1, which makes the last second before 1970 UTC fail too.
    return seconds != static_cast<std::time_t>(-1);
}

bool fromHostTime(std::time_t seconds, DateTime& out) {
    std::tm tm{};
    if (!::localtime_r(&seconds, &tm)) return false;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    return true;
}

DateTime fromDosWords(std::uint16_t date, std::uint16_t time) {
    DateTime when;
    // Seven bits of years, four of month, five of day: 0x5A21 gives 45, 1 and 1, so 1 January
    // 2025.
    when.year = 1980 + (date >> 9);
    when.month = (date >> 5) & 15;
    when.day = date & 31;
    when.hour = time >> 11;
    when.minute = (time >> 5) & 63;
    when.second = (time & 31) * 2;
    return when;
}

bool toDosWords(const DateTime& when, std::uint16_t& date, std::uint16_t& time) {
    // Checked before packing, since a field too large would spill into its neighbour's bits; on
    // false neither word is touched.
    if (when.year < 1980 || when.year > 2107 || when.month < 1 || when.month > 12 || when.day < 1 ||
        when.day > 31 || when.hour < 0 || when.hour > 23 || when.minute < 0 || when.minute > 59 ||
        when.second < 0 || when.second > 59)
        return false;
    date = static_cast<std::uint16_t>(((when.year - 1980) << 9) | (when.month << 5) | when.day);
    // 13:45:31 packs as 26624 + 1440 + 15 = 0x6DAF and reads back as 13:45:30.
    time = static_cast<std::uint16_t>((when.hour << 11) | (when.minute << 5) | (when.second / 2));
    return true;
}

DateTime localNow() {
    DateTime now;
    fromHostTime(std::time(nullptr), now);
    return now;
}

} // namespace vlm::dos
