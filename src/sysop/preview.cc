// SPDX-License-Identifier: MIT
#include "sysop/preview.h"

#include <cstdint>
#include <ostream>
#include <string_view>

#include "codec/escape_sequence.h"
#include "core/exits.h"
#include "core/run_facts.h"
#include "format/answer_layout.h"
#include "format/script_line.h"
#include "format/valid_list.h"
#include "questionnaire/questionnaire.h"
#include "sysop/preview_platform.h"
#include "sysop/text_output.h"
#include "terminal/terminal.h"

namespace zarvo::sysop {

namespace {

/// The door's ways out, with nothing behind them: no timer, no events, no
/// screens to close.
class PreviewExits : public ExitPaths {
 public:
  void EventPoll() override {}
  void TimerOn() override {}
  void TimerSuspend() override {}
  int WaitTimeoutMs() override { return -1; }
  void WaitingForKey(bool) override {}
  void KeyIgnored() override {}
  [[noreturn]] void ReturnToBoard(int status) override { throw DoorExit{status, {}}; }
  [[noreturn]] void InputFailure(const std::string&) override {
    throw DoorExit{kExitRemoteLost, {}};
  }
  [[noreturn]] void Fail(const std::string& message) override {
    throw DoorExit{kExitFailure, message};
  }
};

/// The caller a preview plays: follows the script line the door is on,
/// answers what it asks, and notes what the door sends.
class PreviewCaller : public PreviewListener {
 public:
  explicit PreviewCaller(PreviewPlay& play) : play_(play) {}

  void LineStarts(std::string_view first) override {
    line_.assign(first);
    ended_ = CutAtEndOfScript(&line_);
    kind_ = ClassifyScriptLine(line_);
    if (IsNumbered(kind_)) ++number_;
    asked_ = false;
    hiding_ = false;
    timeLeftShown_ = false;
    keys_.clear();
  }

  void LineGoesOn(std::string_view piece) override {
    // Only a question's list is needed whole.
    if (ended_ || !IsNumbered(kind_)) return;
    std::string more(piece);
    ended_ = CutAtEndOfScript(&more);
    line_ += more;
  }

  void Sent(std::string_view bytes) override {
    if (hiding_) return Add(PreviewPlay::Piece::kHidden, bytes);
    if (kind_ != ScriptLineKind::kTimeLeft) return Add(PreviewPlay::Piece::kShown, bytes);
    // The minutes depend on the caller: the marker stands for the text, the
    // line end stays.
    if (!timeLeftShown_) Add(PreviewPlay::Piece::kMarker, Marker(Traits(kind_).sysopName));
    timeLeftShown_ = true;
    const size_t end = bytes.ends_with("\r\n") ? bytes.size() - 2 : bytes.size();
    Add(PreviewPlay::Piece::kHidden, bytes.substr(0, end));
    Add(PreviewPlay::Piece::kShown, bytes.substr(end));
  }

  bool Key(unsigned char* key) override {
    switch (kind_) {
      case ScriptLineKind::kPause:
        Add(PreviewPlay::Piece::kMarker, "[Enter]");
        return Give('\r', key);
      case ScriptLineKind::kRequired:
      case ScriptLineKind::kOptional:
      case ScriptLineKind::kEssay:
        if (keys_.empty()) {
          if (asked_) {
            // The door refused the answer and asks again: no typed answer
            // gets past this question.
            Add(PreviewPlay::Piece::kOwnRow,
                Marker(std::to_string(number_) +
                       ". no typed answer passes the list: the caller cannot go on"));
            return false;
          }
          asked_ = true;
          Add(PreviewPlay::Piece::kOwnRow, QuestionMarker());
          keys_ = Answer() + '\r';
        }
        {
          const char c = keys_.front();
          keys_.erase(0, 1);
          // The echo of the answer is what the marker stands for; its line
          // end is the caller's.
          hiding_ = c != '\r';
          return Give(static_cast<unsigned char>(c), key);
        }
      case ScriptLineKind::kBlank:
      case ScriptLineKind::kGraphics:
      case ScriptLineKind::kPlain:
      case ScriptLineKind::kClear:
      case ScriptLineKind::kTimeLeft:
      case ScriptLineKind::kNote:
      case ScriptLineKind::kDisplay:
        break;  // lines the door reads no key at
    }
    return false;
  }

 private:
  static std::string Marker(std::string_view text) {
    // Appended, not concatenated: GCC 12 warns falsely of an overlap in
    // "[" + std::string(text) in a Release build.
    std::string marker;
    marker.reserve(text.size() + 2);
    marker += '[';
    marker += text;
    marker += ']';
    return marker;
  }

  std::string List() const { return line_.empty() ? std::string() : line_.substr(1); }

  std::string QuestionMarker() const {
    const std::string number = std::to_string(number_) + ". ";
    if (Traits(kind_).manyLines)
      return Marker(number + std::string(Traits(kind_).sysopName) + ": lines until an empty one");
    // A ":" takes an empty answer only when its list lets one through; a
    // "!" never does.
    const std::string list = List();
    const bool empty =
        !Traits(kind_).required && (list.empty() || MatchesValidList("", list));
    const auto shown = empty ? ScriptLineKind::kOptional : ScriptLineKind::kRequired;
    return Marker(number + std::string(Traits(shown).sysopName) +
                  (list.empty() ? ", any text" : ": " + list));
  }

  /// An answer the door takes: an entry of the list that can be typed, else
  /// spaces or an empty answer where the list lets them through.
  std::string Answer() const {
    if (Traits(kind_).manyLines) return "";
    const std::string list = List();
    if (list.empty()) return "answer";
    std::vector<std::string> candidates;
    for (size_t at = 0; at < list.size();) {
      const size_t space = list.find(' ', at);
      const size_t end = space == std::string::npos ? list.size() : space;
      if (end > at) candidates.push_back(list.substr(at, end - at));
      at = end + 1;
    }
    const std::string first = candidates.empty() ? " " : candidates.front();
    candidates.push_back(" ");
    candidates.push_back("");
    for (const auto& c : candidates) {
      bool typable = c.size() <= kLineLimit;
      for (const char ch : c) typable = typable && IsAllowed(static_cast<unsigned char>(ch));
      if (!typable || (Traits(kind_).required && c.empty())) continue;
      if (MatchesValidList(c, list)) return c;
    }
    return first;  // refused: the play shows the door asking again
  }

  bool Give(unsigned char c, unsigned char* key) {
    play_.keys += static_cast<char>(c);
    *key = c;
    return true;
  }

  void Add(PreviewPlay::Piece::Kind kind, std::string_view bytes) {
    auto& pieces = play_.pieces;
    const bool joins = kind == PreviewPlay::Piece::kShown || kind == PreviewPlay::Piece::kHidden;
    if (bytes.empty() && joins) return;
    if (joins && !pieces.empty() && pieces.back().kind == kind) pieces.back().bytes += bytes;
    else pieces.push_back({kind, std::string(bytes)});
  }

  PreviewPlay& play_;
  std::string line_;  // the line the door is on, cut at a character 26
  bool ended_ = false;
  ScriptLineKind kind_ = ScriptLineKind::kBlank;
  int number_ = 0;
  bool asked_ = false;
  bool hiding_ = false;
  bool timeLeftShown_ = false;
  std::string keys_;  // the rest of the answer being typed
};

/// The caller's screen as rows of text.
class Rows {
 public:
  Rows(const PreviewOptions& o, std::ostream& out) : width_(o.width), utf8_(o.utf8), out_(out) {}

  void Door(std::string_view bytes) {
    for (const char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      if (escape_.InSequence(c)) {
        row_ += ch;
        continue;
      }
      switch (c) {
        case '\r':
          column_ = 0;
          break;
        case '\n':
          End();
          break;
        case '\f':
          // A new screen begins.
          if (!row_.empty()) End();
          row_ = "[clear screen]";
          column_ = 0;
          break;
        default:
          if (c >= 32 && c != 127) {
            if (column_ == width_) End();
            ++column_;
          }
          row_ += ch;
      }
    }
  }
  void Marker(std::string_view text) { row_ += text; }
  void OwnRow(std::string_view text) {
    if (!row_.empty()) End();
    row_ = text;
  }
  void Finish() {
    if (!row_.empty()) End();
  }

 private:
  void End() {
    out_ << ForScreen(row_, utf8_) << '\n';
    row_.clear();
    column_ = 0;
  }
  size_t width_;
  bool utf8_;
  std::ostream& out_;
  std::string row_;
  size_t column_ = 0;
  EscapeSkipper escape_;
};

}  // namespace

std::string PreviewPlay::Sent() const {
  std::string sent;
  for (const auto& p : pieces)
    if (p.kind == Piece::kShown || p.kind == Piece::kHidden) sent += p.bytes;
  return sent;
}

PreviewPlay PlayForPreview(const std::string& path, const PreviewOptions& o) {
  PreviewPlay play;
  PreviewCaller caller(play);
  PreviewPlatform platform(path, caller);
  PreviewExits exits;
  // No switches: they change the answer file only, which is thrown away.
  RunFacts facts = CommandTailFacts("");
  facts.dropInfo.userName = "PREVIEW";
  facts.dropInfo.graphicsFlag = o.graphicsFlag;
  facts.dropInfo.deadline = o.minutesLeft * 60;
  facts.maxAnswerBytes = INT64_MAX;
  Terminal terminal(platform, exits, facts);
  Questionnaire questionnaire(terminal, exits, facts, platform, platform);
  try {
    terminal.OpenRemoteLine();
    questionnaire.OpenFiles();
    questionnaire.PlayScript();
    questionnaire.CloseFiles();
  } catch (const DoorExit&) {
    // The end of the play: a question no answer passes, or a script that
    // could not be read (platform.failure() says why).
  }
  play.failure = platform.failure();
  return play;
}

void ShowPreview(const PreviewPlay& play, const PreviewOptions& o, std::ostream& out) {
  Rows rows(o, out);
  for (const auto& p : play.pieces) {
    switch (p.kind) {
      case PreviewPlay::Piece::kShown:
        rows.Door(p.bytes);
        break;
      case PreviewPlay::Piece::kHidden:
        break;
      case PreviewPlay::Piece::kMarker:
        rows.Marker(p.bytes);
        break;
      case PreviewPlay::Piece::kOwnRow:
        rows.OwnRow(p.bytes);
        break;
    }
  }
  rows.Finish();
}

}  // namespace zarvo::sysop
