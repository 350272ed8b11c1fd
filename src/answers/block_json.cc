// SPDX-License-Identifier: MIT
#include "answers/block_json.h"

#include "codec/cp437.h"
#include "answers/byte_scan.h"
#include "answers/dates.h"

namespace zarvo::answers {

namespace {

std::string Type(ScriptLineKind kind) { return std::string(1, Traits(kind).character); }

void Entry(const PairedEntry& e, JsonWriter& w) {
  const ScriptItem& item = *e.item;
  w.Begin('{');
  w.Key("type");
  w.Text(Type(item.kind));
  w.Key("scriptLine");
  w.Number(item.lineNumber);
  // An entry of a number prefix alone has no line of its own.
  w.Key("line");
  if (e.lineNumber) w.Number(e.lineNumber);
  else w.Null();
  if (Traits(item.kind).writesText) {
    w.Key("note");
    w.Text(item.text);
    w.End('}');
    return;
  }
  w.Key("number");
  w.Number(static_cast<uint64_t>(item.number));
  w.Key("question");
  w.Text(item.question);
  auto attempts = [&] {
    w.Begin('[');
    for (const auto& a : e.attempts) w.Text(a);
    w.End(']');
    // A block too long to hold: how many more there were.
    if (e.notKept) {
      w.Key("notKept");
      w.Number(e.notKept);
    }
  };
  if (Traits(item.kind).manyLines) {
    w.Key("lines");
    attempts();
    w.Key("text");
    w.Text(e.EssayText());
    w.Key("ended");
    w.Bool(e.accepted);
  } else {
    w.Key("validList");
    w.Text(item.text);
    w.Key("attempts");
    attempts();
    w.Key("accepted");
    if (e.accepted) w.Text(e.attempts.back());
    else w.Null();
  }
  w.End('}');
}

/// The switch as given (the opposite of `written`), or null.
void Switch(const std::optional<bool>& written, JsonWriter& w) {
  if (written) w.Bool(!*written);
  else w.Null();
}

}  // namespace

void JsonWriter::Begin(char bracket) {
  Comma();
  out_ += bracket;
  first_ = true;
}

void JsonWriter::End(char bracket) {
  out_ += bracket;
  first_ = false;
}

void JsonWriter::Key(std::string_view key) {
  Comma();
  out_ += '"';
  out_ += key;
  out_ += "\":";
  first_ = true;
}

namespace {

/// What each byte takes in a JSON string: 0 as it is, 1 an escape, 2 (a
/// code page 437 text's byte from 128) its UTF-8 bytes.
struct ByteClasses {
  unsigned char of[256];
  explicit ByteClasses(bool cp437) {
    for (int c = 0; c < 256; ++c)
      of[c] = c < 0x20 || c == '"' || c == '\\' ? 1 : cp437 && c >= 0x80 ? 2 : 0;
  }
};

const ByteClasses kCp437Classes(true), kUtf8Classes(false);

void AppendEscape(unsigned char u, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  *out += '\\';
  switch (u) {
    case '"': *out += '"'; break;
    case '\\': *out += '\\'; break;
    case '\b': *out += 'b'; break;
    case '\f': *out += 'f'; break;
    case '\n': *out += 'n'; break;
    case '\r': *out += 'r'; break;
    case '\t': *out += 't'; break;
    default:
      *out += "u00";
      *out += kHex[u >> 4];
      *out += kHex[u & 15];
  }
}

/// The text in double quotes, escaped, a code page 437 text's high bytes as
/// UTF-8: one pass, runs of plain bytes copied whole.
void AppendString(std::string_view text, const ByteClasses& classes, std::string* out) {
  *out += '"';
  const ByteStops stops{&classes == &kCp437Classes, '"', '\\'};
  size_t plain = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    i = SkipPlain(text.data(), i, text.size(), stops);
    if (i == text.size()) break;
    const auto u = static_cast<unsigned char>(text[i]);
    const unsigned char kind = classes.of[u];
    if (kind == 0) continue;
    out->append(text.data() + plain, i - plain);
    plain = i + 1;
    if (kind == 1) AppendEscape(u, out);
    else AppendCp437AsUtf8(text.substr(i, 1), out);
  }
  out->append(text.data() + plain, text.size() - plain);
  *out += '"';
}

}  // namespace

void JsonWriter::Text(std::string_view cp437) {
  Comma();
  AppendString(cp437, kCp437Classes, &out_);
}

void JsonWriter::Utf8(std::string_view utf8) {
  Comma();
  AppendString(utf8, kUtf8Classes, &out_);
}

void JsonWriter::Number(uint64_t n) {
  Comma();
  out_ += std::to_string(n);
}

void JsonWriter::Bool(bool b) {
  Comma();
  out_ += b ? "true" : "false";
}

void JsonWriter::Null() {
  Comma();
  out_ += "null";
}

void WriteBlockJson(const PairedBlock& b, JsonWriter* writer) {
  JsonWriter& w = *writer;
  const AnswerBlock& block = *b.block;
  w.Begin('{');
  w.Key("user");
  if (block.hasHeader) w.Text(block.userName);
  else w.Null();
  w.Key("date");
  if (block.hasHeader) w.Text(block.date);
  else w.Null();
  w.Key("time");
  if (block.hasHeader) w.Text(block.time);
  else w.Null();
  // Sorts as text and reads as a date in spreadsheets and scripts.
  w.Key("timestamp");
  if (block.hasHeader) w.Text(IsoStamp(block.date, block.time));
  else w.Null();
  w.Key("file");
  w.Text(block.file);
  w.Key("line");
  w.Number(block.headerLine);
  // A run taken up after a dropped line: its blocks, first to last.
  if (block.parts.size() > 1) {
    w.Key("parts");
    w.Begin('[');
    for (const RunPart& part : block.parts) {
      w.Begin('{');
      w.Key("date");
      w.Text(part.date);
      w.Key("time");
      w.Text(part.time);
      w.Key("line");
      w.Number(part.headerLine);
      w.End('}');
    }
    w.End(']');
  }
  // Only a network answer file's blocks come from a board.
  if (block.hasOrigin) {
    w.Key("board");
    w.Begin('{');
    w.Key("address");
    w.Text(block.origin.address);
    w.Key("name");
    w.Text(block.origin.board);
    w.End('}');
  }
  // Whether the door ran with the switch; null when the block cannot tell.
  w.Key("nonum");
  Switch(b.numbered, w);
  w.Key("noindent");
  Switch(b.indented, w);
  w.Key("complete");
  w.Bool(b.complete);
  w.Key("flags");
  w.Begin('[');
  for (const auto& f : b.flags) w.Text(f);
  w.End(']');
  w.Key("entries");
  w.Begin('[');
  for (const auto& e : b.entries) Entry(e, w);
  w.End(']');
  w.Key("unpaired");
  w.Begin('[');
  for (const auto& l : b.unpaired) {
    w.Begin('{');
    w.Key("line");
    w.Number(l.number);
    w.Key("text");
    w.Text(l.text);
    w.End('}');
  }
  w.End(']');
  // Readings that pair every line as well as the one above, with other
  // answers: the block cannot tell which the door wrote.
  if (!b.others.empty()) {
    w.Key("otherReadings");
    w.Begin('[');
    for (const OtherReading& o : b.others) {
      w.Begin('{');
      w.Key("nonum");
      w.Bool(!o.numbered);
      w.Key("noindent");
      w.Bool(!o.indented);
      w.Key("complete");
      w.Bool(o.complete);
      w.Key("entries");
      w.Begin('[');
      for (const auto& e : o.entries) Entry(e, w);
      w.End(']');
      w.End('}');
    }
    w.End(']');
  }
  w.End('}');
}

std::string BlockJson(const PairedBlock& block) {
  JsonWriter w;
  WriteBlockJson(block, &w);
  return w.text();
}

}  // namespace zarvo::answers
