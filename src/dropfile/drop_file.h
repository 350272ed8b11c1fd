// The host's drop file SFDOORS.DAT: who the caller is, how the caller is
// connected and when the logon time runs out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

class Platform;

struct DropInfo {
  std::string userName;      // line 2
  std::string baudText;      // line 5; "0" means the local keyboard
  std::string portText;      // line 6
  std::string graphicsFlag;  // line 10
  int32_t deadline = 0;      // seconds since midnight of the start day
};

inline constexpr const char* kDropFileName = "SFDOORS.DAT";

/// The number at the start of `line`: leading spaces, an optional sign,
/// digits, an optional point and fraction. Anything else ends the number; a
/// line without one is 0.
double ParseMinutes(std::string_view line);

/// startTime + minutes * 60, rounded; empty when it does not fit 32 bits.
std::optional<int32_t> ComputeDeadline(int32_t startTime, double minutes);

/// Reads the first 16 lines of SFDOORS.DAT. On failure returns false with
/// *error naming what failed.
bool ReadDropFile(Platform& platform, int32_t startTime, DropInfo* info,
                  std::string* error);

/// Rounds to the nearest whole number, an exact half to the even one.
double RoundHalfEven(double value);

}  // namespace zarvo
