// SPDX-License-Identifier: MIT
#include "main/run_start.h"

#include "core/clock.h"
#include "core/exits.h"
#include "dropfile/drop_file.h"

namespace zarvo {

namespace {
// The door's event poll as it stands before the sysop key is armed and the
// timer runs: only a host's signal can be pending.
void PollTermination(HostEvents& host) {
  if (int signal = host.TakeTermination()) throw DoorExit{128 + signal, {}};
}
}  // namespace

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
  return facts;
}

}  // namespace zarvo
