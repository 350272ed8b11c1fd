// SPDX-License-Identifier: MIT
#include "sysop/post_command.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <istream>
#include <ostream>
#include <thread>

#include "answers/block_letter.h"
#include "answers/script_model.h"
#include "codec/cp437.h"
#include "format/answer_layout.h"
#include "posix/files.h"
#include "sysop/echomail.h"
#include "sysop/fido_packet.h"
#include "sysop/msgid_serial.h"

namespace zarvo::sysop {

using answers::AnswerBlock;
using answers::AnswerLine;
using answers::AnswerReader;
using answers::ReadBlocks;
using answers::ReadScript;
using answers::Script;

namespace {

using json = nlohmann::json;

std::string Hex(uint32_t v, int digits) {
  char t[16];
  std::snprintf(t, sizeof t, "%0*x", digits, v);
  return t;
}

/// Writes all of `bytes` to a new file (created exclusively) and syncs it.
bool WriteNewFile(const std::string& path, const std::string& bytes, int* code) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *code = errno;
    return false;
  }
  bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
  *code = ok ? 0 : errno ? errno : EIO;
  if (close(fd) != 0 && ok) {
    ok = false;
    *code = errno;
  }
  if (!ok) unlink(path.c_str());
  return ok;
}

/// [-]hhmm: how far local time is from UTC at `when`.
std::string Tzutc(time_t when) {
  tm t;
  localtime_r(&when, &t);
  long offset = t.tm_gmtoff / 60;
  std::string sign = offset < 0 ? "-" : "";
  if (offset < 0) offset = -offset;
  char text[32];
  std::snprintf(text, sizeof text, "%s%02d%02d", sign.c_str(), static_cast<int>(offset / 60 % 100),
                static_cast<int>(offset % 60));
  return text;
}

/// "DD Mon YY  HH:MM:SS", the packed message's date.
std::string FidoDate(const tm& t) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char date[32];
  std::snprintf(date, sizeof date, "%02d %s %02d  %02d:%02d:%02d", t.tm_mday, kMonths[t.tm_mon],
                t.tm_year % 100, t.tm_hour, t.tm_min, t.tm_sec);
  return date;
}

}  // namespace

Status ReadPacketPassword(const std::string& file, std::string* password) {
  if (file.empty()) {
    const char* value = std::getenv("ZARVO_PACKET_PASSWORD");
    *password = value ? value : "";
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      return Status::Fail(file + ": " + std::strerror(errno));
    }
    std::getline(in, *password);
    if (!password->empty() && password->back() == '\r') password->pop_back();
  }
  if (password->size() > kPacketPasswordSize) {
    // Never the password itself: it is a secret.
    return Status::Fail("the packet password is longer than eight characters");
  }
  for (const char c : *password) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return Status::Fail("the packet password holds a control character");
    }
  }
  return Status::Ok();
}

Status ReadDoorBlock(const std::string& answerFile, uint64_t headerLine, std::string* date,
                     std::string* time, std::vector<std::string>* lines) {
  AnswerReader reader(answerFile);
  std::string why;
  if (!reader.Open(&why)) return Status::Fail(why);
  AnswerBlock block;
  while (true) {
    const AnswerReader::Result r = reader.Next(&block, &why);
    if (r == AnswerReader::kError) return Status::Fail(why);
    if (r == AnswerReader::kEnd) {
      return Status::Fail(answerFile + ": no caller's header at line " + std::to_string(headerLine));
    }
    if (block.hasHeader && block.headerLine == headerLine) break;
  }
  if (block.gapAt != std::string::npos) {
    return Status::Fail(answerFile + " line " + std::to_string(headerLine) +
             ": the block is too long to be read whole");
  }
  *date = block.date;
  *time = block.time;
  *lines = DoorLines(block);
  return Status::Ok();
}

std::vector<std::string> DoorLines(const AnswerBlock& block) {
  std::vector<std::string> lines = {" ", std::string(80, '-'),
                                    block.userName + " " + block.date + " " + block.time};
  if (!block.continuedDate.empty())
    lines.push_back(ContinuationLine(block.continuedDate, block.continuedTime));
  for (const AnswerLine& l : block.lines) lines.emplace_back(l.text);
  if (block.stoppedBySysop) lines.emplace_back(kSysopStopLine);
  if (!block.orphanPrefix.empty()) lines.push_back(block.orphanPrefix);
  return lines;
}

void FlowNames(const std::string& outbound, const FidoAddress& to, std::string* flow,
               std::string* busy) {
  const std::string base = outbound + "/" + Hex(to.net, 4) + Hex(to.node, 4);
  const std::string stem = to.point ? base + ".pnt/" + Hex(to.point, 8) : base;
  *flow = stem + ".flo";
  *busy = stem + ".bsy";
}

Status AppendToFlow(const std::string& flow, const std::string& busy, const std::string& line,
                    int waitSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  int held = -1;
  while ((held = open(busy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)) < 0) {
    if (errno != EEXIST) return Status::Fail(busy + ": " + std::strerror(errno));
    // The mailer is in a session with the hub, or another node is posting.
    if (std::chrono::steady_clock::now() >= until)
      return Status::Fail(busy + ": still held after " + std::to_string(waitSeconds) + " seconds");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  (void)!write(held, pid.data(), pid.size());  // for a person looking; the lock is the file
  close(held);
  Status appended;
  const int fd = open(flow.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const std::string entry = line + "\n";
    const bool ok = write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size()) &&
                    fsync(fd) == 0;
    if (!ok) appended = Status::Fail(flow + ": " + std::strerror(errno ? errno : EIO));
    if (close(fd) != 0 && ok) appended = Status::Fail(flow + ": " + std::strerror(errno));
  } else {
    appended = Status::Fail(flow + ": " + std::strerror(errno));
  }
  unlink(busy.c_str());
  return appended;
}

int RunPost(const PostOptions& o, std::istream& in, std::ostream& out, std::ostream& err) {
  const auto fail = [&err](int status, const std::string& what) {
    err << "zarvo-sysop: post: " << what << '\n';
    return status;
  };
  std::vector<json> blocks;
  std::string error;
  if (const Status s = ReadBlocks(in, &blocks); !s.ok) return fail(2, s.message);
  std::string password;
  if (const Status s = ReadPacketPassword(o.passwordFile, &password); !s.ok) return fail(2, s.message);
  Script script;
  if (const Status s = ReadScript(o.script, &script); !s.ok) return fail(2, s.message);
  const std::string fingerprint = ScriptFingerprint(script);

  // Every block's lines, cut into the messages that carry them.
  std::vector<std::vector<std::vector<std::string>>> partsOf;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const json& block = blocks[b];
    const auto file = block.find("file");
    if (file == block.end() || !file->is_string())
      return fail(2, "block " + std::to_string(b + 1) + " names no answer file");
    // A run continued over several blocks names each; every one is a block
    // of the door's own, posted as it is (the hub joins them as here).
    std::vector<const json*> places;
    const auto parts = block.find("parts");
    if (parts != block.end() && parts->is_array() && !parts->empty()) {
      for (const json& part : *parts) places.push_back(&part);
    } else {
      places.push_back(&block);
    }
    for (const json* place : places) {
      const auto line = place->find("line");
      if (line == place->end() || !line->is_number_unsigned())
        return fail(2, "block " + std::to_string(b + 1) + " names no line of its answer file");
      std::string date, time;
      std::vector<std::string> lines;
      if (const Status s = ReadDoorBlock(file->get<std::string>(), line->get<uint64_t>(), &date,
                                         &time, &lines);
          !s.ok)
        return fail(2, s.message);
      // The file must still hold the block the input describes.
      if (place->value("date", std::string()) != date || place->value("time", std::string()) != time)
        return fail(2, file->get<std::string>() + " line " + std::to_string(line->get<uint64_t>()) +
                           ": the header there is not the block's");
      partsOf.emplace_back();
      if (const Status s = SplitBlockLines(lines, &partsOf.back()); !s.ok)
        return fail(2, file->get<std::string>() + ": " + s.message);
    }
  }
  uint32_t count = 0;
  for (const auto& parts : partsOf) count += static_cast<uint32_t>(parts.size());

  char absolute[PATH_MAX];
  if (!realpath(o.outbound.c_str(), absolute)) return fail(1, o.outbound + ": " + std::strerror(errno));
  const std::string outbound = absolute;
  const time_t now = ::time(nullptr);
  uint32_t serial = 0;
  if (const Status s = ReserveMsgidSerials(MsgidSerialFile(outbound), count, now, &serial); !s.ok)
    return fail(1, s.message);

  tm local;
  localtime_r(&now, &local);
  const EchoStamp stamp{o.pid, Tzutc(now)};
  const std::string board = Utf8ToCp437(o.board);
  std::vector<PackedMessage> messages;
  const uint32_t packetSerial = serial;
  for (const auto& parts : partsOf) {
    const uint32_t first = serial;
    for (size_t k = 0; k < parts.size(); ++k) {
      EchoPart p;
      p.area = o.area;
      p.from = o.from;
      p.serial = serial++;
      p.firstSerial = first;
      p.part = static_cast<uint32_t>(k + 1);
      p.parts = static_cast<uint32_t>(parts.size());
      p.fingerprint = fingerprint;
      p.board = board;
      p.lines = parts[k];
      PackedMessage m;
      m.from = o.from;
      m.to = o.to;
      m.dateTime = FidoDate(local);
      m.toName = "All";
      m.fromName = "Zarvo";
      m.subject = parts.size() == 1 ? "Zarvo answers"
                                    : "Zarvo answers, part " + std::to_string(k + 1) + " of " +
                                          std::to_string(parts.size());
      m.text = EchomailText(p, stamp, {o.from, o.to});
      messages.push_back(std::move(m));
    }
  }
  PacketHeader header;
  header.from = o.from;
  header.to = o.to;
  header.year = static_cast<uint16_t>(local.tm_year + 1900);
  header.month = static_cast<uint16_t>(local.tm_mon);
  header.day = static_cast<uint16_t>(local.tm_mday);
  header.hour = static_cast<uint16_t>(local.tm_hour);
  header.minute = static_cast<uint16_t>(local.tm_min);
  header.second = static_cast<uint16_t>(local.tm_sec);
  header.password = password;
  const std::string bytes = WritePacket(header, messages);

  // Eight hex digits, as tossers read them, from this board and its first
  // serial, so boards posting in the same second give different names.
  uint32_t name = 2166136261u;
  for (const char c : o.from.Text() + " " + Hex(packetSerial, 8))
    name = (name ^ static_cast<unsigned char>(c)) * 16777619u;
  std::string packet;
  int code = 0;
  for (int tries = 0;; ++tries, ++name) {
    packet = outbound + "/" + Hex(name, 8) + ".pkt";
    if (WriteNewFile(packet, bytes, &code)) break;
    if (code != EEXIST || tries >= 1000) return fail(1, packet + ": " + std::strerror(code));
  }
  std::string flow, busy;
  FlowNames(outbound, o.to, &flow, &busy);
  if (o.to.point) mkdir(flow.substr(0, flow.rfind('/')).c_str(), 0755);
  // "^": the mailer deletes the packet once it is sent.
  if (const Status s = AppendToFlow(flow, busy, "^" + packet, o.waitSeconds); !s.ok) {
    unlink(packet.c_str());
    return fail(1, s.message);
  }
  out << packet << '\n';
  return 0;
}

}  // namespace zarvo::sysop
