// SPDX-License-Identifier: MIT
// The run's facts, built once at start-up before the door is: what the
// command tail, the clock and the drop file say.
#pragma once

#include <string>

#include "core/platform.h"
#include "core/run_facts.h"

namespace zarvo {

/// Reads the run's facts: the command tail's, the start time, and what the
/// host tells (the drop file, the node, the answer file: ReadHostFacts). A
/// host's termination signal between the steps ends the run there, and a
/// drop file that cannot be read ends it with the failure report: both by
/// throwing DoorExit, before any screen is open.
/// The settings of what callers may see and do beyond the questionnaire
/// (ZARVO_RESUME, ZARVO_RESULTS and theirs); a wrong one is the failure.
Status ReadCallerFeatures(DropFileSource& source, CallerFeatures* features);

RunFacts ReadRunFacts(Platform& platform, std::string commandTail);

}  // namespace zarvo
