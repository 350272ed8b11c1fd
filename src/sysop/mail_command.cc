// SPDX-License-Identifier: MIT
#include "sysop/mail_command.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <istream>
#include <ostream>

extern char** environ;

namespace zarvo::sysop {

using answers::Letter;
using answers::ReadLetters;

namespace {

// Quoted-printable lines and encoded words stay within these lengths.
constexpr size_t kQpLine = 76;
constexpr size_t kWordBytes = 39;  // bytes of text per base64 encoded word
constexpr size_t kHeaderLine = 78;

bool Plain(const std::string& text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f) return false;
  }
  return true;
}

std::string Base64(std::string_view bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

/// Plain text folded at its spaces into lines of at most kHeaderLine
/// columns after a header name of `nameWidth`; false when a word is too
/// long for a line.
bool FoldedAtSpaces(const std::string& text, size_t nameWidth, std::string* out) {
  out->clear();
  size_t width = nameWidth;
  size_t at = 0;
  while (at < text.size()) {
    size_t next = text.find(' ', at + 1);
    if (next == std::string::npos) next = text.size();
    if (width + (next - at) > kHeaderLine && at > 0 && text[at] == ' ') {
      *out += '\n';
      width = 0;
    }
    out->append(text, at, next - at);
    width += next - at;
    if (width > kHeaderLine) return false;
    at = next;
  }
  return true;
}

/// A header's text: as it is when plain ASCII that folds into short lines
/// and holds nothing a mail reader would decode ("=?"); else UTF-8 encoded
/// words (RFC 2047), each whole characters, on folded lines.
std::string HeaderText(const std::string& text, size_t nameWidth) {
  std::string out;
  if (Plain(text) && text.find("=?") == std::string::npos && FoldedAtSpaces(text, nameWidth, &out))
    return out;
  out.clear();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = std::min(text.size(), at + kWordBytes);
    // Never split a character: back up to the start of one.
    while (end < text.size() && end > at + 1 &&
           (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
      --end;
    if (!out.empty()) out += "\n ";
    out += "=?UTF-8?B?" + Base64(std::string_view(text).substr(at, end - at)) + "?=";
    at = end;
  }
  return out;
}

/// The body in quoted-printable (RFC 2045), LF line ends.
std::string QuotedPrintable(const std::vector<std::string>& lines) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const std::string& line : lines) {
    size_t width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const auto u = static_cast<unsigned char>(line[i]);
      const bool last = i + 1 == line.size();
      const bool literal = (u >= 33 && u <= 126 && u != '=') || ((u == ' ' || u == '\t') && !last);
      const std::string coded = {'=', kHex[u >> 4], kHex[u & 15]};
      std::string piece = literal ? std::string(1, static_cast<char>(u)) : coded;
      if (width + piece.size() > kQpLine - 1) {
        out += "=\n";
        width = 0;
      }
      // The first byte of a line as sent (also after a soft break) is coded
      // when the line could be taken for a mailbox's "From " or the end of
      // an SMTP message.
      if (width == 0 && literal && (line.compare(i, 5, "From ") == 0 || (u == '.' && last)))
        piece = coded;
      out += piece;
      width += piece.size();
    }
    out += '\n';
  }
  return out;
}

bool NeedsEncoding(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.size() > kQpLine || !Plain(line)) return true;
    // A lone "." or a "From " line is safe in quoted-printable only.
    if (line == "." || line.rfind("From ", 0) == 0) return true;
    if (!line.empty() && line.back() == ' ') return true;
  }
  return false;
}

std::string Hostname() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  return name;
}

std::string DefaultFrom() {
  const passwd* pw = getpwuid(geteuid());
  std::string user = pw && pw->pw_name ? pw->pw_name : "zarvo";
  if (!PlainAddress(user)) user = "zarvo";
  std::string host = Hostname();
  if (!PlainAddress(host)) host = "localhost";
  return user + "@" + host;
}

std::string RfcDate(time_t when) {
  tm t;
  localtime_r(&when, &t);
  char buffer[64];
  // The names in English whatever the locale.
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const long offset = t.tm_gmtoff / 60;
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[t.tm_wday], t.tm_mday, kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour,
                t.tm_min, t.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60,
                std::labs(offset) % 60);
  return buffer;
}

/// Hands the message to the sendmail program; "" on success, else why not.
std::string Send(const std::string& message) {
  const char* named = std::getenv("ZARVO_SENDMAIL");
  std::string program = named && *named ? named : "";
  if (program.empty())
    program = access("/usr/sbin/sendmail", X_OK) == 0 ? "/usr/sbin/sendmail" : "sendmail";
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  // -i: a line of a single dot is text, not the end of the message.
  std::vector<std::string> args = {program, "-t", "-i"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[0]);
  if (spawned != 0) {
    close(pipeFds[1]);
    return program + ": " + std::strerror(spawned);
  }
  size_t done = 0;
  bool broken = false;
  while (done < message.size()) {
    const ssize_t n = write(pipeFds[1], message.data() + done, message.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken = true;
      break;
    }
    done += static_cast<size_t>(n);
  }
  close(pipeFds[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return program + " failed with exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return program + " ended by signal " + std::to_string(WTERMSIG(status));
  if (broken) return program + " did not take the whole message";
  return "";
}

}  // namespace

bool PlainAddress(const std::string& address) {
  if (address.empty() || address.size() > 254 || address.front() == '-') return false;
  size_t at = 0;
  for (const char c : address) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return false;
    if (std::strchr("<>()[]\\,;:\"", c)) return false;
    if (c == '@') ++at;
  }
  return at <= 1 && address.back() != '@' && address.front() != '@';
}

std::string MailMessage(const Letter& letter, const MailOptions& o, const std::string& date,
                        const std::string& messageId) {
  std::string m;
  m += "From: Zarvo <" + (o.from.empty() ? DefaultFrom() : o.from) + ">\n";
  m += "To: " + o.to + "\n";
  m += "Subject: " + HeaderText(letter.subject, std::string_view("Subject: ").size()) + "\n";
  m += "Date: " + date + "\n";
  m += "Message-ID: <" + messageId + ">\n";
  m += "MIME-Version: 1.0\n";
  m += "Content-Type: text/plain; charset=UTF-8\n";
  const bool encode = NeedsEncoding(letter.lines);
  m += std::string("Content-Transfer-Encoding: ") + (encode ? "quoted-printable" : "7bit") + "\n";
  m += "Auto-Submitted: auto-generated\n";
  m += "\n";
  if (encode) {
    m += QuotedPrintable(letter.lines);
  } else {
    for (const std::string& line : letter.lines) m += line + "\n";
  }
  return m;
}

int RunMail(const MailOptions& o, std::istream& in, std::ostream& err) {
  if (!PlainAddress(o.to) || (!o.from.empty() && !PlainAddress(o.from))) {
    err << "zarvo-sysop: mail: " << (PlainAddress(o.to) ? o.from : o.to)
        << ": not one plain mail address\n";
    return 2;
  }
  std::vector<Letter> letters;
  if (!ReadLetters(in, "mail", &letters, err)) return 2;
  const std::string host = Hostname();
  const time_t now = time(nullptr);
  int status = 0;
  for (size_t i = 0; i < letters.size(); ++i) {
    const std::string id = std::to_string(now) + "." + std::to_string(getpid()) + "." +
                           std::to_string(i) + ".zarvo@" + (PlainAddress(host) ? host : "localhost");
    const std::string why = Send(MailMessage(letters[i], o, RfcDate(now), id));
    if (!why.empty()) {
      err << "zarvo-sysop: mail: " << why << '\n';
      status = 1;
    }
  }
  return status;
}

}  // namespace zarvo::sysop
