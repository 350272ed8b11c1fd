// SPDX-License-Identifier: MIT
#include "sysop/answers_command.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <streambuf>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <ostream>

#include "sysop/answer_outputs.h"
#include "sysop/answer_pieces.h"
#include "answers/answer_pairing.h"
#include "answers/answer_reader.h"
#include "answers/continued_run.h"
#include "format/register_record.h"
#include "answers/dates.h"
#include "answers/line_source.h"
#include "codec/cp437.h"
#include "format/text_case.h"
#include "sysop/record_spill.h"
#include "sysop/text_output.h"

namespace zarvo::sysop {

using answers::AnswerBlock;
using answers::AnswerLine;
using answers::AnswerReader;
using answers::BlockPairer;
using answers::ContinuedRun;
using answers::ContinuedStamps;
using answers::IsClockTime;
using answers::IsDoorDate;
using answers::LineSource;
using answers::PairedBlock;
using answers::PairedEntry;
using answers::ReadScript;
using answers::RunPart;
using answers::Script;
using answers::StampNumber;
using answers::StampText;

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
  // A piece of the file: where it ends, and what its cut promised. A block
  // from header line `stopLine` on is the next piece's (0: none), and comes
  // right after the block at `lastLine`; every block before it is earlier
  // than `below` (0: no bound), that one not. `broken` is set when the file
  // is not as its cut said.
  bool* broken = nullptr;
  uint64_t stopLine = 0, lastLine = 0, below = 0, seenLine = 0;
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

uint64_t BlockStamp(const AnswerBlock& block) {
  return block.hasHeader ? StampNumber(block.date, block.time) : 0;
}

bool Advance(Stream* s, std::string* error) {
  switch (s->reader->Next(&s->block, error)) {
    case AnswerReader::kBlock:
      if (s->broken) {
        const uint64_t line = s->block.headerLine, seen = s->seenLine;
        s->seenLine = line;
        if (s->stopLine && line >= s->stopLine) {
          if (line != s->stopLine || seen != s->lastLine || BlockStamp(s->block) < s->below)
            *s->broken = true;
          s->ready = false;
          return true;
        }
        if (s->below && BlockStamp(s->block) >= s->below) *s->broken = true;
      }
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
/// latest block of that caller whose header is at or before it. The records
/// themselves wait sorted in a spill; what stays in memory is each caller's
/// latest record and, for each block header of a caller in the register,
/// how many records close it and how many of those are claimed.
class RegisterCheck {
  static bool Held(Status status, std::string* error) {
    if (!status.ok) *error = std::move(status.message);
    return status.ok;
  }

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
        const SpilledRecord record{records_.Id(RegisterNamePart(line)), static_cast<uint32_t>(f),
                                   StampNumber(date, time), source.lineNumber()};
        if (record.name == latest_.size()) latest_.push_back(record.stamp);
        latest_[record.name] = std::max(latest_[record.name], record.stamp);
        if (!Held(records_.Add(record), error)) return false;
      }
    }
    return Held(records_.Finish(), error);
  }
  /// Every block's header, all files read once before the blocks are
  /// paired: each record finds the block it closes.
  bool ReadHeaders(const std::vector<std::string>& files, std::string* error) {
    for (const std::string& file : files) {
      AnswerReader reader(file);
      if (!reader.Open(error)) return false;
      AnswerBlock block;
      for (AnswerReader::Result r; (r = reader.Next(&block, error)) != AnswerReader::kEnd;) {
        if (r == AnswerReader::kError) return false;
        if (!block.hasHeader) continue;
        if (const uint32_t* id = records_.Find(block.userName))
          headers_[*id].push_back(StampNumber(block.date, block.time));
      }
    }
    for (auto& [name, stamps] : headers_) {
      std::sort(stamps.begin(), stamps.end());
      for (const uint64_t stamp : stamps) ++blocksAt_[{name, stamp}].blocks;
    }
    if (headers_.empty()) return true;
    // The records closing one block follow each other: counted a run at a time.
    Count* block = nullptr;
    std::pair<uint32_t, uint64_t> closing;
    return Held(records_.ForEach(
        [&](const SpilledRecord& r) {
          const auto closes = Closes(r);
          if (!closes) return;
          if (!block || closing != *closes) {
            closing = *closes;
            block = &blocksAt_[closing];
          }
          ++block->records;
        }),
        error);
  }
  enum Claimed { kOwn, kNone, kLater, kShared };
  /// Claims the record of a complete block: kOwn when one is its own; else
  /// why not: none at or after its header, the ones after it close later
  /// blocks, or blocks of the same header claim fewer records than they are.
  Claimed Claim(const AnswerBlock& block) {
    const uint32_t* id = records_.Find(block.userName);
    if (!id) return kNone;
    const uint64_t stamp = StampNumber(block.date, block.time);
    const auto at = blocksAt_.find({*id, stamp});
    const size_t records = at == blocksAt_.end() ? 0 : at->second.records;
    const size_t blocks = at == blocksAt_.end() ? 1 : at->second.blocks;
    if (records > 0 && records < blocks) {
      // Which of them completed cannot be told: none is confirmed, and the
      // records are not reported as unclaimed.
      at->second.claimed = records;
      return kShared;
    }
    // The records closing one block are claimed in time order.
    if (at != blocksAt_.end() && at->second.claimed < records) {
      ++at->second.claimed;
      return kOwn;
    }
    if (latest_[*id] >= stamp) return kLater;
    return kNone;
  }
  /// Tells `each` every record no complete block claimed, in words, by
  /// caller and time; false with *error set when the spill cannot be read.
  template <typename Wanted>
  bool Unclaimed(const Wanted& wanted, const std::function<void(const std::string&)>& each,
                 std::string* error) {
    // The first `claimed` records of those closing a block are taken.
    const Count* block = nullptr;
    std::pair<uint32_t, uint64_t> closing;
    size_t taken = 0;
    return Held(records_.ForEach(
        [&](const SpilledRecord& r) {
          if (const auto closes = Closes(r)) {
            if (!block || closing != *closes) {
              closing = *closes;
              block = &blocksAt_[closing];
              taken = 0;
            }
            if (taken++ < block->claimed) return;
          } else {
            block = nullptr;
          }
          const std::string& name = records_.Name(r.name);
          std::string date, time;
          StampText(r.stamp, &date, &time);
          if (!wanted(name, date)) return;
          each(files_[r.file] + " line " + std::to_string(r.line) + ": " + Quoted(name) +
               " completed a run at " + date + " " + time +
               ", but no complete block of that caller is found at or before it");
        }),
        error);
  }

 private:
  /// The name and header stamp of the block the record closes, if any.
  std::optional<std::pair<uint32_t, uint64_t>> Closes(const SpilledRecord& r) const {
    const auto it = headers_.find(r.name);
    if (it == headers_.end()) return std::nullopt;
    const auto after = std::upper_bound(it->second.begin(), it->second.end(), r.stamp);
    if (after == it->second.begin()) return std::nullopt;
    return std::pair{r.name, *(after - 1)};
  }
  struct Count {
    size_t blocks = 0, records = 0, claimed = 0;
  };
  std::vector<std::string> files_;
  RecordSpill records_;
  std::vector<uint64_t> latest_;  // by name: its latest record
  std::unordered_map<uint32_t, std::vector<uint64_t>> headers_;  // by name, sorted
  std::map<std::pair<uint32_t, uint64_t>, Count> blocksAt_;  // by name and header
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

/// Pairs one block (or a run of several), flags it and hands it to `output`
/// when wanted. `essay`: the block is met in file order, and the
/// forged-block check is made here; `order`: the date-order check.
void EmitBlock(Stream* s, const AnswerBlock& block, const std::vector<std::string>& findings,
               bool essay, bool order, BlockPairer& pairer, const AnswersOptions& o,
               const Script& script, RegisterCheck* registers, AnswerOutput& output,
               bool* misfit) {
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
  const RegisterCheck::Claimed claimed =
      registers && paired.complete ? registers->Claim(block) : RegisterCheck::kNone;
  // A block the register confirms was a real run.
  if (essay && s->essayOpen && block.hasHeader && claimed != RegisterCheck::kOwn) {
    paired.fits = false;
    paired.flagged = true;
    paired.flags.push_back(
        "possible forged block: its header lies inside the unfinished essay of the block at " +
        block.file + " line " + std::to_string(s->essayBlockLine) +
        ", where a caller without the indent can type a header's lines");
  }
  if (registers && paired.complete && claimed != RegisterCheck::kOwn) {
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
    *misfit = *misfit || !paired.fits;
    output.Add(paired);
  }
}

/// Pairs the blocks of `streams` merged in time order, flags them and hands
/// those wanted to `output`; false with *error set when a file cannot be
/// read on. For files without continued runs.
bool MergeBlocks(std::vector<Stream>& streams, BlockPairer& pairer, const AnswersOptions& o,
                 const Script& script, AnswerOutput& output, bool* misfit, std::string* error) {
  for (;;) {
    // The earliest header next; each file keeps its own order, ties go to
    // the file named first.
    Stream* next = nullptr;
    for (auto& s : streams)
      if (s.ready && (!next || s.key < next->key)) next = &s;
    if (!next) return true;
    EmitBlock(next, next->block, {}, true, true, pairer, o, script, nullptr, output, misfit);
    if (!Advance(next, error)) return false;
  }
}

/// What a piece's thread wrote, and how its reading went.
struct PieceResult {
  /// The piece's output, written into memory.
  class Bytes : public std::streambuf {
   public:
    std::string text;

   protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      text.append(s, static_cast<size_t>(n));
      return n;
    }
    int_type overflow(int_type c) override {
      if (!traits_type::eq_int_type(c, traits_type::eof())) text += traits_type::to_char_type(c);
      return traits_type::not_eof(c);
    }
  } bytes;
  std::unique_ptr<AnswerOutput> output;
  bool misfit = false;
  bool broken = false;  // a cut was not where the plan said: its blocks are read again
  bool failed = false;  // a file could not be read on: `error`
  std::string error;
  // Per file: whether the block before the cut was taken to leave an essay
  // open, and whether the piece's last block does (-1: not read).
  std::vector<int8_t> essayIn, essayOut;
};

/// Reads, pairs and adds to `output` the blocks of piece `k` of the plan
/// (its first piece is 0), or of every piece from `k` on when `toEnd`.
/// Each file's block before the cut is taken to follow one that left no
/// essay open, unless `essayIn` says how the piece before left it.
void RunPiece(const PiecePlan& plan, size_t k, bool toEnd, const AnswersOptions& o,
              const Script& script, AnswerOutput& output, PieceResult* r,
              const std::vector<int8_t>* essayIn = nullptr) {
  BlockPairer pairer(script, output.Detail(), BlockPairer::kEveryReading);
  std::vector<Stream> streams;
  std::vector<size_t> fileOf;
  r->essayIn.assign(o.files.size(), -1);
  r->essayOut.assign(o.files.size(), -1);
  for (size_t f = 0; f < o.files.size(); ++f) {
    const FileCut* from = k > 0 ? &plan.cuts[k - 1][f] : nullptr;
    if (from && from->atEnd) continue;
    const FileCut* to = !toEnd && k < plan.cuts.size() ? &plan.cuts[k][f] : nullptr;
    Stream s;
    s.reader = std::make_unique<AnswerReader>(o.files[f]);
    s.ordered = o.files.size() > 1;
    const bool lead = from && from->hasLead;
    if (from) s.reader->StartAt(lead ? from->leadOffset : from->offset, (lead ? from->leadLine : from->line) - 1);
    if (!s.reader->Open(&r->error)) {
      r->failed = true;
      return;
    }
    if (!toEnd) {
      s.broken = &r->broken;
      if (to) {
        s.stopLine = to->atEnd ? 0 : to->line;
        s.lastLine = to->hasLead ? to->leadLine : 0;
        s.below = plan.stamps[k];
      }
    }
    if (lead) {
      // The block before the cut, paired for how it ended only.
      if (s.reader->Next(&s.block, &r->error) == AnswerReader::kError) {
        r->failed = true;
        return;
      }
      if (s.block.headerLine != from->leadLine) r->broken = true;
      // It ends an essay open unless it was flagged itself, as a block
      // after another open one (the piece before knows).
      if (essayIn && (*essayIn)[f] >= 0) {
        s.essayOpen = (*essayIn)[f] != 0;
      } else {
        const PairedBlock paired = pairer.Pair(s.block);
        s.essayOpen = !s.block.hasOrigin && HeaderCanBeTyped(paired, script);
      }
      r->essayIn[f] = s.essayOpen;
      s.essayBlockLine = s.seenLine = s.block.headerLine;
    }
    if (!Advance(&s, &r->error)) {
      r->failed = true;
      return;
    }
    if (from && !toEnd && s.ready && s.block.headerLine != from->line) r->broken = true;
    streams.push_back(std::move(s));
    fileOf.push_back(f);
  }
  if (!MergeBlocks(streams, pairer, o, script, output, &r->misfit, &r->error)) r->failed = true;
  for (size_t i = 0; i < streams.size(); ++i) r->essayOut[fileOf[i]] = streams[i].essayOpen;
}

/// Threads to read on: --jobs, else every CPU the process may run on, as
/// far as a limit on its address space allows: each thread's stack and the
/// allocator's arena for it take a few hundred megabytes of addresses, and a
/// thread that finds none left would end the run.
unsigned Threads(const AnswersOptions& o) {
  if (o.jobs > 0) return o.jobs;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  unsigned threads = static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
    constexpr rlim_t kPerThread = rlim_t{256} << 20;
    threads = static_cast<unsigned>(std::clamp<rlim_t>(space.rlim_cur / kPerThread, 1, threads));
  }
  return threads;
}

/// Reads files large enough in pieces on several threads and writes what
/// one thread would; false, having read nothing, when they are read whole.
bool Pieces(const AnswersOptions& o, const Script& script, AnswerOutput& output, std::ostream& out, std::ostream& err, bool* misfit,
            int* status) {
  if (!o.registers.empty()) return false;  // records are claimed in order
  const unsigned threads = Threads(o);
  if (threads < 2) return false;
  PieceResult::Bytes probe;
  std::ostream probeOut(&probe);
  if (!output.Piece(probeOut)) return false;
  PiecePlan plan;
  if (!PlanPieces(o.files, o.pieceBytes, o.piecesFrom, threads, &plan)) return false;
  const size_t count = plan.keys.size() + 1;
  // Pieces read ahead of the one being written: a bound on their memory.
  const size_t window = static_cast<size_t>(threads) + 2;
  std::vector<std::unique_ptr<PieceResult>> results(count);
  // Output buffers of pieces written, for the pieces to come: their pages
  // stay mapped instead of being given back and faulted in again.
  std::vector<std::string> spare;
  std::mutex mutex;
  std::condition_variable changed;
  size_t next = 0, writing = 0;
  bool stop = false;
  auto work = [&] {
    for (;;) {
      size_t k;
      std::unique_ptr<PieceResult> r;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next >= count || next < writing + window; });
        if (stop || next >= count) return;
        k = next++;
        r = std::make_unique<PieceResult>();
        if (!spare.empty()) {
          r->bytes.text = std::move(spare.back());
          spare.pop_back();
        }
      }
      std::ostream pieceOut(&r->bytes);
      r->output = output.Piece(pieceOut);
      RunPiece(plan, k, false, o, script, *r->output, r.get());
      r->output->Finish();
      std::lock_guard lock(mutex);
      results[k] = std::move(r);
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (size_t t = 0; t < std::min<size_t>(threads, count); ++t) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // as many as the system gives
    }
  }
  if (workers.empty()) return false;
  auto stopWorkers = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& w : workers) w.join();
    workers.clear();
  };
  *status = -1;
  // How each file's last block written left it: open in an essay or not.
  std::vector<int8_t> essay(o.files.size(), 0);
  for (size_t k = 0; k < count && *status < 0; ++k) {
    std::unique_ptr<PieceResult> r;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return results[k] != nullptr; });
      r = std::move(results[k]);
      writing = k + 1;
    }
    changed.notify_all();
    bool guessed = true;
    for (size_t f = 0; f < essay.size(); ++f)
      guessed = guessed && (r->essayIn[f] < 0 || r->essayIn[f] == essay[f]);
    if (!guessed && !r->failed) {
      // Its first block follows one flagged itself: read it again knowing.
      auto again = std::make_unique<PieceResult>();
      std::ostream againOut(&again->bytes);
      again->output = output.Piece(againOut);
      RunPiece(plan, k, false, o, script, *again->output, again.get(), &essay);
      again->output->Finish();
      r = std::move(again);
    }
    if (r->broken && !r->failed) {
      // Its start is sound (the piece before ended where it began): read
      // the rest on this thread, as one piece.
      stopWorkers();
      PieceResult rest;
      RunPiece(plan, k, true, o, script, output, &rest, &essay);
      *misfit = *misfit || rest.misfit;
      r = nullptr;
      if (rest.failed) {
        output.Finish();
        out.flush();
        err << "zarvo-sysop: " << rest.error << '\n';
        *status = 2;
      } else {
        *status = 0;
      }
      break;
    }
    for (size_t f = 0; f < essay.size(); ++f)
      if (r->essayOut[f] >= 0) essay[f] = r->essayOut[f];
    output.Join(*r->output, r->bytes.text);
    {
      std::lock_guard lock(mutex);
      r->bytes.text.clear();
      spare.push_back(std::move(r->bytes.text));
    }
    if (o.piecesRead) ++*o.piecesRead;
    *misfit = *misfit || r->misfit;
    if (r->failed) {
      output.Finish();
      out.flush();
      err << "zarvo-sysop: " << r->error << '\n';
      *status = 2;
    }
  }
  stopWorkers();
  if (*status < 0) *status = 0;
  if (*status == 0) {
    output.Finish();
    out.flush();
    *status = *misfit ? 1 : 0;
  }
  return true;
}

}  // namespace

int RunAnswers(const AnswersOptions& o, std::ostream& out, std::ostream& err) {
  Script script;
  std::string error;
  if (const Status s = ReadScript(o.script, &script); !s.ok) {
    err << "zarvo-sysop: " << s.message << '\n';
    return 2;
  }
  std::vector<Stream> streams(o.files.size());
  for (size_t i = 0; i < o.files.size(); ++i) {
    streams[i].reader = std::make_unique<AnswerReader>(o.files[i]);
    streams[i].ordered = o.files.size() > 1;
    // A file that cannot be read is reported by its reader.
    if (!ContinuedStamps(o.files[i], &streams[i].continued, Threads(o)).ok)
      streams[i].continued.clear();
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
  bool misfit = false;
  const bool continued = std::any_of(streams.begin(), streams.end(),
                                     [](const Stream& s) { return !s.continued.empty(); });
  // Continued runs are held and joined across the file: read whole.
  if (int status; !continued && Pieces(o, script, *output, out, err, &misfit, &status)) return status;
  BlockPairer pairer(script, output->Detail(), BlockPairer::kEveryReading);
  auto emit = [&](Stream* s, const AnswerBlock& block, const std::vector<std::string>& findings,
                  bool essay, bool order) {
    EmitBlock(s, block, findings, essay, order, pairer, o, script,
              o.registers.empty() ? nullptr : &registers, *output, &misfit);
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
  bool unclaimed = false;
  if (!registers.Unclaimed(
          [&](const std::string& name, const std::string& date) {
            AnswerBlock record;
            record.userName = name;
            record.date = date;
            return Wanted(record, o);
          },
          [&](const std::string& text) {
            err << "zarvo-sysop: " << text << '\n';
            unclaimed = true;
          },
          &error)) {
    err << "zarvo-sysop: " << error << '\n';
    return 2;
  }
  return misfit || unclaimed ? 1 : 0;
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
