// SPDX-License-Identifier: MIT
// The telnet protocol on an inherited socket: commands from the client are
// taken out of the caller's input, and byte 255 is doubled on the way out.
#pragma once

#include <string>
#include <string_view>

namespace zarvo {

class TelnetFilter {
 public:
  /// The caller's character for this byte, or -1 when it is part of a
  /// command (also across reads). CR NUL and CR LF give one CR; IAC IP and
  /// IAC BRK give the caller's Ctrl-C, 3.
  int Feed(unsigned char byte);

  /// True once after one or more IAC AYT: the client waits for
  /// kTelnetAreYouThereReply.
  bool TakeAreYouThere();

  /// True once after the client told its window size (IAC SB NAWS, the
  /// latest one counts): its columns and rows, either 0 when it does not
  /// know them.
  bool TakeWindowSize(int* width, int* height);
  /// True once after the client said it will not tell it (IAC WONT NAWS).
  bool TakeWindowSizeRefused();
  /// True while a window size or a refusal is untaken.
  bool SizeNews() const { return sizeTold_ || sizeRefused_; }

 private:
  enum class State { kData, kCr, kIac, kOption, kSub, kSubIac };
  State state_ = State::kData;
  bool areYouThere_ = false;
  unsigned char command_ = 0;  // WILL, WONT, DO or DONT before an option
  std::string sub_;            // a subnegotiation's bytes, IAC IAC as one 255
  bool sizeTold_ = false, sizeRefused_ = false;
  int width_ = 0, height_ = 0;
};

/// IAC DO NAWS: the door asks the client for its window size.
inline constexpr std::string_view kTelnetAskWindowSize = "\xff\xfd\x1f";

/// Doubles every byte 255.
std::string TelnetEscape(std::string_view bytes);

/// The answer to IAC AYT, sent to the client as it is (no IAC inside, line
/// ends already CR LF); protocol, so it is not shown on the local screen.
inline constexpr std::string_view kTelnetAreYouThereReply = "\r\n[Yes]\r\n";

/// IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD.
inline constexpr std::string_view kTelnetOffer = "\xff\xfb\x01\xff\xfb\x03";

}  // namespace zarvo
