// SPDX-License-Identifier: MIT
// Dates and times as the door writes them (mm-dd-yyyy, hh:mm:ss) and as the
// sysop types them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo::answers {

/// "yyyy-mm-dd" for a door date mm-dd-yyyy; nothing when it is not one.
std::optional<std::string> SortableDate(std::string_view doorDate);

/// True for a door date mm-dd-yyyy.
bool IsDoorDate(std::string_view date);

/// A door date with its time (both as IsDoorDate and IsClockTime take them)
/// as one number: a later stamp, a larger number.
uint64_t StampNumber(std::string_view doorDate, std::string_view time);

/// The door date and time that StampNumber made `stamp` of.
void StampText(uint64_t stamp, std::string* doorDate, std::string* time);

/// "yyyy-mm-ddThh:mm:ss" (ISO 8601, local time as the door wrote it) for a
/// door date and time; empty when the date is not one.
std::string IsoStamp(std::string_view doorDate, std::string_view time);

/// True for hh:mm:ss with two digits each.
bool IsClockTime(std::string_view time);

/// "yyyy-mm-dd" for a date typed as mm-dd-yyyy or yyyy-mm-dd.
std::optional<std::string> ParseTypedDate(std::string_view typed);

/// Today's date as the door writes it (mm-dd-yyyy, local time).
std::string TodayDoorDate();

}  // namespace zarvo::answers
