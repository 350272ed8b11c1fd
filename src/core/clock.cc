#include "core/clock.h"

#include <cmath>

#include "core/platform.h"

namespace zarvo {

double RoundHalfEven(double value) { return std::nearbyint(value); }

int32_t ClockSeconds(Platform& platform) {
  return static_cast<int32_t>(RoundHalfEven(platform.ReadClock().seconds));
}

}  // namespace zarvo
