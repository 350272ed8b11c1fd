// SPDX-License-Identifier: MIT
#include "answers/block_letter.h"

#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

namespace zarvo::answers {

namespace {

using json = nlohmann::json;

// An unset variable comes back as an empty string, so callers cannot tell it from one set to
// nothing. The null test has to come first, since a std::string must not be built from a null
// pointer.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

/// The text, or `otherwise` when it is null or no string.
std::string Str(const json& j, const char* key, const std::string& otherwise = "") {
  // On a value that is not an object, find gives end(), so an odd array element yields `otherwise`
  // instead of an exception.
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : otherwise;
}

/// Control characters as spaces: the text is safe in a header or one line.
std::string OneLine(std::string text) {
  for (char& c : text) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would count
    // as below 0x20; the cast keeps them whole.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = ' ';
  }
  return text;
}

/// Why a run ended early, in words.
std::string ReasonWords(const std::string& reason) {
  if (reason == "time-out") return "logon time used up";
  if (reason == "idle") return "inactivity time-out";
  if (reason == "lost-line") return "line lost";
  if (reason == "sysop") return "stopped by the sysop";
  if (reason == "caller-ctrl-c") return "the caller pressed Ctrl-C";
  if (reason == "terminated") return "ended by the host";
  if (reason == "failure") return "a file or the system failed";
  // A word not in the list is passed on as it came, through OneLine because it also ends up in the
  // subject.
  return reason.empty() ? "ended early" : OneLine(reason);
}

/// A text's lines, each behind `indent`.
void Indented(const std::string& text, const std::string& indent, std::vector<std::string>* out) {
  std::istringstream in(text);
  std::string line;
  bool any = false;
  while (std::getline(in, line)) {
    out->push_back(indent + OneLine(line));
    any = true;
  }
  // getline gives nothing for an empty text, so the indent alone stands in and the caller still
  // gets one line. A line end that closes the text adds no further line.
  if (!any) out->push_back(indent);
}

}  // namespace

// The braces fill the fields by position: event, reason, node.
RunEvent RunEvent::FromEnvironment() {
  return {Env("ZARVO_EVENT"), Env("ZARVO_REASON"), Env("ZARVO_NODE")};
}

// Optional members fall back to defaults, but value() throws when a member is there with another
// type, such as a string under "complete". ReadLetters catches that.
Letter BlockLetter(const json& b, const RunEvent& e) {
  Letter letter;
  const std::string user = OneLine(Str(b, "user", "(no header)"));
  const bool complete = b.value("complete", false);
  // What the hook was told outranks the block's own flag; the flag decides only when there is no
  // event, as when the command is run by hand.
  const bool completed = e.event.empty() ? complete : e.event == "completed";
  const bool node = !e.node.empty() && e.node != "0";
  const std::string nodeText = node ? " (node " + OneLine(e.node) + ")" : "";
  if (completed) {
    letter.subject = "Zarvo: " + user + " answered the questionnaire" + nodeText;
  } else {
    const std::string why = e.event.empty() ? "did not finish" : ReasonWords(e.reason);
    letter.subject = "Zarvo: " + user + " ended early, " + why + nodeText;
  }
  auto& out = letter.lines;
  std::string head = user + (completed ? " answered the questionnaire" : " did not finish the questionnaire");
  if (b.contains("date") && b["date"].is_string())
    head += " on " + OneLine(Str(b, "date")) + " at " + OneLine(Str(b, "time"));
  if (node) head += ", node " + OneLine(e.node);
  out.push_back(head + ".");
  if (!completed && !e.event.empty()) out.push_back("The run ended early: " + ReasonWords(e.reason) + ".");
  out.push_back("");
  for (const json& entry : b.value("entries", json::array())) {
    const std::string type = Str(entry, "type");
    // A note has no number, question or answer, so the rest of the loop is passed over.
    if (type == "@") {
      out.push_back("Note: " + OneLine(Str(entry, "note")));
      continue;
    }
    std::string number = entry.contains("number") && entry["number"].is_number()
                             ? std::to_string(entry["number"].get<uint64_t>())
                             : "?";
    const std::string question = OneLine(Str(entry, "question"));
    out.push_back(number + ". " + (question.empty() ? "(question without text)" : question));
    if (type == "E") {
      const std::string text = Str(entry, "text");
      // Tested here because Indented would put out a bare indent for an empty text.
      if (text.empty()) out.push_back("   (no text)");
      else Indented(text, "   ", &out);
      if (!entry.value("ended", false)) out.push_back("   (the essay was not ended)");
      continue;
    }
    const auto accepted = entry.find("accepted");
    if (accepted != entry.end() && accepted->is_string()) {
      out.push_back("   " + OneLine(accepted->get<std::string>()));
    } else {
      out.push_back("   (no valid answer)");
    }
    const json attempts = entry.value("attempts", json::array());
    // An accepted answer is taken to be the last attempt and is not listed again: attempts "x",
    // "5" with "5" accepted give 2 - 1 = 1, so only "x" is shown as tried. Without an accepted
    // answer each attempt is listed.
    const size_t before = attempts.size() - (accepted != entry.end() && accepted->is_string() ? 1 : 0);
    // With an accepted answer but no attempts, 0 - 1 wraps to the largest size_t; the second bound
    // then keeps the loop from running.
    for (size_t i = 0; i < before && i < attempts.size(); ++i)
      if (attempts[i].is_string()) out.push_back("   tried: " + OneLine(attempts[i].get<std::string>()));
  }
  const json flags = b.value("flags", json::array());
  // No flags, or no such member, means no heading either; the unpaired lines below follow the same
  // rule.
  if (!flags.empty()) {
    out.push_back("");
    out.push_back("zarvo-sysop notes:");
    for (const json& f : flags)
      if (f.is_string()) out.push_back("  - " + OneLine(f.get<std::string>()));
  }
  const json unpaired = b.value("unpaired", json::array());
  if (!unpaired.empty()) {
    out.push_back("");
    out.push_back("Lines that fit no script line:");
    for (const json& l : unpaired)
      out.push_back("  line " + std::to_string(l.value("line", uint64_t{0})) + ": " +
                    OneLine(Str(l, "text")));
  }
  out.push_back("");
  out.push_back("Answer file: " + OneLine(Str(b, "file")) + ", line " +
                std::to_string(b.value("line", uint64_t{0})) + ".");
  return letter;
}

Status ReadBlocks(std::istream& in, std::vector<json>* blocks) {
  std::string line;
  // Blank lines are counted too, so the number in the message is the line's place in the input.
  for (uint64_t number = 1; std::getline(in, line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // With exceptions switched off, a line that does not parse comes back as a discarded value,
    // tested next.
    json j = json::parse(line, nullptr, false);
    // The order matters: contains comes before j["entries"], which on a non-const object would
    // insert a null member.
    if (j.is_discarded() || !j.is_object() || !j.contains("entries") || !j["entries"].is_array())
      return Status::Fail("standard input line " + std::to_string(number) +
                          " is not a caller's block as zarvo-sysop answers --json gives it");
    blocks->push_back(std::move(j));
  }
  if (blocks->empty()) return Status::Fail("no caller's block on standard input");
  return Status::Ok();
}

bool ReadLetters(std::istream& in, const char* command, std::vector<Letter>* letters,
                 std::ostream& err) {
  std::vector<json> blocks;
  if (const Status s = ReadBlocks(in, &blocks); !s.ok) {
    err << "zarvo-sysop: " << command << ": " << s.message << '\n';
    return false;
  }
  try {
    // ReadBlocks looked only at "entries", so other members of a wrong type show up here. Letters
    // built before the throw stay in *letters although the result is false.
    for (const auto& b : blocks) letters->push_back(BlockLetter(b, RunEvent::FromEnvironment()));
  } catch (const json::exception& e) {
    err << "zarvo-sysop: " << command << ": standard input is not a caller's block: " << e.what()
        << '\n';
    return false;
  }
  return true;
}

}  // namespace zarvo::answers
