// SPDX-License-Identifier: MIT
#include "answers/block_json.h"

#include <charconv>

#include "codec/cp437.h"
#include "answers/byte_scan.h"
#include "answers/dates.h"

namespace zarvo::answers {

namespace {


void Entry(const PairedEntry& e, JsonWriter& w) {
  const ScriptItem& item = *e.item;
  w.Begin('{');
  w.Key("type");
  const char type = Traits(item.kind).character;
  w.Text(std::string_view(&type, 1));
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

/// Writes the escape of byte u at p; returns its end.
char* PutEscape(unsigned char u, char* p) {
  static const char kHex[] = "0123456789abcdef";
  *p++ = '\\';
  switch (u) {
    case '"': *p++ = '"'; break;
    case '\\': *p++ = '\\'; break;
    case '\b': *p++ = 'b'; break;
    case '\f': *p++ = 'f'; break;
    case '\n': *p++ = 'n'; break;
    case '\r': *p++ = 'r'; break;
    case '\t': *p++ = 't'; break;
    default:
      *p++ = 'u';
      *p++ = '0';
      *p++ = '0';
      *p++ = kHex[u >> 4];
      *p++ = kHex[u & 15];
  }
  return p;
}

/// The text in double quotes, escaped, a code page 437 text's high bytes as
/// UTF-8: one pass, runs of plain bytes copied whole, room asked for a
/// stretch of the text at a time (at most six bytes a byte).
void AppendString(std::string_view text, const ByteClasses& classes, OutBuffer* out) {
  constexpr size_t kStretch = 4096;
  const ByteStops stops{&classes == &kCp437Classes, '"', '\\'};
  out->Append('"');
  for (size_t from = 0; from < text.size(); from += kStretch) {
    const std::string_view part = text.substr(from, kStretch);
    char* p = out->Room(part.size() * 6);
    size_t plain = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < part.size(); ++i) {
      i = SkipPlain(part.data(), i, part.size(), stops);
      if (i == part.size()) break;
      const auto u = static_cast<unsigned char>(part[i]);
      const unsigned char kind = classes.of[u];
      if (kind == 0) continue;
      std::memcpy(p, part.data() + plain, i - plain);
      p += i - plain;
      plain = i + 1;
      if (kind == 1) {
        p = PutEscape(u, p);
      } else {
        const char* utf8 = Cp437HighAsUtf8(u);
        std::memcpy(p, utf8 + 1, 3);
        p += utf8[0];
      }
    }
    std::memcpy(p, part.data() + plain, part.size() - plain);
    out->Commit(p + (part.size() - plain));
  }
  out->Append('"');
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
  char* p = out_.Room(21);
  if (!first_) *p++ = ',';
  first_ = false;
  out_.Commit(std::to_chars(p, p + 20, n).ptr);
}

void JsonWriter::Bool(bool b) {
  Comma();
  out_.Append(b ? std::string_view("true") : std::string_view("false"));
}

void JsonWriter::Null() {
  Comma();
  out_.Append(std::string_view("null"));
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
