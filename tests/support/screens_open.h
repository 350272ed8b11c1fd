// SPDX-License-Identifier: MIT
// A door built from the run's facts with its screens open, for playing one
// stage alone on the simulated platform (tests and fuzz targets).
#pragma once

#include <memory>
#include <string>

#include "main/door.h"
#include "sim_platform.h"

namespace zarvo::test {

/// The run's facts of CALLER ONE on COM1 at 2400, or at the local keyboard.
inline RunFacts CallerFacts(bool localMode, int32_t deadline = 0,
                            const std::string& answerIndent = "    ") {
  RunFacts facts;
  facts.answerIndent = answerIndent;
  facts.dropInfo.userName = "CALLER ONE";
  facts.dropInfo.baudText = localMode ? "0" : "2400";
  facts.dropInfo.portText = "1";
  facts.dropInfo.graphicsFlag = "FALSE";
  facts.dropInfo.deadline = deadline;
  facts.dropInfo.localMode = localMode;
  return facts;
}

/// A door built from the run's facts with both screens and the answer file
/// open, for playing one stage alone.
struct ScreensOpen {
  SimPlatform sim;
  const RunFacts facts;
  Door door;
  explicit ScreensOpen(RunFacts runFacts) : facts(std::move(runFacts)), door(sim, facts) {
    door.OpenChannels();
    std::unique_ptr<AppendFile> file;
    (void)sim.OpenForAppending("ZARVO.ANS", &file);  // the simulated file always opens
    door.PlayStage([&file](Terminal&, Questionnaire& q) { q.UseAnswerFile(std::move(file)); });
  }
  const Questionnaire& questionnaire() const { return door.questionnaire(); }
  /// Runs a stage, given the door's screens and questionnaire; the exit
  /// status when it ended the door, or -1 when it returned.
  template <typename Stage>
  int Play(Stage stage) {
    try {
      door.PlayStage(stage);
    } catch (const DoorExit& exit) {
      return exit.status;
    }
    return -1;
  }
};

}  // namespace zarvo::test
