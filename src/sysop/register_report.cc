// SPDX-License-Identifier: MIT
#include "sysop/register_report.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <vector>

#include "format/register_record.h"
#include "answers/dates.h"
#include "answers/line_source.h"
#include "sysop/answers_command.h"
#include "sysop/text_output.h"

namespace zarvo::sysop {

using answers::IsClockTime;
using answers::IsDoorDate;
using answers::LineSource;
using answers::SortableDate;
using answers::TodayDoorDate;
using answers::kLongestDoorLine;

namespace {

/// Where a record is: a file of the list and a line.
struct Place {
  size_t file = 0;
  uint64_t line = 0;
};

struct Caller {
  std::string name;
  uint64_t runs = 0;
  // Earliest and latest by time among records with a readable date; the
  // keys are "yyyy-mm-dd hh:mm:ss" (the time as written).
  std::string firstKey, first, lastKey, last;
  // Without a readable date: the first record's stamp, as written.
  std::string unreadable;
  // The record /O names: the first in the first file that holds one.
  Place named;
  std::string namedDate, namedKey;
  Place earliest;
};

struct Finding {
  Place place;
  std::string line, why;
};

constexpr size_t kMalformedShown = 20;

}  // namespace

int RunRegister(const RegisterOptions& o, std::ostream& out, std::ostream& err) {
  const std::string today = TodayDoorDate();
  std::map<std::string, size_t> index;  // name -> callers
  std::vector<Caller> callers;          // in order of their first record
  std::vector<Finding> malformed;
  uint64_t malformedCount = 0, runs = 0;
  auto where = [&](const Place& p) {
    return o.files[p.file] + " line " + std::to_string(p.line);
  };
  for (size_t f = 0; f < o.files.size(); ++f) {
    LineSource source(o.files[f], "register");
    // One odd record must not hide the others.
    source.Tolerate();
    std::string error;
    if (!source.Open(&error)) {
      err << "zarvo-sysop: " << error << '\n';
      return 2;
    }
    std::string_view line;
    bool anyRecord = false;
    for (;;) {
      const LineSource::Result r = source.Next(&line, &error);
      if (r == LineSource::kError) {
        err << "zarvo-sysop: " << error << '\n';
        return 2;
      }
      if (r == LineSource::kEnd) break;
      const Place place{f, source.lineNumber()};
      const std::string_view date = RegisterDatePart(line);
      const std::string_view time = RegisterTimePart(line);
      const bool dated = IsDoorDate(date), timed = IsClockTime(time);
      // A file whose first line is binary or endless is no register.
      if (!anyRecord && !(dated && timed) && (source.lastLineHasNul() || source.lastLineCut())) {
        err << "zarvo-sysop: " << o.files[f] << " line " << place.line
            << (source.lastLineCut()
                    ? " is longer than " + std::to_string(kLongestDoorLine) + " bytes: this is no register"
                    : std::string(" holds a NUL byte: a binary file, no register"))
            << '\n';
        return 2;
      }
      anyRecord = true;
      std::string why;
      if (source.lastLineCut())
        why = "longer than " + std::to_string(kLongestDoorLine) +
              " bytes: its name cannot be read, the record is not counted";
      else if (!HoldsNamePart(line))
        why = "shorter than 18 bytes: no record, /O and /D match no caller by it";
      else if (!dated)
        why = "no date mm-dd-yyyy: /O still refuses its caller, /D never does";
      else if (!timed)
        why = "no time hh:mm:ss: /O and /D still refuse its caller by its date";
      if (!why.empty()) {
        if (++malformedCount <= kMalformedShown)
          malformed.push_back({place, std::string(line.substr(0, 200)), why});
        if (source.lastLineCut() || !HoldsNamePart(line)) continue;
      }
      // The once-a-day rule compares the date part's bytes, nothing else.
      if (o.today && date != today) continue;
      const std::string_view name = RegisterNamePart(line);
      if (o.user && !NameMatches(*o.user, name)) continue;
      ++runs;
      auto [it, added] = index.try_emplace(std::string(name), callers.size());
      if (added) {
        callers.emplace_back();
        callers.back().name = name;
      }
      Caller& c = callers[it->second];
      ++c.runs;
      const std::string stamp = std::string(date) + " " + std::string(time);
      if (!dated) {
        if (c.unreadable.empty()) c.unreadable = stamp;
        continue;
      }
      const std::string key = *SortableDate(date) + " " + std::string(time);
      if (c.named.line == 0) {
        c.named = place;
        c.namedDate = date;
        c.namedKey = key;
      }
      if (c.firstKey.empty() || key < c.firstKey) {
        c.firstKey = key;
        c.first = stamp;
        c.earliest = place;
      }
      if (key >= c.lastKey) {
        c.lastKey = key;
        c.last = stamp;
      }
    }
  }
  const bool utf8 = LocaleIsUtf8();
  // Names that would hide a space or a control byte are quoted, so they show.
  auto shown = [utf8](const std::string& name) { return ShownName(name, utf8); };
  auto columns = [](const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
  };
  size_t widest = 6;
  for (const auto& c : callers) widest = std::max(widest, columns(shown(c.name)));
  if (!callers.empty()) {
    out << "caller" << std::string(widest - 6, ' ') << "  runs  first                last\n";
    for (const auto& c : callers) {
      const std::string count = std::to_string(c.runs);
      const std::string name = shown(c.name);
      // A caller with no readable date shows the stamp as written.
      const std::string first = c.first.empty() ? Escaped(c.unreadable, utf8) : c.first;
      const std::string last = c.last.empty() ? Escaped(c.unreadable, utf8) : c.last;
      out << name << std::string(widest - columns(name), ' ') << "  "
          << std::string(count.size() < 4 ? 4 - count.size() : 0, ' ') << count << "  " << first
          << "  " << last << '\n';
    }
  }
  out << callers.size() << (callers.size() == 1 ? " caller, " : " callers, ") << runs
      << (runs == 1 ? " completed run" : " completed runs");
  if (o.today) out << " today (" << today << ")";
  out << '\n';
  // The once-only refusal names the first record in the file: say so where
  // that is not the earliest.
  for (const auto& c : callers) {
    if (c.named.line == 0 || c.namedKey == c.firstKey) continue;
    out << shown(c.name) << ": records out of date order; /O names " << c.namedDate << " ("
        << where(c.named) << "), the earliest is " << c.first << " (" << where(c.earliest)
        << ")\n";
  }
  if (malformedCount > 0) {
    out << malformedCount << " malformed " << (malformedCount == 1 ? "line" : "lines")
        << " (not date mm-dd-yyyy, time hh:mm:ss, name):\n";
    for (const auto& m : malformed)
      out << "  " << where(m.place) << ": " << Quoted(m.line) << ": " << m.why << '\n';
    if (malformedCount > malformed.size())
      out << "  ... and " << malformedCount - malformed.size() << " more\n";
  }
  return malformedCount > 0 ? 1 : 0;
}

}  // namespace zarvo::sysop
