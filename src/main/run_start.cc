// SPDX-License-Identifier: MIT
#include "main/run_start.h"

#include <algorithm>
#include <optional>

#include "core/clock.h"
#include "core/exits.h"
#include "dropfile/drop_file.h"
#include "posix/settings.h"

namespace zarvo {

namespace {
// The door's event poll as it stands before the sysop key is armed and the
// timer runs: only a host's signal can be pending.
void PollTermination(HostEvents& host) {
  // Zero means no signal is pending. Otherwise the exit status is 128 plus the signal's number, so
  // 15 gives 143, with an empty message.
  if (int signal = host.TakeTermination()) throw DoorExit{128 + signal, {}};
}
/// A whole number from `least` to `most`, digits only.
std::optional<int> Whole(const std::string& value, int least, int most) {
  // Nine digits at most keep `n` within an int, so the sum below cannot overflow before the range
  // is checked.
  if (value.empty() || value.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < least || n > most) return std::nullopt;
  return n;
}

}  // namespace

// An empty setting leaves its field as the caller had it. The first wrong value ends the reading,
// with the fields before it already set.
Status ReadCallerFeatures(DropFileSource& source, CallerFeatures* features) {
  // Quotes the value as the host typed it, as in "ZARVO_RESUME_DAYS=0: not from 1 to 3660 days".
  auto wrong = [](const char* name, const std::string& value, const std::string& why) {
    return Status::Fail(std::string(name) + "=" + value + ": " + why);
  };
  if (std::string v = source.HostSetting("ZARVO_RESUME"); !v.empty()) {
    const auto on = ParseOnOff(v);
    if (!on) return wrong("ZARVO_RESUME", v, "not on or off");
    features->resume = *on;
  }
  if (std::string v = source.HostSetting("ZARVO_RESUME_DAYS"); !v.empty()) {
    const auto days = Whole(v, 1, 3660);
    if (!days) return wrong("ZARVO_RESUME_DAYS", v, "not from 1 to 3660 days");
    features->resumeDays = *days;
  }
  if (std::string v = source.HostSetting("ZARVO_RESULTS"); !v.empty()) {
    std::string lower = v;
    // Folds ASCII letters only, on a copy, so "After" is accepted while a refusal still shows the
    // original spelling.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "after") features->results = CallerFeatures::Results::kAfter;
    else if (lower == "never") features->results = CallerFeatures::Results::kNever;
    else return wrong("ZARVO_RESULTS", v, "not after or never");
  }
  if (std::string v = source.HostSetting("ZARVO_RESULTS_SECONDS"); !v.empty()) {
    const auto seconds = Whole(v, 1, 3600);
    if (!seconds) return wrong("ZARVO_RESULTS_SECONDS", v, "not from 1 to 3600 seconds");
    features->resultsSeconds = *seconds;
  }
  // Names or patterns, separated by spaces.
  const std::string from = source.HostSetting("ZARVO_RESULTS_FROM");
  // The last name has no space after it, so its end is clamped to the size and `at` then steps
  // past it, ending the loop.
  for (size_t at = 0; at < from.size();) {
    const size_t end = std::min(from.find(' ', at), from.size());
    // Doubled, leading or trailing spaces give empty pieces, which are dropped: "a  b" yields just
    // "a" and "b".
    if (end > at) features->resultsFrom.push_back(from.substr(at, end - at));
    at = end + 1;
  }
  return Status::Ok();
}

// Polls for a signal between the steps, so one that arrives during start-up ends the run at the
// next poll. Failures leave by throwing DoorExit, so a caller gets complete facts or none.
RunFacts ReadRunFacts(Platform& platform, std::string commandTail) {
  PollTermination(platform);
  RunFacts facts = CommandTailFacts(std::move(commandTail));
  PollTermination(platform);
  facts.startTime = ClockSeconds(platform);
  PollTermination(platform);
  facts.maxAnswerBytes = platform.MaxAnswerBytes();
  facts.screen = platform.CallerScreenSettings();
  Status s = ReadHostFacts(platform, &facts);
  if (!s.ok) {
    PollTermination(platform);  // a signal that broke off the read ends the door as a signal
    throw DoorExit{kExitFailure, s.message};
  }
  PollTermination(platform);
  // Read after the host's facts, so a failure there is reported ahead of a wrong setting here.
  if (Status s = ReadCallerFeatures(platform, &facts.features); !s.ok)
    throw DoorExit{kExitFailure, s.message};
  return facts;
}

}  // namespace zarvo
