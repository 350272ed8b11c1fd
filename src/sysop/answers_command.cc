// SPDX-License-Identifier: MIT
#include "sysop/answers_command.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>

#include "sysop/answer_outputs.h"
#include "answers/answer_pairing.h"
#include "answers/answer_reader.h"
#include "format/register_record.h"
#include "answers/dates.h"
#include "answers/line_source.h"
#include "codec/cp437.h"
#include "format/text_case.h"
#include "sysop/text_output.h"

namespace zarvo::sysop {

namespace {

/// One answer file with its next block read ahead.
struct Stream {
  std::unique_ptr<AnswerReader> reader;
  AnswerBlock block;
  std::string key;  // the block's SortKey, when there are files to merge
  bool ordered = false;
  bool ready = false;
  // The last block ended inside an essay where a caller may type any line:
  // the header after it may be typed text.
  bool essayOpen = false;
  uint64_t essayBlockLine = 0;
  // The latest header so far: a block of this file before it in time is
  // listed in file order, and says so.
  uint64_t latestStamp = 0, latestLine = 0;
};

bool Advance(Stream* s, std::string* error) {
  switch (s->reader->Next(&s->block, error)) {
    case AnswerReader::kBlock:
      if (s->ordered) s->key = s->block.SortKey();
      s->ready = true;
      return true;
    case AnswerReader::kEnd:
      s->ready = false;
      return true;
    case AnswerReader::kError:
      s->ready = false;
      return false;
  }
  return false;
}

/// The register's records by name, each with its stamp and place, in time
/// order; a complete block claims the first unclaimed one at or after its
/// header.
class RegisterCheck {
 public:
  bool Read(const std::vector<std::string>& files, std::string* error) {
    files_ = files;
    for (size_t f = 0; f < files.size(); ++f) {
      LineSource source(files[f], "register");
      source.Tolerate();
      if (!source.Open(error)) return false;
      std::string_view line;
      for (;;) {
        const LineSource::Result r = source.Next(&line, error);
        if (r == LineSource::kError) return false;
        if (r == LineSource::kEnd) break;
        const std::string_view date = RegisterDatePart(line), time = RegisterTimePart(line);
        if (!HoldsNamePart(line) || source.lastLineCut() || !IsDoorDate(date) || !IsClockTime(time))
          continue;
        records_[std::string(RegisterNamePart(line))].push_back(
            {StampNumber(date, time), f, source.lineNumber(), false});
      }
    }
    for (auto& [name, list] : records_)
      std::stable_sort(list.begin(), list.end(),
                       [](const Record& a, const Record& b) { return a.stamp < b.stamp; });
    return true;
  }
  /// Claims the record of a complete block; false when there is none.
  bool Claim(const AnswerBlock& block) {
    auto it = records_.find(block.userName);
    if (it == records_.end()) return false;
    const uint64_t stamp = StampNumber(block.date, block.time);
    for (Record& r : it->second)
      if (!r.claimed && r.stamp >= stamp) return r.claimed = true;
    return false;
  }
  /// Every record no complete block claimed, in words.
  template <typename Wanted>
  std::vector<std::string> Unclaimed(const Wanted& wanted) const {
    std::vector<std::string> out;
    for (const auto& [name, list] : records_)
      for (const Record& r : list) {
        if (r.claimed) continue;
        std::string date, time;
        StampText(r.stamp, &date, &time);
        if (!wanted(name, date)) continue;
        out.push_back(files_[r.file] + " line " + std::to_string(r.line) + ": " +
                      Quoted(name) + " completed a run at " + date + " " + time +
                      ", but no complete block of that caller is found at or before it");
      }
    return out;
  }

 private:
  struct Record {
    uint64_t stamp;
    size_t file;
    uint64_t line;
    bool claimed;
  };
  std::vector<std::string> files_;
  std::map<std::string, std::vector<Record>> records_;
};

/// True when the texts differ only in the case of ASCII letters.
/// The bytes with their letters in capitals, as code page 437 pairs them.
std::string Folded(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = UpperCp437(c);
  return out;
}

/// UTF-8 text as code page 437, folded; its own bytes folded when the code
/// page cannot hold every character of it.
std::string FoldedAsCp437(std::string_view utf8) {
  const std::string cp437 = Utf8ToCp437(utf8);
  return Folded(Cp437ToUtf8(cp437) == utf8 ? std::string_view(cp437) : utf8);
}

}  // namespace

bool NameMatches(std::string_view typed, std::string_view name) {
  // By its bytes (a sysop on a code page 437 terminal), as a UTF-8 listing
  // shows it, or as shown with its hidden bytes made visible.
  const std::string bytes = Folded(typed), text = FoldedAsCp437(typed);
  const std::string stored = Folded(name);
  if (bytes == stored || text == stored) return true;
  for (const std::string& shown : {Escaped(name, true), ShownName(name, true)})
    if (FoldedAsCp437(shown) == text) return true;
  return false;
}

namespace {

bool Wanted(const AnswerBlock& block, const AnswersOptions& o) {
  if (!o.since && !o.until && !o.user && !o.board) return true;
  if (!block.hasHeader) return false;
  if (o.board && (!block.hasOrigin || block.origin.address != *o.board)) return false;
  const std::string day = block.SortKey().substr(0, 10);
  if (o.since && day < *o.since) return false;
  if (o.until && day > *o.until) return false;
  if (o.user && !NameMatches(*o.user, block.userName)) return false;
  return true;
}

}  // namespace

int RunAnswers(const AnswersOptions& o, std::ostream& out, std::ostream& err) {
  Script script;
  std::string error;
  if (!ReadScript(o.script, &script, &error)) {
    err << "zarvo-sysop: " << error << '\n';
    return 2;
  }
  std::vector<Stream> streams(o.files.size());
  for (size_t i = 0; i < o.files.size(); ++i) {
    streams[i].reader = std::make_unique<AnswerReader>(o.files[i]);
    streams[i].ordered = o.files.size() > 1;
    if (!streams[i].reader->Open(&error) || !Advance(&streams[i], &error)) {
      err << "zarvo-sysop: " << error << '\n';
      return 2;
    }
  }
  const bool terminal = OutputIsTerminal();
  const bool utf8 = LocaleIsUtf8();
  ScreenStyle style{utf8, terminal && utf8, terminal && !std::getenv("NO_COLOR")};
  // A network answer file begins with a block that names its board.
  for (const Stream& s : streams) style.boards = style.boards || (s.ready && s.block.hasOrigin);
  std::unique_ptr<AnswerOutput> output;
  for (const AnswerOutputKind& kind : AnswerOutputKinds())
    if (o.output == kind.name) output = kind.make(script, style, out);
  if (!output) {
    err << "zarvo-sysop: no output is called " << o.output << '\n';
    return 2;
  }
  RegisterCheck registers;
  if (!o.registers.empty() && !registers.Read(o.registers, &error)) {
    err << "zarvo-sysop: " << error << '\n';
    return 2;
  }
  BlockPairer pairer(script, output->Detail());
  bool misfit = false;
  for (;;) {
    // The earliest header next; each file keeps its own order, ties go to
    // the file named first.
    Stream* next = nullptr;
    for (auto& s : streams)
      if (s.ready && (!next || s.key < next->key)) next = &s;
    if (!next) break;
    // Every block is paired, wanted or not: the next one's header may lie
    // inside its essay.
    PairedBlock paired = pairer.Pair(next->block);
    if (next->essayOpen && next->block.hasHeader) {
      paired.fits = false;
      paired.flagged = true;
      paired.flags.push_back(
          "possible forged block: its header lies inside the unfinished essay of the block at " +
          next->block.file + " line " + std::to_string(next->essayBlockLine) +
          ", where a caller without the indent can type a header's lines");
    }
    if (!o.registers.empty() && paired.complete && !registers.Claim(next->block)) {
      paired.fits = false;
      paired.flagged = true;
      paired.flags.push_back(
          "complete, but no register holds a record of this caller at or after its header: the "
          "run may not have reached the script's end (a hang-up at a last pause leaves no record)");
    }
    // A network answer file holds its blocks in the order they arrived.
    if (next->block.hasHeader && !next->block.hasOrigin) {
      const uint64_t stamp = StampNumber(next->block.date, next->block.time);
      if (stamp < next->latestStamp) {
        paired.flagged = true;
        paired.flags.push_back("out of date order: its header is earlier than that of the block at " +
                               next->block.file + " line " + std::to_string(next->latestLine) +
                               " before it in the file, so it is listed after it");
      } else {
        next->latestStamp = stamp;
        next->latestLine = next->block.headerLine;
      }
    }
    // A block that ends with its origin line is closed by it.
    next->essayOpen = paired.endedInEssay && paired.indented != true && !next->block.hasOrigin;
    next->essayBlockLine = next->block.headerLine;
    if (Wanted(next->block, o)) {
      misfit = misfit || !paired.fits;
      output->Add(paired);
    }
    if (!Advance(next, &error)) {
      output->Finish();
      out.flush();
      err << "zarvo-sysop: " << error << '\n';
      return 2;
    }
  }
  output->Finish();
  out.flush();
  const auto unclaimed = registers.Unclaimed([&](const std::string& name, const std::string& date) {
    AnswerBlock record;
    record.userName = name;
    record.date = date;
    return Wanted(record, o);
  });
  for (const auto& text : unclaimed) err << "zarvo-sysop: " << text << '\n';
  return misfit || !unclaimed.empty() ? 1 : 0;
}

int RunReport(const AnswersOptions& options, const std::string& page, std::ostream& err) {
  // A page in a board's web directory is replaced whole or not at all.
  const size_t slash = page.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : page.substr(0, slash + 1)) +
                     ".zarvo-report-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    err << "zarvo-sysop: " << page << ": " << std::strerror(errno) << '\n';
    return 2;
  }
  close(fd);
  AnswersOptions o = options;
  o.output = "html";
  int status;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    status = RunAnswers(o, out, err);
    out.close();
    if (status < 2 && !out) {
      err << "zarvo-sysop: " << page << ": cannot be written\n";
      status = 2;
    }
  }
  if (status < 2 && (chmod(temp.c_str(), 0644) != 0 || rename(temp.c_str(), page.c_str()) != 0)) {
    err << "zarvo-sysop: " << page << ": " << std::strerror(errno) << '\n';
    status = 2;
  }
  if (status >= 2) unlink(temp.c_str());
  return status;
}

}  // namespace zarvo::sysop
