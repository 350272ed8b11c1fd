// JSON Lines: one object per caller with every entry and attempt; UTF-8.
#include <nlohmann/json.hpp>
#include <ostream>

#include "sysop/answer_outputs.h"
#include "terminal/cp437.h"

namespace zarvo::sysop {

namespace {

using json = nlohmann::ordered_json;


std::string Type(ScriptLineKind kind) {
  switch (kind) {
    case ScriptLineKind::kRequired: return "!";
    case ScriptLineKind::kOptional: return ":";
    case ScriptLineKind::kEssay: return "E";
    default: return "@";
  }
}

class Json : public AnswerOutput {
 public:
  explicit Json(std::ostream& out) : out_(out) {}

  void Add(const PairedBlock& b) override {
    const AnswerBlock& block = *b.block;
    json o;
    o["user"] = block.hasHeader ? json(Cp437ToUtf8(block.userName)) : json(nullptr);
    o["date"] = block.hasHeader ? json(block.date) : json(nullptr);
    o["time"] = block.hasHeader ? json(block.time) : json(nullptr);
    o["file"] = Cp437ToUtf8(block.file);
    o["line"] = block.headerLine;
    // Whether the door ran with the switch; null when the block cannot tell.
    o["nonum"] = b.numbered ? json(!*b.numbered) : json(nullptr);
    o["noindent"] = b.indented ? json(!*b.indented) : json(nullptr);
    o["complete"] = b.complete;
    o["flags"] = json::array();
    for (const auto& f : b.flags) o["flags"].push_back(Cp437ToUtf8(f));
    o["entries"] = json::array();
    for (const auto& e : b.entries) {
      const ScriptItem& item = *e.item;
      json entry;
      entry["type"] = Type(item.kind);
      entry["scriptLine"] = item.lineNumber;
      // An entry of a number prefix alone has no line of its own.
      entry["line"] = e.lineNumber ? json(e.lineNumber) : json(nullptr);
      if (item.kind == ScriptLineKind::kNote) {
        entry["note"] = Cp437ToUtf8(item.text);
      } else {
        entry["number"] = item.number;
        entry["question"] = Cp437ToUtf8(item.question);
        json attempts = json::array();
        for (const auto& a : e.attempts) attempts.push_back(Cp437ToUtf8(a));
        if (item.kind == ScriptLineKind::kEssay) {
          entry["lines"] = attempts;
          entry["text"] = Cp437ToUtf8(e.EssayText());
          entry["ended"] = e.accepted;
        } else {
          entry["validList"] = Cp437ToUtf8(item.text);
          entry["attempts"] = attempts;
          entry["accepted"] =
              e.accepted ? json(Cp437ToUtf8(e.attempts.back())) : json(nullptr);
        }
      }
      o["entries"].push_back(entry);
    }
    o["unpaired"] = json::array();
    for (const auto& l : b.unpaired)
      o["unpaired"].push_back({{"line", l.number}, {"text", Cp437ToUtf8(l.text)}});
    out_ << o.dump() << '\n';
  }

 private:
  std::ostream& out_;
};

}  // namespace

std::unique_ptr<AnswerOutput> MakeJson(const Script&, std::ostream& out) {
  return std::make_unique<Json>(out);
}

}  // namespace zarvo::sysop
