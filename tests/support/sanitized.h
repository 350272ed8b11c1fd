// SPDX-License-Identifier: MIT
// Whether this build runs under AddressSanitizer, whose shadow memory and
// quarantine of freed blocks make a process's peak memory no measure of its own.
#pragma once

namespace zarvo::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace zarvo::test
