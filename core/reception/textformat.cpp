/*
 * Formats times as zero-padded text and reads the program's clocks. ZeroPad underlies
 * PaddedNumber, which builds both the 13-character reception stamp and the 8-character clock text.
 * SystemClock::Now gives the wall-clock local time with milliseconds, while ElapsedMs reads a
 * steady clock. CalendarMs turns a local date and time into milliseconds on one continuous day
 * count, so times on different days can be subtracted.
 */
#include "textformat.h"

#include <chrono>
#include <ctime>

#include "localtime.h"
#include "processinfo.h"

std::string ZeroPad(std::string_view text, std::size_t width) {
  std::string padded;
  // Only a shorter text gets fill; one of the width or longer is appended unchanged.
  if (text.size() < width) padded.assign(width - text.size(), '0');
  padded.append(text);
  return padded;
}

std::string PaddedNumber(int value, std::size_t width) {
  return ZeroPad(std::to_string(value), width);
}

std::string TimeStamp(const LocalTime& time) {
  return PaddedNumber(time.hour, 2) + ':' + PaddedNumber(time.minute, 2) + ':' +
         PaddedNumber(time.second, 2) + ':' + PaddedNumber(time.millisecond, 3) + ' ';
}

std::string FormatClock(const TimeOfDay& time) {
  return PaddedNumber(time.hour, 2) + ':' + PaddedNumber(time.minute, 2) + ':' +
         PaddedNumber(time.second, 2);
}

LocalTime SystemClock::Now() const {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds come from the same time point as the seconds, so the two agree.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::tm local = platform::LocalTimeOf(seconds);
  // std::tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,           local.tm_hour,
          local.tm_min,         local.tm_sec,     static_cast<int>(millis)};
}

// The time argument is not used: the steady clock does not jump when the wall clock is set, so
// differences of its readings are true elapsed time.
std::int64_t SystemClock::ElapsedMs(const LocalTime&) const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t CalendarMs(const LocalTime& time) {
  // Days from the civil date (proleptic Gregorian calendar).
  const std::int64_t month = time.month;
  const std::int64_t year = time.year - (month <= 2 ? 1 : 0);
  // Floor division, so years before 0 fall into the right 400-year era.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // Days count from 1 March, so a leap day is the last day of its year: March gives 0, January
  // (153*10+2)/5 = 306.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + time.day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Day 0 is 1970-01-01: month 1 makes year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra
  // 135080, and 584388 + 135080 - 719468 = 0.
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  return ((days * 24 + time.hour) * 60 + time.minute) * 60000 + time.second * 1000LL +
         time.millisecond;
}
