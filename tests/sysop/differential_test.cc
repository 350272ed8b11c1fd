// SPDX-License-Identifier: MIT
// Random scripts and random callers through the real door, every switch
// layout, several callers to a file: zarvo-sysop answers --json gives back
// exactly what each caller typed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "door_sessions.h"
#include "format/valid_list.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

using nlohmann::json;

struct Item {
  char type;         // '!', ':', 'E' or '@'
  std::string text;  // the list, or the note
};

/// The script: each item after a line of question text.
std::string ScriptOf(const std::vector<Item>& items) {
  std::vector<std::string> script;
  for (const Item& item : items) {
    script.push_back(" Question text");
    script.push_back(std::string(1, item.type) + item.text);
  }
  return CrLf(script);
}

/// What one caller typed for one item.
struct Typed {
  std::vector<std::string> attempts;  // a question's answers, an essay's lines
};

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  std::vector<Item> Script() {
    static const char* const kLists[] = {"Y N", "300 1200 2400", "red green blue", "1 2 3"};
    std::vector<Item> items;
    const size_t count = 2 + Below(4);
    for (size_t i = 0; i < count; ++i) {
      switch (Below(5)) {
        case 0: items.push_back({'!', kLists[Below(4)]}); break;
        case 1: items.push_back({'!', ""}); break;
        case 2: items.push_back({':', Below(2) ? kLists[Below(4)] : ""}); break;
        case 3: items.push_back({'E', ""}); break;
        default: items.push_back({'@', "note " + std::to_string(i)}); break;
      }
    }
    return items;
  }

  /// One free question, maybe after a note: a block of one answer line,
  /// which two layouts may read alike.
  std::vector<Item> OneAnswer() {
    std::vector<Item> items;
    if (Below(2)) items.push_back({'@', "note 0"});
    items.push_back({Below(2) ? ':' : '!', ""});
    return items;
  }

  /// Text a caller may type: the editor's characters, often shaped like
  /// another layout's number or indent.
  std::string Text(size_t most) {
    static const std::string kChars = "abcXYZ019 .,-=+@?()";
    std::string text;
    switch (Below(4)) {
      case 0: text = std::to_string(1 + Below(9)) + ". "; break;
      case 1: text = "    "; break;
      default: break;
    }
    const size_t length = 1 + Below(most);
    while (text.size() < length) text += kChars[Below(kChars.size())];
    return text;
  }

  Typed Caller(const Item& item) {
    Typed typed;
    if (item.type == 'E') {
      for (size_t lines = Below(4); lines > 0; --lines) typed.attempts.push_back(Text(60));
      return typed;
    }
    const std::vector<std::string> entries = Entries(item.text);
    for (size_t rejected = Below(3); rejected > 0; --rejected) {
      const std::string wrong = Text(20);
      if (item.text.empty() || MatchesValidList(wrong, item.text)) continue;
      typed.attempts.push_back(wrong);
    }
    std::string answer;
    if (!entries.empty()) {
      answer = entries[Below(entries.size())];
      if (Below(2)) answer = std::string(Below(5), ' ') + answer + std::string(Below(2), ' ');
    } else if (item.type == '!' || Below(3)) {
      answer = Text(40);
    }
    if (item.type == '!' && answer.find_first_not_of(' ') == std::string::npos) answer = "x";
    typed.attempts.push_back(answer);
    return typed;
  }

 private:
  static std::vector<std::string> Entries(const std::string& list) {
    std::vector<std::string> entries;
    for (size_t start = 0; start < list.size();) {
      const size_t end = std::min(list.find(' ', start), list.size());
      entries.push_back(list.substr(start, end - start));
      start = end + 1;
    }
    return entries;
  }
  std::mt19937 random_;
};

/// The readings of a block: the one shown, then those it keeps beside it
/// because it cannot tell which the door wrote.
std::vector<json> Readings(const json& block) {
  std::vector<json> readings = {block["entries"]};
  if (block.contains("otherReadings"))
    for (const auto& other : block["otherReadings"]) readings.push_back(other["entries"]);
  return readings;
}

/// True when the entries hold exactly what was typed, item by item.
bool HoldsTyped(const json& entries, const std::vector<Typed>& typed) {
  size_t t = 0;
  for (const auto& entry : entries) {
    if (entry["type"] == "@") continue;
    if (t == typed.size()) return false;
    const auto& attempts = typed[t++].attempts;
    if (entry["type"] == "E" ? entry["lines"] != json(attempts) : entry["attempts"] != json(attempts))
      return false;
  }
  return t == typed.size();
}

/// The session at the real clock: only the order of the headers matters.
int Play(const ScratchDir& node, const std::string& user, const std::vector<std::string>& args,
         const std::string& keys) {
  node.Write("SFDOORS.DAT", DropFile(user, "2400", "1", "45", "FALSE"));
  DoorProcess::Options o;
  o.args = args;
  o.remotePty = true;
  DoorProcess door(node, o);
  EXPECT_TRUE(door.WaitLocal("zarvo.ans has been opened successfully\r\n")) << door.local();
  door.SendRemote(keys);
  return door.Wait();
}

TEST(Differential, JsonGivesBackWhatEachCallerTyped) {
  const std::vector<std::vector<std::string>> layouts = {
      {}, {"/NOINDENT"}, {"/NONUM"}, {"/NOINDENT", "/NONUM"}};
  // The last seeds play scripts of one answer, where readings meet.
  for (unsigned seed = 1; seed <= 80; ++seed) {
    Generator g(seed);
    const std::vector<Item> items = seed > 60 ? g.OneAnswer() : g.Script();
    ScratchDir node;
    node.Write("ZARVO.QUE", ScriptOf(items));
    struct Run {
      std::vector<std::string> switches;
      std::vector<Typed> typed;
    };
    std::vector<Run> runs;
    for (int caller = 0; caller < 3; ++caller) {
      Run run{layouts[g.Below(layouts.size())], {}};
      std::string keys;
      for (const Item& item : items) {
        if (item.type == '@') continue;
        run.typed.push_back(g.Caller(item));
        for (const auto& a : run.typed.back().attempts) keys += a + "\r";
        if (item.type == 'E') keys += "\r";
      }
      EXPECT_EQ(Play(node, "CALLER " + std::to_string(caller), run.switches, keys), 0);
      runs.push_back(run);
    }
    const SysopResult r = RunSysop(node.path(), {"answers", "--json"});
    const std::string file = node.Read("ZARVO.ANS");
    EXPECT_EQ(r.status, 0) << "seed " << seed << "\n" << file << r.out;
    std::vector<json> blocks;
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
      blocks.push_back(json::parse(r.out.substr(start, end - start)));
    ASSERT_EQ(blocks.size(), runs.size()) << "seed " << seed;
    for (size_t b = 0; b < blocks.size(); ++b) {
      const json& block = blocks[b];
      Run run = runs[b];
      const std::string where = "seed " + std::to_string(seed) + " caller " + std::to_string(b) +
                                "\n" + file + "\n" + block.dump();
      bool nonum = false, noindent = false;
      for (const auto& s : run.switches) (s == "/NONUM" ? nonum : noindent) = true;
      // Under /NOINDENT alone an empty answer to the one free question is
      // "1. " and a line end: the bytes of a run that ended holding that
      // number, which the default layout reads.
      if (!nonum && noindent && run.typed.size() == 1 && run.typed[0].attempts == std::vector<std::string>{""} &&
          items.back().type == ':') {
        EXPECT_EQ(block["flags"], json({"the run ended inside question 1 (its number stands alone)"})) << where;
        continue;
      }
      EXPECT_TRUE(block["complete"]) << where;
      // The one flag a complete run may carry: the other reading its
      // answers allow, kept beside the one shown.
      const std::vector<json> readings = Readings(block);
      ASSERT_EQ(block["flags"].size(), readings.size() - 1) << where;
      for (const auto& flag : block["flags"])
        EXPECT_TRUE(flag.get<std::string>().starts_with("cannot tell whether /")) << where;
      // Every answer as typed is one of the readings, unless the door's
      // default layout reads the block (a caller's number and indent
      // under both switches are that layout's very bytes) or the readings
      // differ only in spaces before a list's answer.
      bool asTyped = false;
      for (const json& entries : readings) asTyped = asTyped || HoldsTyped(entries, run.typed);
      bool listsOnly = true;
      for (size_t i = 0, t = 0; i < items.size(); ++i) {
        if (items[i].type == '@') continue;
        const json& shown = block["entries"][i];
        const auto& typed = run.typed[t++].attempts;
        if ((shown["type"] == "E" ? shown["lines"] : shown["attempts"]) != json(typed) &&
            (items[i].type == 'E' || items[i].text.empty()))
          listsOnly = false;
      }
      const bool byDefault = block["nonum"] != true && block["noindent"] != true;
      EXPECT_TRUE(asTyped || byDefault || listsOnly) << where;
      // One answer line cannot show a number or an indent apart from what
      // the caller typed: the block may leave the switch untold.
      EXPECT_TRUE(block["nonum"] == nonum || (block["nonum"].is_null() && run.typed.size() <= 1))
          << where;
      // A /NOINDENT caller who typed four spaces before every answer line
      // wrote the very bytes of a caller without the switch: that block is
      // read as the door's default.
      bool allIndented = noindent;
      for (const Typed& t : run.typed)
        for (const auto& a : t.attempts) allIndented = allIndented && a.starts_with("    ");
      if (allIndented && block["noindent"] == false) {
        noindent = false;
        for (Typed& t : run.typed)
          for (auto& a : t.attempts) a.erase(0, 4);
      }
      EXPECT_TRUE(block["noindent"] == noindent || block["noindent"].is_null()) << where;
      const bool untold = block["nonum"].is_null() || block["noindent"].is_null();
      size_t t = 0;
      for (const auto& entry : block["entries"]) {
        if (entry["type"] == "@") continue;
        ASSERT_LT(t, run.typed.size()) << where;
        const auto& typed = run.typed[t++].attempts;
        // Where the block cannot tell, its one answer line is read in one of
        // the layouts: the answer is the end of the line the door wrote.
        std::vector<std::string> read = typed;
        if (untold && read.size() == 1) {
          const std::string written = (nonum ? "" : std::to_string(entry["number"].get<int>()) + ". ") +
                                      (noindent ? "" : "    ") + read[0];
          const json& shown = entry["type"] == "E" ? entry["lines"] : entry["attempts"];
          ASSERT_EQ(shown.size(), 1u) << where;
          const std::string answer = shown[0];
          EXPECT_TRUE(written.ends_with(answer)) << where;
          read[0] = answer;
        }
        if (entry["type"] == "E") {
          EXPECT_EQ(entry["lines"], json(read)) << where;
          EXPECT_TRUE(entry["ended"]) << where;
        } else {
          EXPECT_EQ(entry["attempts"], json(read)) << where;
          EXPECT_EQ(entry["accepted"], read.back()) << where;
        }
      }
      EXPECT_EQ(t, run.typed.size()) << where;
    }
  }
}

// Runs that end early too (the caller's Ctrl-C at a random point, maybe
// inside an answer), several to a file in every layout: every answer the
// door accepted is found, as the end of the line the door wrote.
TEST(Differential, EveryAcceptedAnswerIsFoundInRunsThatEndEarly) {
  const std::vector<std::vector<std::string>> layouts = {
      {}, {"/NOINDENT"}, {"/NONUM"}, {"/NOINDENT", "/NONUM"}};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    Generator g(1000 + seed);
    const std::vector<Item> items = g.Script();
    ScratchDir node;
    node.Write("ZARVO.QUE", ScriptOf(items));
    struct Run {
      std::vector<std::string> switches;
      std::vector<std::pair<size_t, std::string>> accepted;  // item, answer
    };
    std::vector<Run> runs;
    for (int caller = 0; caller < 3; ++caller) {
      Run run{layouts[g.Below(layouts.size())], {}};
      const size_t cut = g.Below(items.size() + 1);
      std::string keys;
      for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].type == '@') continue;
        const Typed typed = g.Caller(items[i]);
        if (i == cut) {
          // Inside this item: its rejected answers, maybe a piece typed.
          for (size_t a = 0; a + 1 < typed.attempts.size(); ++a) keys += typed.attempts[a] + "\r";
          keys += g.Text(5);
          break;
        }
        for (const auto& a : typed.attempts) keys += a + "\r";
        if (items[i].type == 'E') keys += "\r";
        else run.accepted.push_back({i, typed.attempts.back()});
      }
      EXPECT_EQ(Play(node, "CALLER " + std::to_string(caller), run.switches, keys + "\x03"), 0);
      runs.push_back(run);
    }
    // A run cut right before an essay, or inside one, may be followed by a
    // header its caller could have typed: that doubt is the one misfit.
    const SysopResult r = RunSysop(node.path(), {"answers", "--json"});
    const std::string file = node.Read("ZARVO.ANS");
    EXPECT_LE(r.status, 1) << r.err;
    std::vector<json> blocks;
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
      blocks.push_back(json::parse(r.out.substr(start, end - start)));
    ASSERT_EQ(blocks.size(), runs.size()) << "seed " << seed;
    for (size_t b = 0; b < blocks.size(); ++b) {
      const json& entries = blocks[b]["entries"];
      const std::string where = "seed " + std::to_string(seed) + " caller " + std::to_string(b) +
                                "\n" + file + "\n" + blocks[b].dump();
      EXPECT_TRUE(blocks[b]["unpaired"].empty()) << where;
      for (const auto& flag : blocks[b]["flags"])
        EXPECT_FALSE(flag.get<std::string>().starts_with("does not fit")) << where;
      bool nonum = false, noindent = false;
      for (const auto& sw : runs[b].switches) (sw == "/NONUM" ? nonum : noindent) = true;
      const std::vector<json> readings = Readings(blocks[b]);
      for (const auto& [item, answer] : runs[b].accepted) {
        ASSERT_LT(item, entries.size()) << where;
        const json& entry = entries[item];
        ASSERT_TRUE(entry["accepted"].is_string()) << where;
        const std::string read = entry["accepted"];
        // Where the block keeps other readings, one of them reads it as typed.
        if (readings.size() > 1) {
          bool found = false;
          for (const json& r : readings) found = found || (item < r.size() && r[item]["accepted"] == answer);
          EXPECT_TRUE(found) << "typed \"" << answer << "\"\n" << where;
        }
        const std::string written =
            (nonum ? "" : std::to_string(entry["number"].get<int>()) + ". ") + (noindent ? "" : "    ") + answer;
        EXPECT_TRUE(written.ends_with(read) && (read.ends_with(answer) || answer.ends_with(read)))
            << "typed \"" << answer << "\", read \"" << read << "\"\n" << where;
      }
    }
  }
}

}  // namespace
}  // namespace zarvo::test
