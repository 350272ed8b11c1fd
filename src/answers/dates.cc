// SPDX-License-Identifier: MIT
#include "answers/dates.h"

#include <ctime>

namespace zarvo::answers {

namespace {
// The length is tested before each byte is read, so a text that is too short gives false.
bool Digits(std::string_view text, size_t at, size_t count) {
  for (size_t i = at; i < at + count; ++i)
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  return true;
}
// Both views must already hold two digits. Days run to 31 whatever the month.
bool InRange(std::string_view month, std::string_view day) {
  const int m = (month[0] - '0') * 10 + (month[1] - '0');
  const int d = (day[0] - '0') * 10 + (day[1] - '0');
  return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}
}  // namespace

// The size test comes first, as the indexing and substr after it rely on ten characters.
bool IsDoorDate(std::string_view date) {
  return date.size() == 10 && Digits(date, 0, 2) && date[2] == '-' && Digits(date, 3, 2) &&
         date[5] == '-' && Digits(date, 6, 4) && InRange(date.substr(0, 2), date.substr(3, 2));
}

namespace {
/// The two digits at `at`.
uint64_t Two(std::string_view text, size_t at) {
  return static_cast<uint64_t>((text[at] - '0') * 10 + (text[at + 1] - '0'));
}
}  // namespace

// Both texts must have passed their form checks, as Two tests nothing. "03-09-2024" and "14:05:07"
// give 20240309, then 20240309140507.
uint64_t StampNumber(std::string_view date, std::string_view time) {
  // yyyymmddhhmmss: year first, as the comparison orders them.
  const uint64_t year = Two(date, 6) * 100 + Two(date, 8);
  const uint64_t day = (year * 100 + Two(date, 0)) * 100 + Two(date, 3);
  return ((day * 100 + Two(time, 0)) * 100 + Two(time, 3)) * 100 + Two(time, 6);
}

void StampText(uint64_t stamp, std::string* date, std::string* time) {
  char digits[15];
  // Filled from the last digit back, with leading zeros: 0-3 hold the year, 4-7 month and day,
  // 8-13 the time.
  for (int i = 13; i >= 0; --i, stamp /= 10) digits[i] = static_cast<char>('0' + stamp % 10);
  const char d[10] = {digits[4], digits[5], '-', digits[6], digits[7], '-',
                      digits[0], digits[1], digits[2], digits[3]};
  const char t[8] = {digits[8], digits[9], ':', digits[10], digits[11], ':', digits[12], digits[13]};
  // The arrays have no closing zero, so the length is passed along.
  date->assign(d, sizeof d);
  time->assign(t, sizeof t);
}

// With the year first and fixed widths, comparing the strings compares the dates.
std::optional<std::string> SortableDate(std::string_view date) {
  if (!IsDoorDate(date)) return std::nullopt;
  std::string key(date.substr(6, 4));
  key += '-';
  key += date.substr(0, 2);
  key += '-';
  key += date.substr(3, 2);
  return key;
}

// Only the date is checked; the time is appended as given.
std::string IsoStamp(std::string_view date, std::string_view time) {
  std::optional<std::string> day = SortableDate(date);
  if (!day) return "";
  *day += 'T';
  *day += time;
  return *day;
}

// Tests the form alone, not the ranges of hours, minutes or seconds.
bool IsClockTime(std::string_view t) {
  return t.size() == 8 && Digits(t, 0, 2) && t[2] == ':' && Digits(t, 3, 2) && t[5] == ':' &&
         Digits(t, 6, 2);
}

// Takes yyyy-mm-dd or the door's mm-dd-yyyy and returns the first form for both. They cannot be
// confused: a door date has a dash at index 2, where the first test wants a digit.
std::optional<std::string> ParseTypedDate(std::string_view typed) {
  if (typed.size() == 10 && Digits(typed, 0, 4) && typed[4] == '-' && Digits(typed, 5, 2) &&
      typed[7] == '-' && Digits(typed, 8, 2) && InRange(typed.substr(5, 2), typed.substr(8, 2)))
    return std::string(typed);
  return SortableDate(typed);
}

std::string TodayDoorDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Local time, converted into a buffer of our own rather than the one localtime shares between
  // threads.
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

}  // namespace zarvo::answers
