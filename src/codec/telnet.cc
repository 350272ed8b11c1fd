// SPDX-License-Identifier: MIT
#include "codec/telnet.h"

namespace zarvo {

namespace {
constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kWill = 251;
constexpr unsigned char kWont = 252;
constexpr unsigned char kNaws = 31;
// Longer subnegotiations than a window size are not kept.
constexpr size_t kMostSub = 16;
constexpr unsigned char kBreak = 243;
constexpr unsigned char kInterrupt = 244;
constexpr unsigned char kAreYouThere = 246;
constexpr unsigned char kCtrlC = 3;
}  // namespace

int TelnetFilter::Feed(unsigned char byte) {
  switch (state_) {
    case State::kCr:
      state_ = State::kData;
      if (byte == 0 || byte == '\n') return -1;
      [[fallthrough]];
    case State::kData:
      if (byte == kIac) {
        state_ = State::kIac;
        return -1;
      }
      if (byte == '\r') state_ = State::kCr;
      return byte;
    case State::kIac:
      if (byte == kIac) {
        state_ = State::kData;
        return kIac;
      }
      state_ = byte == kSb ? State::kSub : byte >= kWill ? State::kOption : State::kData;
      command_ = byte;
      if (byte == kSb) sub_.clear();
      // A client's interrupt key is the caller's Ctrl-C.
      if (byte == kInterrupt || byte == kBreak) return kCtrlC;
      if (byte == kAreYouThere) areYouThere_ = true;
      return -1;
    case State::kOption:
      state_ = State::kData;
      if (byte == kNaws && command_ == kWont) sizeRefused_ = true;
      return -1;
    case State::kSub:
      if (byte == kIac) state_ = State::kSubIac;
      else if (sub_.size() < kMostSub) sub_ += static_cast<char>(byte);
      return -1;
    case State::kSubIac:
      if (byte == kIac) {
        state_ = State::kSub;
        if (sub_.size() < kMostSub) sub_ += static_cast<char>(byte);
        return -1;
      }
      state_ = byte == kSe ? State::kData : State::kSub;
      if (byte == kSe && sub_.size() == 5 && static_cast<unsigned char>(sub_[0]) == kNaws) {
        auto at = [this](size_t i) { return static_cast<unsigned char>(sub_[i]); };
        width_ = at(1) << 8 | at(2);
        height_ = at(3) << 8 | at(4);
        sizeTold_ = true;
      }
      return -1;
  }
  return -1;
}

bool TelnetFilter::TakeAreYouThere() {
  const bool due = areYouThere_;
  areYouThere_ = false;
  return due;
}

bool TelnetFilter::TakeWindowSize(int* width, int* height) {
  if (!sizeTold_) return false;
  sizeTold_ = false;
  *width = width_;
  *height = height_;
  return true;
}

bool TelnetFilter::TakeWindowSizeRefused() {
  const bool refused = sizeRefused_;
  sizeRefused_ = false;
  return refused;
}

std::string TelnetEscape(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
  return out;
}

}  // namespace zarvo
