// SPDX-License-Identifier: MIT
#include "sysop/collect_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "answers/answer_reader.h"
#include "answers/dates.h"
#include "answers/origin_line.h"
#include "answers/script_model.h"
#include "format/text_case.h"
#include "sysop/echomail.h"
#include "sysop/fido_packet.h"
#include "sysop/post_command.h"

namespace zarvo::sysop {

using answers::AnswerBlock;
using answers::AnswerReader;
using answers::BlockOrigin;
using answers::CompletedPrefix;
using answers::IsoStamp;
using answers::OriginLineText;
using answers::ParseHeaderLine;
using answers::ParseOriginLine;
using answers::ReadScript;
using answers::Script;

namespace {

// No packet a board writes comes near this; a bigger file is no packet.
constexpr off_t kLongestPacket = 64 << 20;
constexpr size_t kStoredHeader = 190;

uint64_t Fnv(const std::vector<std::string>& lines) {
  uint64_t h = 14695981039346656037ull;
  for (const std::string& line : lines) {
    for (const char c : line) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h = (h ^ '\n') * 1099511628211ull;
  }
  return h;
}

/// The key that joins a block's parts and finds it again: the board's
/// address and its first part's serial.
std::string BlockKey(const std::string& address, const std::string& serial) {
  return address + " " + serial;
}

/// A board's address with its block's lines' hash: a block posted twice.
std::string CopyKey(const std::string& address, uint64_t hash) {
  return address + " " + std::to_string(hash);
}

std::string Hex8(uint32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "%08x", v);
  return t;
}

bool SameArea(const std::string& a, const std::string& b) {
  return EqualNoCase(a, b);
}

/// The names in `dir` ending in `suffix` (any case), sorted.
Status ListFiles(const std::string& dir, const char* suffix, std::vector<std::string>* names) {
  DIR* d = opendir(dir.c_str());
  if (!d) {
    return Status::Fail(dir + ": " + std::strerror(errno));
  }
  const size_t n = std::strlen(suffix);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > n && name[0] != '.' && EndsWithNoCase(name, suffix))
      names->push_back(name);
  }
  closedir(d);
  std::sort(names->begin(), names->end());
  return Status::Ok();
}

/// The file's bytes, and its state when read; false when it changed while
/// it was read (still being written) or cannot be read.
bool ReadStable(const std::string& path, std::string* bytes, struct stat* st, int* code) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *code = errno;
    return false;
  }
  struct stat before {}, after {};
  bool ok = fstat(fd, &before) == 0;
  if (ok && (!S_ISREG(before.st_mode) || before.st_size > kLongestPacket)) {
    *st = before;
    *code = S_ISREG(before.st_mode) ? EFBIG : EINVAL;
    close(fd);
    return false;
  }
  if (ok) {
    bytes->resize(static_cast<size_t>(before.st_size));
    size_t done = 0;
    while (ok && done < bytes->size()) {
      const ssize_t r = read(fd, bytes->data() + done, bytes->size() - done);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += static_cast<size_t>(r);
    }
    bytes->resize(done);
    ok = fstat(fd, &after) == 0 && after.st_size == before.st_size &&
         after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
         after.st_mtim.tv_nsec == before.st_mtim.tv_nsec && done == bytes->size();
  }
  *code = ok ? 0 : errno ? errno : EAGAIN;
  *st = before;
  close(fd);
  return ok;
}

/// One message that holds a part of a block, and where it came from.
struct Found {
  std::string source;  // the file
  uint64_t offset = 0;
  std::string address, serial, firstSerial, board;
  uint32_t part = 1, parts = 1;
  std::vector<std::string> lines;
};

/// True when the lines are one caller's block as the door writes it: its
/// header first, no other header and no origin line inside.
bool IsOneBlock(const std::vector<std::string>& lines) {
  // A line feed inside a line would split it in the file.
  for (const std::string& line : lines)
    if (line.find('\n') != std::string::npos) return false;
  std::string user, date, time;
  const std::string rule(80, '-');
  if (lines.size() < 3 || lines[0] != " " || lines[1] != rule ||
      !ParseHeaderLine(lines[2], &user, &date, &time))
    return false;
  BlockOrigin origin;
  for (size_t i = 3; i < lines.size(); ++i) {
    if (ParseOriginLine(lines[i], &origin)) return false;
    if (i + 2 < lines.size() && lines[i + 1] == rule &&
        (lines[i] == " " || !CompletedPrefix(lines[i]).empty()) &&
        ParseHeaderLine(lines[i + 2], &user, &date, &time))
      return false;
  }
  return true;
}

class Collector {
 public:
  Collector(const CollectOptions& o, std::ostream& out) : o_(o), out_(out) {}

  void Find(const std::string& file, uint64_t offset, const std::string& text) {
    out_ << file << ": offset " << offset << ": " << text << '\n';
    ++findings_;
  }
  size_t findings() const { return findings_; }

  const KnownBoard* Board(const FidoAddress& a) const {
    for (const KnownBoard& b : boards_)
      if (b.address == a) return &b;
    return nullptr;
  }

  /// Checks one message's text; true when it holds a part of a block of
  /// this questionnaire, added to found_. `sender`: the packet's origin.
  bool Message(const std::string& file, uint64_t offset, std::string_view text,
               const FidoAddress* sender, bool areaImplied) {
    EchoRead r;
    if (const Status s = ReadEchomail(text, &r); !s.ok) {
      Find(file, offset, s.message);
      return false;
    }
    if (r.area.empty() ? !areaImplied : !SameArea(r.area, o_.area)) {
      Find(file, offset, "a message of area " + (r.area.empty() ? "(none)" : r.area) + ", not " +
                             o_.area);
      return false;
    }
    if (!r.ours) {
      Find(file, offset, "a message that holds no caller's block");
      return false;
    }
    if (r.fingerprint != fingerprint_) {
      Find(file, offset, "answers another script (fingerprint " + r.fingerprint + ", this " +
                             "script's is " + fingerprint_ + ")");
      return false;
    }
    const size_t space = r.msgid.find(' ');
    const std::string serial = space == std::string::npos ? "" : r.msgid.substr(space + 1);
    if (space == std::string::npos || serial.size() != 8 ||
        serial.find_first_not_of("0123456789abcdef") != std::string::npos ||
        r.msgidAddress.zone == 0) {
      Find(file, offset, "its MSGID is not an address and eight hex digits");
      return false;
    }
    // A board speaks for itself only: the MSGID, the origin and the packet
    // must all name the same board, and one the hub knows.
    if (!(r.msgidAddress == r.originAddress) || (sender && !(*sender == r.msgidAddress))) {
      Find(file, offset, "forged: its MSGID names " + r.msgidAddress.Text() + ", its origin " +
                             r.originAddress.Text() +
                             (sender ? ", its packet " + sender->Text() : std::string()));
      return false;
    }
    if (!Board(r.msgidAddress)) {
      Find(file, offset, "from " + r.msgidAddress.Text() + ", no board of this network");
      return false;
    }
    Found f;
    f.source = file;
    f.offset = offset;
    f.address = r.msgidAddress.Text();
    f.serial = serial;
    f.firstSerial = Hex8(r.firstSerial);
    // Its own line in the file: no control byte of the name may end it.
    f.board = OriginName(r.board, r.originAddress);
    f.part = r.part;
    f.parts = r.parts;
    f.lines = std::move(r.lines);
    found_.push_back(std::move(f));
    return true;
  }

  /// One packet of an inbound directory.
  void Packet(const std::string& path) {
    std::string bytes;
    struct stat st {};
    int code = 0;
    if (!ReadStable(path, &bytes, &st, &code)) {
      if (code == EAGAIN) {
        out_ << path << ": still being written, left for the next run\n";
      } else if (code == EFBIG) {
        Find(path, 0, "larger than any packet (" + std::to_string(st.st_size) + " bytes)");
      } else {
        Find(path, 0, std::string("cannot be read: ") + std::strerror(code));
      }
      return;
    }
    const PacketRead p = ReadPacket(bytes, kMessageTextRoom);
    if (!p.whole && time(nullptr) - st.st_mtim.tv_sec < o_.settleSeconds) {
      out_ << path << ": not yet whole, left for the next run\n";
      return;
    }
    const size_t before = findings_;
    for (const PacketFinding& f : p.findings) Find(path, f.offset, f.text);
    if (!p.headerRead) return;
    const KnownBoard* board = Board(p.header.from);
    if (!(p.header.to == o_.hub)) {
      Find(path, 0, "addressed to " + p.header.to.Text() + ", not this hub " + o_.hub.Text());
      return;
    }
    if (!board) {
      Find(path, 0, "from " + p.header.from.Text() + ", no board of this network");
      return;
    }
    if (!PacketPasswordMatches(p.header.password, board->password)) {
      // Never the password itself.
      Find(path, 26, "a wrong packet password for " + p.header.from.Text());
      return;
    }
    PacketUse use{path, true, {}};
    for (const PackedMessage& m : p.messages) {
      const size_t first = found_.size();
      if (Message(path, m.offset, m.text, &p.header.from, false)) use.parts.push_back(first);
    }
    use.clean = findings_ == before;
    packets_.push_back(std::move(use));
  }

  /// One stored message of a *.MSG area.
  void Stored(const std::string& path) {
    std::string bytes;
    struct stat st {};
    int code = 0;
    if (!ReadStable(path, &bytes, &st, &code)) {
      if (code != EAGAIN) Find(path, 0, std::string("cannot be read: ") + std::strerror(code));
      return;
    }
    if (bytes.size() <= kStoredHeader) {
      Find(path, 0, "shorter than a stored message's header");
      return;
    }
    std::string_view text(bytes);
    text.remove_prefix(kStoredHeader);
    text = text.substr(0, text.find('\0'));
    if (text.size() > kMessageTextRoom) {
      Find(path, kStoredHeader, "a message of " + std::to_string(text.size()) +
                                    " bytes of text, more than " + std::to_string(kMessageTextRoom));
      return;
    }
    Message(path, kStoredHeader, text, nullptr, true);
  }

  int Run(std::ostream& err) {
    auto fail = [&err](const std::string& what) {
      err << "zarvo-sysop: collect: " << what << '\n';
      return 2;
    };
    if (const Status s = ReadBoards(o_.boards, &boards_); !s.ok) return fail(s.message);
    Script script;
    if (const Status s = ReadScript(o_.script, &script); !s.ok) return fail(s.message);
    fingerprint_ = ScriptFingerprint(script);

    // One collect at a time appends: the lock is held from reading what
    // the file holds to the last block written.
    const int fd = open(o_.answers.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return fail(o_.answers + ": " + std::strerror(errno));
    // flock, not a record lock: reading the file through another
    // descriptor and closing it would let a record lock go.
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(fd);
        return fail(o_.answers + ": " + std::strerror(errno));
      }
    }
    int status = 0;
    const Status collected = Locked(fd, &status);
    close(fd);
    if (!collected.ok) return fail(collected.message);
    return status;
  }

 private:
  struct PacketUse {
    std::string path;
    bool clean;
    std::vector<size_t> parts;  // indexes into found_
  };

  /// The blocks the network file already holds: key -> their lines' hash;
  /// and each board's address with that hash.
  Status Collected(std::map<std::string, uint64_t>* held, std::set<std::string>* copies) {
    AnswerReader reader(o_.answers);
    std::string why;
    if (!reader.Open(&why)) return Status::Fail(why);
    AnswerBlock block;
    while (true) {
      const AnswerReader::Result r = reader.Next(&block, &why);
      if (r == AnswerReader::kError) return Status::Fail(why);
      if (r == AnswerReader::kEnd) return Status::Ok();
      if (!block.hasHeader || !block.hasOrigin) continue;
      const BlockOrigin& origin = block.origin;
      const std::vector<std::string> lines = DoorLines(block);
      (*held)[BlockKey(origin.address, origin.serial)] = Fnv(lines);
      copies->insert(CopyKey(origin.address, Fnv(lines)));
    }
  }

  /// The collect itself, the network file locked; *status: 0, or 1 when a
  /// message was found wanting. A failure leaves the file as it was.
  Status Locked(int fd, int* status) {
    std::map<std::string, uint64_t> held;
    std::set<std::string> copies;
    if (Status s = Collected(&held, &copies); !s.ok) return s;
    for (const std::string& dir : o_.inbound) {
      std::vector<std::string> names;
      if (Status s = ListFiles(dir, ".pkt", &names); !s.ok) return s;
      for (const std::string& name : names) Packet(dir + "/" + name);
    }
    for (const std::string& dir : o_.msgAreas) {
      std::vector<std::string> names;
      if (Status s = ListFiles(dir, ".msg", &names); !s.ok) return s;
      for (const std::string& name : names) Stored(dir + "/" + name);
    }
    // Parts joined by their block; the same part twice must be the same.
    std::map<std::string, std::map<uint32_t, size_t>> groups;
    std::set<std::string> broken;
    for (size_t i = 0; i < found_.size(); ++i) {
      const Found& f = found_[i];
      const std::string key = BlockKey(f.address, f.firstSerial);
      auto& parts = groups[key];
      const auto [at, added] = parts.emplace(f.part, i);
      if (!added && (found_[at->second].lines != f.lines || found_[at->second].parts != f.parts)) {
        Find(f.source, f.offset, "MSGID " + f.address + " " + f.serial + " was seen before with " +
                                     "other content (in " + found_[at->second].source + ")");
        broken.insert(key);
      }
    }
    std::set<std::string> done;  // keys whose blocks are in the file now
    size_t appended = 0, duplicates = 0, waiting = 0;
    std::vector<std::pair<std::string, std::string>> fresh;  // sort key, bytes
    for (const auto& [key, parts] : groups) {
      if (broken.count(key)) continue;
      const Found& first = found_[parts.begin()->second];
      bool whole = parts.size() == first.parts && parts.rbegin()->first == first.parts;
      for (const auto& [n, i] : parts) whole = whole && found_[i].parts == first.parts;
      if (!whole) {
        ++waiting;
        continue;
      }
      std::vector<std::string> lines;
      for (const auto& [n, i] : parts)
        lines.insert(lines.end(), found_[i].lines.begin(), found_[i].lines.end());
      if (!IsOneBlock(lines)) {
        Find(first.source, first.offset, "its lines are not one caller's block");
        continue;
      }
      const auto seen = held.find(key);
      if (seen != held.end()) {
        if (seen->second != Fnv(lines)) {
          Find(first.source, first.offset, "MSGID " + first.address + " " + first.firstSerial +
                                               " is collected already, with other content");
          continue;
        }
        ++duplicates;
        done.insert(key);
        continue;
      }
      // The same block posted again, under new ids.
      if (!copies.insert(CopyKey(first.address, Fnv(lines))).second) {
        ++duplicates;
        done.insert(key);
        continue;
      }
      std::string bytes;
      for (const std::string& line : lines) bytes += line + "\r\n";
      BlockOrigin origin{first.board, first.address, first.firstSerial};
      bytes += OriginLineText(origin) + "\r\n";
      std::string user, date, time;
      ParseHeaderLine(lines[2], &user, &date, &time);
      fresh.emplace_back(IsoStamp(date, time), std::move(bytes));
      held[key] = Fnv(lines);
      done.insert(key);
      ++appended;
    }
    // What came in one run goes in in time order.
    std::stable_sort(fresh.begin(), fresh.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string write;
    for (const auto& f : fresh) write += f.second;
    size_t at = 0;
    while (at < write.size()) {
      const ssize_t n = ::write(fd, write.data() + at, write.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Status::Fail(o_.answers + ": " + std::strerror(n < 0 ? errno : EIO));
      at += static_cast<size_t>(n);
    }
    if (!write.empty() && fsync(fd) != 0) return Status::Fail(o_.answers + ": " + std::strerror(errno));
    // A packet goes once all it held is in the file; anything else in it
    // stays for the sysop (or the hub's tosser) to see.
    size_t removed = 0;
    for (const PacketUse& p : packets_) {
      if (o_.keep || !p.clean) continue;
      bool all = true;
      for (const size_t i : p.parts)
        all = all && done.count(BlockKey(found_[i].address, found_[i].firstSerial)) > 0;
      if (all && unlink(p.path.c_str()) == 0) ++removed;
    }
    out_ << "collected " << appended << " block" << (appended == 1 ? "" : "s") << " into "
         << o_.answers << "; " << duplicates << " collected before";
    if (waiting) out_ << "; " << waiting << " waiting for parts";
    out_ << "; " << removed << " packet" << (removed == 1 ? "" : "s") << " removed\n";
    *status = findings_ ? 1 : 0;
    return Status::Ok();
  }

  const CollectOptions& o_;
  std::ostream& out_;
  std::vector<KnownBoard> boards_;
  std::string fingerprint_;
  std::vector<Found> found_;
  std::vector<PacketUse> packets_;
  size_t findings_ = 0;
};

}  // namespace

Status ReadBoards(const std::string& file, std::vector<KnownBoard>* boards) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return Status::Fail(file + ": " + std::strerror(errno));
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string address, password, more;
    if (!(words >> address) || address[0] == '#') continue;
    words >> password >> more;
    KnownBoard b;
    // Never the password in a message: it is a secret.
    if (!ParseFidoAddress(address, &b.address) || !more.empty() ||
        password.size() > kPacketPasswordSize) {
      return Status::Fail(file + " line " + std::to_string(number) +
               ": not a board's address and a packet password of at most eight characters");
    }
    b.password = password;
    boards->push_back(b);
  }
  return Status::Ok();
}

int RunCollect(const CollectOptions& o, std::ostream& out, std::ostream& err) {
  Collector c(o, out);
  return c.Run(err);
}

}  // namespace zarvo::sysop
