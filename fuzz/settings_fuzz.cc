// SPDX-License-Identifier: MIT
// The door's settings of any values: the input is NUL-separated values,
// given in turn to every known setting (COM as ZARVO_COM1). Reading them
// never fails but by a report that names a setting that was given, and the
// same environment reads the same way twice.
#include <cstdint>
#include <map>
#include <string>

#include "fuzz_check.h"
#include "posix/known_settings.h"
#include "posix/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> env;
  size_t at = 0;
  for (const zarvo::KnownSetting& s : zarvo::KnownSettings()) {
    if (at > bytes.size()) break;
    size_t end = bytes.find('\0', at);
    if (end == std::string::npos) end = bytes.size();
    std::string name = std::string("ZARVO_") + s.name;
    if (name == "ZARVO_COM") name = "ZARVO_COM1";
    env[name] = bytes.substr(at, end - at);
    at = end + 1;
  }
  const zarvo::SettingLookup lookup = [&env](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  const zarvo::Settings first = zarvo::ReadSettings(lookup);
  const zarvo::Settings second = zarvo::ReadSettings(lookup);
  FUZZ_CHECK(first.failure.ok == second.failure.ok);
  FUZZ_CHECK(first.failure.message == second.failure.message);
  if (!first.failure.ok) {
    bool named = false;
    for (const auto& [name, value] : env)
      named = named || first.failure.message.find(name) != std::string::npos;
    FUZZ_CHECK(named);
  }
  FUZZ_CHECK(first.lineTimeoutSeconds >= 1);
  FUZZ_CHECK(first.idleSeconds >= 0);
  return 0;
}
