// SPDX-License-Identifier: MIT
#include "sysop/netmail_command.h"

#include <dirent.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <istream>
#include <ostream>

#include "codec/cp437.h"
#include "format/text_case.h"
#include "posix/files.h"
#include "sysop/msgid_serial.h"

namespace zarvo::sysop {

using answers::Letter;
using answers::ReadLetters;

namespace {

// Field widths of the stored message's header, each with its NUL.
constexpr size_t kNameField = 36, kSubjectField = 72, kDateField = 20, kHeader = 190;
// Attribute bits: private, and written on this system.
constexpr uint16_t kPrivate = 0x0001, kLocal = 0x0100;

// Low byte first whatever the host's byte order: 300 (0x012c) goes out as 2c 01. Writes in place,
// so the string must already reach past at + 1.
void Put16(std::string* out, size_t at, uint16_t value) {
  (*out)[at] = static_cast<char>(value & 0xff);
  (*out)[at + 1] = static_cast<char>(value >> 8);
}

/// A text in a fixed field: cut to leave room for its NUL.
void PutText(std::string* out, size_t at, size_t field, const std::string& text) {
  // The cut counts bytes, so callers convert to CP437 first; cutting UTF-8 here could split a
  // character.
  const std::string t = text.substr(0, field - 1);
  // Replaces as many bytes as it puts in, so the header keeps its size and the later offsets stay
  // true.
  out->replace(at, t.size(), t);
}

/// The numbers of the *.MSG files in the directory (any case).
Status TakenNumbers(const std::string& dir, uint64_t* highest) {
  DIR* d = opendir(dir.c_str());
  if (!d) {
    return Status::Fail(dir + ": " + std::strerror(errno));
  }
  *highest = 0;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() < 5 || !EndsWithNoCase(name, ".msg")) continue;
    uint64_t n = 0;
    // One to nine digits before the extension, so n cannot overflow: "12.msg" counts as 12,
    // "1a.msg" is passed over.
    bool digits = name.size() > 4 && name.size() <= 4 + 9;
    for (size_t i = 0; digits && i + 4 < name.size(); ++i) {
      digits = name[i] >= '0' && name[i] <= '9';
      n = n * 10 + static_cast<uint64_t>(name[i] - '0');
    }
    // The highest number, not the first gap, decides; with none found it stays 0 and numbering
    // starts at 1.
    if (digits && n > *highest) *highest = n;
  }
  closedir(d);
  return Status::Ok();
}

}  // namespace

std::string StoredMessage(const Letter& letter, const NetmailOptions& o, time_t when,
                          uint32_t serial) {
  // Starts as all NULs, which end the short texts and leave every field not set below at zero.
  std::string m(kHeader, '\0');
  PutText(&m, 0, kNameField, Utf8ToCp437(o.from));
  PutText(&m, 36, kNameField, Utf8ToCp437(o.to));
  PutText(&m, 72, kSubjectField, Utf8ToCp437(letter.subject));
  tm t;
  localtime_r(&when, &t);
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The text takes 19 characters, as in "05 Mar 24  13:07:09", and so just fills the field with
  // its NUL.
  char date[kDateField + 8];
  std::snprintf(date, sizeof date, "%02d %s %02d  %02d:%02d:%02d", t.tm_mday, kMonths[t.tm_mon],
                t.tm_year % 100, t.tm_hour, t.tm_min, t.tm_sec);
  PutText(&m, 144, kDateField, date);
  // The order is not regular: destination comes first for the nodes, the zones and the points, but
  // origin first for the nets.
  Put16(&m, 166, o.toAddress.node);
  Put16(&m, 168, o.fromAddress.node);
  Put16(&m, 172, o.fromAddress.net);
  Put16(&m, 174, o.toAddress.net);
  Put16(&m, 176, o.toAddress.zone);
  Put16(&m, 178, o.fromAddress.zone);
  Put16(&m, 180, o.toAddress.point);
  Put16(&m, 182, o.fromAddress.point);
  Put16(&m, 186, kPrivate | kLocal);
  // Zones and points for the tosser, which the header's node fields lack.
  const FidoAddress& f = o.fromAddress;
  const FidoAddress& d = o.toAddress;
  m += "\x01INTL " + std::to_string(d.zone) + ":" + std::to_string(d.net) + "/" +
       std::to_string(d.node) + " " + std::to_string(f.zone) + ":" + std::to_string(f.net) + "/" +
       std::to_string(f.node) + "\r";
  // The literal is split because F is a hex digit and would be read as part of the \x01 escape;
  // the same holds for the C of CHRS below.
  if (f.point) m += "\x01" "FMPT " + std::to_string(f.point) + "\r";
  if (d.point) m += "\x01TOPT " + std::to_string(d.point) + "\r";
  char id[16];
  std::snprintf(id, sizeof id, "%08x", serial);
  m += "\x01MSGID: " + f.Text() + " " + id + "\r";
  m += "\x01" "CHRS: CP437 2\r";
  for (const std::string& line : letter.lines) m += Utf8ToCp437(line) + "\r";
  m += '\0';
  return m;
}

int RunNetmail(const NetmailOptions& o, std::istream& in, std::ostream& out, std::ostream& err) {
  std::vector<Letter> letters;
  if (!ReadLetters(in, "netmail", &letters, err)) return 2;
  uint64_t highest = 0;
  if (const Status s = TakenNumbers(o.directory, &highest); !s.ok) {
    err << "zarvo-sysop: netmail: " << s.message << '\n';
    return 1;
  }
  const time_t now = time(nullptr);
  uint32_t serial = 0;
  // One reservation covers the whole batch, and letter i takes serial + i. A later failure only
  // leaves some serials unused.
  if (const Status s = ReserveMsgidSerials(MsgidSerialFile(o.directory),
                                           static_cast<uint32_t>(letters.size()), now, &serial);
      !s.ok) {
    err << "zarvo-sysop: netmail: " << s.message << '\n';
    return 1;
  }
  for (size_t i = 0; i < letters.size(); ++i) {
    const std::string bytes = StoredMessage(letters[i], o, now, serial + static_cast<uint32_t>(i));
    // Written whole under a temporary name, then linked to its number: a
    // tosser never sees half a message, and a number another writer took
    // first is found by the link and the next one tried.
    std::string temp = o.directory + "/.zarvo-netmail-XXXXXX";
    // Made in the target directory because a hard link cannot cross file systems. The call fills
    // in the X's of temp itself.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
      err << "zarvo-sysop: netmail: " << o.directory << ": " << std::strerror(errno) << '\n';
      return 1;
    }
    // mkostemp creates the file for its owner alone; the mode is widened so that a tosser under
    // another user can read it.
    bool whole = WriteAll(fd, bytes) && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    // Kept now, since close and unlink may change errno before it is reported.
    int saved = errno;
    if (close(fd) != 0 && whole) {
      whole = false;
      saved = errno;
    }
    std::string path;
    // Skipped when writing failed, which leaves path empty so the error names the temporary file.
    // highest carries over between letters: after 7.msg comes 8, or 9 if 8 was just taken.
    for (int tries = 0; whole; ++tries) {
      path = o.directory + "/" + std::to_string(++highest) + ".msg";
      if (link(temp.c_str(), path.c_str()) == 0) break;
      if (errno != EEXIST || tries >= 1000) {
        whole = false;
        saved = errno;
      }
    }
    // Needed on success too: the message lives on under its number, and only the extra name goes.
    unlink(temp.c_str());
    if (!whole) {
      err << "zarvo-sysop: netmail: " << (path.empty() ? temp : path) << ": "
          << std::strerror(saved) << '\n';
      return 1;
    }
    // Printed only once the message is in place, so after a failure the output still lists those
    // already delivered.
    out << path << '\n';
  }
  return 0;
}

}  // namespace zarvo::sysop
