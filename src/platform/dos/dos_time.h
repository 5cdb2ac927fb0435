// DOS dates and times and the host's clock. A DOS file time is a local date and time, so
// both ways go through the host's local time zone.
#pragma once

#include "platform/dos/dos.h"

#include <cstdint>
#include <ctime>

namespace vlm::dos {

// The host's seconds of a local date and time, daylight saving as the host has it on that
// date; false when the host has no such time.
bool toHostTime(const DateTime& when, std::time_t& seconds);
// The local date and time of the host's seconds; false when the host cannot convert them.
bool fromHostTime(std::time_t seconds, DateTime& out);

// The date and time of a directory entry's words, as DOS reads them.
DateTime fromDosWords(std::uint16_t date, std::uint16_t time);
// The words of a date and time (seconds rounded down to an even one); false for a date a
// directory entry cannot hold (before 1980, after 2107) or one that is no date.
bool toDosWords(const DateTime& when, std::uint16_t& date, std::uint16_t& time);
// The host's local date and time now.
DateTime localNow();

} // namespace vlm::dos
