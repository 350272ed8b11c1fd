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
#include <set>
#include <memory>
#include <ostream>

#include "sysop/answer_outputs.h"
#include "answers/answer_pairing.h"
#include "answers/answer_reader.h"
#include "answers/continued_run.h"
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
  // Headers that a later block's continuation line names: such a block is
  // held until the run it begins is whole, and told as one with its parts.
  std::set<std::string> continued;
  std::map<std::string, ContinuedRun> held;  // by caller
  std::map<std::string, std::vector<std::string>> heldFindings;
  /// True when a later block names the header of the run's last part.
  bool Continued(const ContinuedRun& run) const {
    const RunPart& last = run.parts().back();
    return continued.count(last.date + " " + last.time) > 0;
  }
};

/// True when the block ends where its caller could have typed the lines of
/// the header after it: inside an essay whose rows carry no indent, or, with
/// neither number nor indent, right where an essay's first row was due.
bool HeaderCanBeTyped(const PairedBlock& p, const Script& script) {
  if (!p.fits || !p.block->hasHeader) return false;
  if (p.endedInEssay) {
    if (p.indented == true) return false;
    const PairedEntry& essay = p.entries.back();
    for (const AnswerLine& line : p.block->lines) {
      if (line.number < essay.lineNumber || essay.lineNumber == 0) continue;
      std::string_view row = line.text;
      // The first row after its number.
      if (line.number == essay.lineNumber && p.numbered != false) {
        const std::string number = std::to_string(essay.item->number) + std::string(kNumberMark);
        if (row.starts_with(number)) row.remove_prefix(number.size());
      }
      if (row.starts_with(kAnswerIndent)) return false;
    }
    return true;
  }
  if (p.complete || p.numbered == true || p.indented == true) return false;
  const size_t due = p.entries.size();
  if (due >= script.items.size() || script.items[due].kind != ScriptLineKind::kEssay) return false;
  // Not inside an entry: the entries before are whole.
  return p.entries.empty() || p.entries.back().accepted;
}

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
/// order. A record holds the time its run ended: it is the record of the
/// latest block of that caller whose header is at or before it.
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
  /// Every block's header, all files read once before the blocks are
  /// paired: each record finds the block it closes.
  bool ReadHeaders(const std::vector<std::string>& files, std::string* error) {
    std::map<std::string, std::vector<uint64_t>> headers;
    for (const std::string& file : files) {
      AnswerReader reader(file);
      if (!reader.Open(error)) return false;
      AnswerBlock block;
      for (AnswerReader::Result r; (r = reader.Next(&block, error)) != AnswerReader::kEnd;) {
        if (r == AnswerReader::kError) return false;
        if (block.hasHeader && records_.contains(block.userName))
          headers[block.userName].push_back(StampNumber(block.date, block.time));
      }
    }
    for (auto& [name, stamps] : headers) {
      std::sort(stamps.begin(), stamps.end());
      for (Record& r : records_[name]) {
        const auto after = std::upper_bound(stamps.begin(), stamps.end(), r.stamp);
        if (after == stamps.begin()) continue;
        r.closes = *(after - 1);
        r.closesSome = true;
        ++blocksAt_[{name, r.closes}].records;
      }
      for (const uint64_t stamp : stamps) ++blocksAt_[{name, stamp}].blocks;
    }
    return true;
  }
  enum Claimed { kOwn, kNone, kLater, kShared };
  /// Claims the record of a complete block: kOwn when one is its own; else
  /// why not: none at or after its header, the ones after it close later
  /// blocks, or blocks of the same header claim fewer records than they are.
  Claimed Claim(const AnswerBlock& block) {
    auto it = records_.find(block.userName);
    if (it == records_.end()) return kNone;
    const uint64_t stamp = StampNumber(block.date, block.time);
    const auto at = blocksAt_.find({block.userName, stamp});
    const size_t records = at == blocksAt_.end() ? 0 : at->second.records;
    const size_t blocks = at == blocksAt_.end() ? 1 : at->second.blocks;
    if (records > 0 && records < blocks) {
      // Which of them completed cannot be told: none is confirmed, and the
      // records are not reported as unclaimed.
      for (Record& r : it->second)
        if (r.closesSome && r.closes == stamp) r.claimed = true;
      return kShared;
    }
    for (Record& r : it->second)
      if (!r.claimed && r.closesSome && r.closes == stamp) {
        r.claimed = true;
        return kOwn;
      }
    for (const Record& r : it->second)
      if (r.stamp >= stamp) return kLater;
    return kNone;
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
    uint64_t closes = 0;  // the header stamp of the block it closes
    bool closesSome = false;
  };
  struct Count {
    size_t blocks = 0, records = 0;
  };
  std::vector<std::string> files_;
  std::map<std::string, std::vector<Record>> records_;
  std::map<std::pair<std::string, uint64_t>, Count> blocksAt_;  // by name and header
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
    // A file that cannot be read is reported by its reader.
    std::string unread;
    if (!ContinuedStamps(o.files[i], &streams[i].continued, &unread)) streams[i].continued.clear();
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
  if (!o.registers.empty() &&
      (!registers.Read(o.registers, &error) || !registers.ReadHeaders(o.files, &error))) {
    err << "zarvo-sysop: " << error << '\n';
    return 2;
  }
  BlockPairer pairer(script, output->Detail());
  bool misfit = false;
  // Pairs one block (or a run of several) and hands it to the output.
  // `essay`: the block is met in file order, and the forged-block check is
  // made here; `order`: the date-order check.
  auto emit = [&](Stream* s, const AnswerBlock& block, const std::vector<std::string>& findings,
                  bool essay, bool order) {
      // Every block is paired, wanted or not: the next one's header may lie
      // inside its essay.
      PairedBlock paired = pairer.Pair(block);
      for (const std::string& finding : findings) {
        paired.fits = false;
        paired.flagged = true;
        paired.flags.push_back(finding);
      }
      if (block.stoppedBySysop) {
        paired.flagged = true;
        paired.flags.push_back("the sysop stopped the run (its last line says so)");
      }
      const RegisterCheck::Claimed claimed = !o.registers.empty() && paired.complete
                                                 ? registers.Claim(block)
                                                 : RegisterCheck::kNone;
      // A block the register confirms was a real run.
      if (essay && s->essayOpen && block.hasHeader && claimed != RegisterCheck::kOwn) {
        paired.fits = false;
        paired.flagged = true;
        paired.flags.push_back(
            "possible forged block: its header lies inside the unfinished essay of the block at " +
            block.file + " line " + std::to_string(s->essayBlockLine) +
            ", where a caller without the indent can type a header's lines");
      }
      if (!o.registers.empty() && paired.complete && claimed != RegisterCheck::kOwn) {
        paired.fits = false;
        paired.flagged = true;
        paired.flags.push_back(
            claimed == RegisterCheck::kShared
                ? "complete, but another block of this caller with the same header claims the "
                  "same register record: which run reached the script's end cannot be told"
            : claimed == RegisterCheck::kLater
                ? "complete, but no register record is its own: the records of this caller after "
                  "its header close later runs (a hang-up at a last pause leaves no record)"
                : "complete, but no register holds a record of this caller at or after its "
                  "header: the run may not have reached the script's end (a hang-up at a last "
                  "pause leaves no record)");
      }
      // A network answer file holds its blocks in the order they arrived.
      if (order && block.hasHeader && !block.hasOrigin) {
        const uint64_t stamp = StampNumber(block.date, block.time);
        if (stamp < s->latestStamp) {
          paired.flagged = true;
          paired.flags.push_back("out of date order: its header is earlier than that of the block at " +
                                 block.file + " line " + std::to_string(s->latestLine) +
                                 " before it in the file, so it is listed after it");
        } else {
          s->latestStamp = stamp;
          s->latestLine = block.headerLine;
        }
      }
      if (essay) {
        // A block that ends with its origin line is closed by it.
        s->essayOpen = !block.hasOrigin && HeaderCanBeTyped(paired, script);
        s->essayBlockLine = block.headerLine;
      }
      if (Wanted(block, o)) {
        misfit = misfit || !paired.fits;
        output->Add(paired);
      }
  };
  // Hands out the runs a stream still holds, the earliest first.
  auto release = [&](Stream* s) {
    std::vector<ContinuedRun*> runs;
    for (auto& [name, run] : s->held) runs.push_back(&run);
    std::sort(runs.begin(), runs.end(), [](const ContinuedRun* x, const ContinuedRun* y) {
      return x->joined().headerLine < y->joined().headerLine;
    });
    for (ContinuedRun* run : runs)
      emit(s, run->joined(), s->heldFindings[run->joined().userName], false, false);
    s->held.clear();
    s->heldFindings.clear();
  };
  // A block of a file that holds continued runs: held while a later block
  // continues its run, joined to the run it continues, or handed out.
  auto take = [&](Stream* s, const AnswerBlock& block) {
    std::vector<std::string> findings;
    if (s->essayOpen)
      findings.push_back(
          "possible forged block: its header lies inside the unfinished essay of the block at " +
          block.file + " line " + std::to_string(s->essayBlockLine) +
          ", where a caller without the indent can type a header's lines");
    {
      const PairedBlock raw = pairer.Pair(block);
      s->essayOpen = !block.hasOrigin && HeaderCanBeTyped(raw, script);
      s->essayBlockLine = block.headerLine;
    }
    auto handOut = [&](std::map<std::string, ContinuedRun>::iterator it) {
      auto& found = s->heldFindings[it->first];
      emit(s, it->second.joined(), found, false, false);
      s->heldFindings.erase(it->first);
      s->held.erase(it);
    };
    auto it = s->held.find(block.userName);
    if (!block.continuedDate.empty()) {
      if (it != s->held.end() && it->second.Continues(block) && it->second.Add(block, pairer)) {
        auto& found = s->heldFindings[block.userName];
        found.insert(found.end(), findings.begin(), findings.end());
        if (!s->Continued(it->second)) handOut(it);
        return;
      }
      const std::string named = block.continuedDate + " " + block.continuedTime;
      std::string other;
      for (const auto& [name, run] : s->held)
        if (run.parts().back().date + " " + run.parts().back().time == named) other = name;
      findings.push_back("its continuation line names the header " + named +
                         (other.empty() ? ", which no earlier block of this caller has: not joined"
                                        : " of " + other + ", another caller: not joined"));
    }
    // A new run: the run this caller left before it is whole as it stands.
    if (it != s->held.end()) handOut(it);
    if (block.continuedDate.empty() && s->continued.count(block.date + " " + block.time)) {
      s->held[block.userName].Start(block);
      s->heldFindings[block.userName] = findings;
      return;
    }
    emit(s, block, findings, false, true);
  };
  for (;;) {
    // The earliest header next; each file keeps its own order, ties go to
    // the file named first.
    Stream* next = nullptr;
    for (auto& s : streams)
      if (s.ready && (!next || s.key < next->key)) next = &s;
    if (!next) break;
    if (!next->continued.empty() && next->block.hasHeader) take(next, next->block);
    else emit(next, next->block, {}, true, true);
    const bool advanced = Advance(next, &error);
    if (!next->ready) release(next);
    if (!advanced) {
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
