// SPDX-License-Identifier: MIT
// Helpers for questionnaire tests: a whole door run cut down to what the
// script produced, and a door with open channels for driving the editor.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door_fixture.h"
#include "main/door.h"
#include "questionnaire/answer_editor.h"

namespace zarvo::test {

inline const std::string kHeader =
    " \r\n" + std::string(80, '-') + "\r\nCALLER ONE 05-17-2026 10:00:00\r\n";

/// The bytes after the first `marker`, or a failure when it is missing.
inline std::string After(const std::string& bytes, const std::string& marker) {
  const size_t at = bytes.find(marker);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << testing::PrintToString(marker) << " in "
                  << testing::PrintToString(bytes);
    return "<missing marker>";
  }
  return bytes.substr(at + marker.size());
}

/// A whole run; the channels seen from where the questionnaire begins.
struct ScriptFixture : DoorFixture {
  explicit ScriptFixture(const std::string& baud = "2400", const std::string& graphics = "FALSE",
                         const std::string& minutes = "45")
      : DoorFixture(baud, "1", minutes, graphics), localMode(baud == "0") {}
  bool localMode;
  /// What the caller got after the Ctrl-C notice (everything in local mode,
  /// which should be nothing).
  std::string Remote() const {
    return localMode ? sim.Remote() : After(sim.Remote(), kCtrlCNotice);
  }
  /// What the local screen got after the two opened notices.
  std::string Local() const { return After(sim.Local(), kOpenedNotices); }
  /// The answer file after the caller's header.
  std::string Answers() const {
    auto f = sim.files.find("ZARVO.ANS");
    return f == sim.files.end() ? "<missing>" : After(f->second, kHeader);
  }
  std::string Register() const {
    auto f = sim.files.find("zarvo.dat");
    return f == sim.files.end() ? "" : f->second;
  }
};

/// The run's facts of CALLER ONE with the caller's screen as given.
inline RunFacts CallerFactsOn(bool localMode, const std::string& answerIndent,
                              const CallerScreen& screen) {
  RunFacts facts = CallerFacts(localMode, 0, answerIndent);
  facts.screen = screen;
  return facts;
}

/// A door with both screens open, for one editor call on a line of `type`.
struct EditorFixture : ScreensOpen {
  EditorFixture(char type, bool localMode, const std::string& answerIndent = "    ",
                const CallerScreen& screen = CallerScreen{})
      : ScreensOpen(CallerFactsOn(localMode, answerIndent, screen)),
        kind(ClassifyScriptLine(std::string(1, type))) {}
  /// Runs the editor as the script would for the line type.
  int Run() {
    return Play([this](Terminal&, Questionnaire& q) { q.ReadAnswer(kind); });
  }
  const ScriptLineKind kind;
};

}  // namespace zarvo::test
