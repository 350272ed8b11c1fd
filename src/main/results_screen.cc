// SPDX-License-Identifier: MIT
#include "main/results_screen.h"

#include <algorithm>

namespace zarvo {

namespace {

constexpr char kFullBlock = '\xdb';  // code page 437

/// `text` cut into lines of at most `width` bytes, at spaces where it can.
std::vector<std::string> Wrapped(const std::string& text, size_t width, const std::string& indent) {
  // The first line starts without an indent; `lead` becomes `indent` after the first cut, so only
  // continuation lines carry it.
  std::vector<std::string> lines;
  std::string rest = text;
  std::string lead;
  while (!rest.empty()) {
    // An indent as wide as the line still leaves room for one byte, so each pass shortens `rest`
    // and the loop ends.
    const size_t room = width > lead.size() ? width - lead.size() : 1;
    if (rest.size() <= room) {
      lines.push_back(lead + rest);
      break;
    }
    // The search takes in the byte just past the room, so a word that fills the line exactly stays
    // whole: "hello world" with room 5 cuts at index 5 and gives "hello".
    size_t cut = rest.rfind(' ', room);
    // With no space to cut at, a long word is split at the room; a cut at 0 would add a line with
    // no text.
    if (cut == std::string::npos || cut == 0) cut = room;
    lines.push_back(lead + rest.substr(0, cut));
    rest.erase(0, cut);
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    lead = indent;
  }
  // Empty text still yields one empty line.
  if (lines.empty()) lines.push_back("");
  return lines;
}

// Splits at tabs into at most `most` fields; the last keeps any further tabs, so "Q\t3\t12\ta\tb"
// with `most` 4 ends in the field "a\tb".
std::vector<std::string> Fields(const std::string& line, size_t most) {
  std::vector<std::string> fields;
  size_t at = 0;
  while (fields.size() + 1 < most) {
    const size_t tab = line.find('\t', at);
    if (tab == std::string::npos) break;
    fields.push_back(line.substr(at, tab - at));
    at = tab + 1;
  }
  fields.push_back(line.substr(at));
  return fields;
}

// Digits only, so a sign or space is refused. Nineteen digits always fit in 64 bits, which spares
// an overflow check. After a failure `*n` may hold part of the number.
bool Number(const std::string& s, uint64_t* n) {
  if (s.empty() || s.size() > 19) return false;
  *n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    *n = *n * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

}  // namespace

// Appends to `*results` as it reads, so a false return can leave it partly filled. Each R line
// belongs to the Q line last read.
bool ParseResults(const std::string& text, Results* results) {
  size_t at = 0;
  bool callers = false;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    // Every line must end in a newline, so a text cut off within its last line is refused.
    if (end == std::string::npos) return false;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("C\t")) {
      if (!Number(line.substr(2), &results->callers)) return false;
      callers = true;
    } else if (line.starts_with("Q\t")) {
      const auto f = Fields(line, 4);
      uint64_t number = 0;
      QuestionResult q;
      if (f.size() != 4 || !Number(f[1], &number) || !Number(f[2], &q.answered)) return false;
      q.number = static_cast<int>(number);
      q.text = f[3];
      results->questions.push_back(std::move(q));
    } else if (line.starts_with("R\t")) {
      const auto f = Fields(line, 3);
      uint64_t count = 0;
      // An R line before any Q line is refused, as there is no question to hang the row on.
      if (f.size() != 3 || results->questions.empty() || !Number(f[1], &count)) return false;
      results->questions.back().rows.emplace_back(f[2], count);
    } else {
      return false;
    }
  }
  // The C line is required, so an empty text fails too.
  return callers;
}

std::vector<std::string> ResultLines(const Results& results, int width, bool blocks) {
  // The last column stays free: a terminal that wraps there would add a line.
  const size_t usable = static_cast<size_t>(std::max(width, 20) - 1);
  std::vector<std::string> lines;
  lines.push_back(" ");
  lines.push_back("Results so far: " + std::to_string(results.callers) +
                  (results.callers == 1 ? " caller" : " callers"));
  for (const QuestionResult& q : results.questions) {
    lines.push_back(" ");
    const std::string number = std::to_string(q.number) + ". ";
    for (const std::string& line : Wrapped(number + q.text, usable, std::string(number.size(), ' ')))
      lines.push_back(line);
    size_t label = 1, digits = 1;
    for (const auto& [answer, count] : q.rows) {
      label = std::max(label, answer.size());
      digits = std::max(digits, std::to_string(count).size());
    }
    // Labels take at most a third of the line; the bar has what is left.
    label = std::min(label, usable / 3);
    // The margin, label, space, count, space, four columns of percentage and the space before the
    // bar. At width 80, with labels of 10 and counts of 2 digits, this is 21 of 79 columns and
    // leaves 58 for the bar.
    const size_t fixed = 2 + label + 1 + digits + 1 + 4 + 1;
    const size_t bar = usable > fixed ? usable - fixed : 0;
    for (const auto& [answer, count] : q.rows) {
      std::string row = "  " + answer.substr(0, label);
      // Pads to the label column plus one space; an answer cut to fit gets just the one space.
      row.append(label + 1 - std::min(label, answer.size()), ' ');
      const std::string c = std::to_string(count);
      row.append(digits - c.size(), ' ');
      row += c + ' ';
      // Half the divisor is added to round to nearest: 2 of 3 gives 201 / 3 = 67. With nobody
      // having answered, the share is 0 and nothing is divided.
      const uint64_t percent = q.answered ? (count * 100 + q.answered / 2) / q.answered : 0;
      const std::string p = std::to_string(percent) + "%";
      row.append(4 - p.size(), ' ');
      row += p;
      // Rounded to nearest from the counts, not from the rounded percentage: 2 of 3 on a bar of 58
      // gives 235 / 6 = 39 cells.
      const size_t filled =
          q.answered ? static_cast<size_t>((count * bar * 2 + q.answered) / (2 * q.answered)) : 0;
      if (filled > 0) row += ' ' + std::string(filled, blocks ? kFullBlock : '#');
      lines.push_back(row);
    }
  }
  return lines;
}

}  // namespace zarvo
