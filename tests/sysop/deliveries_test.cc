// SPDX-License-Identifier: MIT
// zarvo-sysop mail and netmail: the letter read back by Python's email
// package from what a stand-in sendmail was given, the stored message's
// fields at their offsets, its number among those already there, and both
// started by the real door's completion hook.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "e2e_support.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

using json = nlohmann::json;

/// A block as `answers --json` gives it, with this user and essay text.
std::string Block(const std::string& user, const std::string& essay) {
  // Each element is a pair that starts with a string, so nlohmann::json builds an object from the
  // list rather than an array.
  json b = {{"user", user}, {"date", "12-24-2026"}, {"time", "10:00:00"},
            {"file", "/bbs/node1/ZARVO.ANS"}, {"line", 41}, {"nonum", false},
            {"noindent", false}, {"complete", true},
            {"flags", json::array({"answered twice"})}};
  // The entries cover a question, a note and an essay. The note has no number, so the essay is
  // number 2 although it is the third entry. The last attempt equals the accepted answer, and
  // "maybe" before it is what the tests look for as "tried: maybe".
  b["entries"] = json::array(
      {{{"type", "!"}, {"scriptLine", 2}, {"line", 44}, {"number", 1},
        {"question", "Do you own a modem? (Y N)"}, {"validList", "Y N"},
        {"attempts", {"maybe", "y"}}, {"accepted", "y"}},
       {{"type", "@"}, {"scriptLine", 3}, {"line", 46}, {"note", "modem asked"}},
       {{"type", "E"}, {"scriptLine", 5}, {"line", 47}, {"number", 2},
        {"question", "Tell us about yourself."}, {"lines", {essay}}, {"text", essay},
        {"ended", true}}});
  // An empty json::array() is written as []; a default json value would be written as null.
  b["unpaired"] = json::array();
  // dump() writes everything on one line and escapes line ends inside strings, so the newline
  // added here is the only real one. That lets tests join blocks with + to send several in one
  // input. The strings must be valid UTF-8, or dump() throws.
  return b.dump() + "\n";
}

/// A stand-in sendmail: saves its arguments and input, exits `status`.
std::string StandInSendmail(const ScratchDir& dir, int status = 0) {
  const std::string path = dir.path() + "/sendmail";
  // The arguments are overwritten but the input is appended, so a second call would show as a
  // longer message. With no call at all there is no message file, which the refusal test relies
  // on. The status is returned only after the input has been read and saved.
  dir.Write("sendmail", "#!/bin/sh\necho \"$@\" > '" + dir.path() + "/args'\ncat >> '" +
                            dir.path() + "/message'\nexit " + std::to_string(status) + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

/// The message as Python's email package reads it: its headers in order,
/// and its body decoded.
json ParsedByPython(const ScratchDir& dir) {
  // The default policy decodes encoded words in headers, and get_content() undoes the transfer
  // encoding, so tests compare plain text. json.dumps escapes non-ASCII characters, which keeps
  // the output independent of the locale.
  dir.Write("parse.py",
            "import email, email.policy, json, sys\n"
            "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
            "print(json.dumps({'headers': [[k, str(v)] for k, v in m.items()],\n"
            "                  'defects': len(m.defects), 'charset': m.get_content_charset(),\n"
            "                  'body': m.get_content()}))\n");
  std::string command = "python3 '" + dir.path() + "/parse.py' '" + dir.path() + "/message' > '" +
                        dir.path() + "/parsed.json'";
  // A null value here, or the discarded value parse() gives for bad JSON when exceptions are off,
  // is not an object. The caller's is_object() check therefore catches both.
  if (std::system(command.c_str()) != 0) return json();
  return json::parse(ReadWhole(dir.path() + "/parsed.json"), nullptr, false);
}

std::string Header(const json& parsed, const std::string& name) {
  for (const auto& h : parsed["headers"])
    if (h[0] == name) return h[1];
  return "<none>";
}

TEST(Mail, TheLetterParsesWithEveryAnswerIntact) {
  // The event and reason go into the environment, the user and essay into the block. The subject
  // is the expected one after decoding, and `what` only labels a failure.
  struct Case {
    std::string what, user, essay, event, reason, subject;
  };
  const std::vector<Case> cases = {
      {"plain", "CALLER ONE", "I run a board.", "completed", "",
       "Zarvo: CALLER ONE answered the questionnaire (node 4)"},
      {"non-ASCII", "J\xc3\x9cRGEN \xc3\x84LTER", "Gr\xc3\xbc\xc3\x9f" "e = 100% \xe2\x96\x91",
       "ended-early", "time-out",
       "Zarvo: J\xc3\x9cRGEN \xc3\x84LTER ended early, logon time used up (node 4)"},
      // Caller text with line ends stays in its header: no header of its own.
      {"header injection", "EVE\r\nBcc: victim@example.org\r\n\r\nforged",
       std::string(200, 'x') + "\n.\nFrom here", "ended-early", "caller-ctrl-c",
       "Zarvo: EVE  Bcc: victim@example.org    forged ended early, the caller pressed Ctrl-C "
       "(node 4)"},
      // A name that reads as an encoded word is sent as text, not decoded.
      {"encoded word in the name", "=?UTF-8?B?U3lzb3AgU2Ft?=", "Hi.", "completed", "",
       "Zarvo: =?UTF-8?B?U3lzb3AgU2Ft?= answered the questionnaire (node 4)"},
      {"name too long for a line", std::string(1200, 'N'), "Hi.", "completed", "",
       "Zarvo: " + std::string(1200, 'N') + " answered the questionnaire (node 4)"},
      // Quoted-printable breaks these lines right before "From " and ".".
      {"soft breaks", "CALLER ONE", std::string(72, 'a') + "From me\n" + std::string(72, 'b') + ".",
       "completed", "", "Zarvo: CALLER ONE answered the questionnaire (node 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    // The name and essay travel in this file and not in the shell command, so their line ends and
    // quotes need no escaping.
    dir.Write("in.json", Block(c.user, c.essay));
    const std::string sendmail = StandInSendmail(dir);
    // The block on standard input, as the hook gives it.
    const std::string run = "cd '" + dir.path() + "' && ZARVO_SENDMAIL='" + sendmail +
                            "' ZARVO_EVENT='" + c.event + "' ZARVO_REASON='" + c.reason +
                            "' ZARVO_NODE=4 '" ZARVO_SYSOP_BINARY "' mail sysop@localhost < in.json";
    ASSERT_EQ(std::system(run.c_str()), 0);
    // With -t sendmail takes the recipients from the headers, which is why a forged Bcc line would
    // matter. With -i a line holding a single dot does not end the input.
    EXPECT_EQ(dir.Read("args"), "-t -i\n");
    const json parsed = ParsedByPython(dir);
    ASSERT_TRUE(parsed.is_object()) << dir.Read("message");
    EXPECT_EQ(parsed["defects"], 0);
    EXPECT_EQ(parsed["charset"], "utf-8");
    std::vector<std::string> names;
    for (const auto& h : parsed["headers"]) names.push_back(h[0]);
    // The whole list is compared, in order, so a header smuggled in through the caller's name
    // would show up as an extra entry.
    EXPECT_EQ(names, (std::vector<std::string>{"From", "To", "Subject", "Date", "Message-ID",
                                               "MIME-Version", "Content-Type",
                                               "Content-Transfer-Encoding", "Auto-Submitted"}));
    EXPECT_EQ(Header(parsed, "To"), "sysop@localhost");
    // Each CR or LF in a name becomes one space: "EVE\r\nBcc" reads "EVE  Bcc" with two spaces,
    // and the double line end before "forged" gives four.
    EXPECT_EQ(Header(parsed, "Subject"), c.subject);
    const std::string body = parsed["body"];
    EXPECT_NE(body.find("1. Do you own a modem? (Y N)\n   y\n   tried: maybe\n"), std::string::npos)
        << body;
    EXPECT_NE(body.find("Note: modem asked\n"), std::string::npos);
    std::string essay = c.essay, indented = "   ";
    // Every essay line carries the three-space indent, so "a\nb" is expected as "   a\n   b".
    for (char ch : essay) indented += ch == '\n' ? std::string("\n   ") : std::string(1, ch);
    EXPECT_NE(body.find("2. Tell us about yourself.\n" + indented + "\n"), std::string::npos) << body;
    EXPECT_NE(body.find("  - answered twice\n"), std::string::npos);
    EXPECT_NE(body.find("Answer file: /bbs/node1/ZARVO.ANS, line 41.\n"), std::string::npos);
    // Every line of the message as sent fits the mail's limits.
    std::istringstream sent(dir.Read("message"));
    // These are the encoded lines, not the decoded body. In the soft-break case the indent and 72
    // letters take 75 columns of the 76 that quoted-printable allows, leaving room just for the
    // "=" of a soft break, so "From " would begin the next line.
    for (std::string line; std::getline(sent, line);) {
      EXPECT_LE(line.size(), 78u) << line;
      // Nothing a mailbox or an SMTP server would change.
      EXPECT_FALSE(line.starts_with("From ")) << line;
      EXPECT_NE(line, ".");
    }
  }
}

TEST(Mail, RefusesWhatIsNoAddressOrNoBlockAndReportsAFailedSendmail) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int sendmailStatus, status;
    bool sent;
  };
  const std::string block = Block("CALLER ONE", "fine");
  // The refused addresses hold a line end, a leading dash that sendmail could read as an option, a
  // space, angle brackets, or a comma joining two recipients. The last three rows have a good
  // address but input that is not JSON, is empty, or lacks most of a block's fields.
  const std::vector<Case> cases = {
      {{"mail", "sysop@localhost"}, block, 0, 0, true},
      {{"mail", "sysop@localhost"}, block, 75, 1, true},
      {{"mail", "sysop@localhost\nBcc: x@y"}, block, 0, 2, false},
      {{"mail", "-oQ/tmp/x"}, block, 0, 2, false},
      {{"mail", "a b@c"}, block, 0, 2, false},
      {{"mail", "Eve <eve@x>"}, block, 0, 2, false},
      {{"mail", "a@b,c@d"}, block, 0, 2, false},
      {{"mail", "sysop", "--from", "x@y\r\nBcc: z"}, block, 0, 2, false},
      {{"mail", "sysop"}, "not json\n", 0, 2, false},
      {{"mail", "sysop"}, "", 0, 2, false},
      {{"mail", "sysop"}, "{\"user\":\"A\"}\n", 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ScratchDir dir;
    dir.Write("in.json", c.input);
    const std::string sendmail = StandInSendmail(dir, c.sendmailStatus);
    std::string run = "cd '" + dir.path() + "' && ZARVO_SENDMAIL='" + sendmail + "' '" +
                      ZARVO_SYSOP_BINARY + "'";
    for (const auto& a : c.args) {
      std::string quoted;
      // Inside single quotes the shell keeps everything literally except the quote itself, which
      // is written as '\'' to close, escape and reopen. Line ends in the arguments thus arrive
      // unchanged.
      for (char ch : a) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
      run += " '" + quoted + "'";
    }
    run += " < in.json 2> err";
    const int raw = std::system(run.c_str());
    // system() returns a wait status, not an exit code. A run that did not exit normally becomes
    // -1, which matches no expected status.
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << dir.Read("err");
    EXPECT_EQ(dir.Exists("message"), c.sent);
    if (c.status != 0) {
      EXPECT_NE(dir.Read("err"), "");
    }
  }
}

// Reads a little-endian 16-bit value; at + 1 must lie inside the message. The casts stop bytes
// above 0x7f from being sign-extended: 250 is stored as fa 00 and must read as 0x00fa.
uint16_t At16(const std::string& m, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(m[at]) |
                               static_cast<unsigned char>(m[at + 1]) << 8);
}

/// The NUL-ended text of a fixed field.
std::string Field(const std::string& m, size_t at, size_t width) {
  // substr throws if `at` lies past the end, so check the message's size first. A field without a
  // NUL comes back at its full width, since find() then gives npos.
  const std::string f = m.substr(at, width);
  return f.substr(0, f.find('\0'));
}

// `extra` comes after the fixed options and is not quoted, so the shell splits and expands it.
// Tests use this to repeat an option or to build raw bytes with printf. Each call overwrites
// in.json, out and err.
int RunNetmail(const ScratchDir& dir, const std::string& input, const std::string& extra = "") {
  dir.Write("in.json", input);
  const std::string run = "cd '" + dir.path() + "' && ZARVO_EVENT=completed ZARVO_NODE=2 '" +
                          ZARVO_SYSOP_BINARY + "' netmail mail --to 'Sysop Name' --from-addr "
                          "2:250/1 --to-addr 2:250/9.3 " + extra + " < in.json > out 2> err";
  const int raw = std::system(run.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(Netmail, TheStoredMessagesFieldsAreAtTheirOffsets) {
  ScratchDir dir;
  mkdir((dir.path() + "/mail").c_str(), 0755);
  ASSERT_EQ(RunNetmail(dir, Block("J\xc3\x9cRGEN", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac")), 0)
      << dir.Read("err");
  EXPECT_EQ(dir.Read("out"), "mail/1.msg\n");
  const std::string m = dir.Read("mail/1.msg");
  // The fixed fields end at 190, where the text starts. Stopping here keeps the reads below within
  // the message.
  ASSERT_GT(m.size(), 190u);
  EXPECT_EQ(Field(m, 0, 36), "Zarvo");
  EXPECT_EQ(Field(m, 36, 36), "Sysop Name");
  // Code page 437: U+00DC is 0x9a.
  EXPECT_EQ(Field(m, 72, 72), "Zarvo: J\x9aRGEN answered the questionnaire (node 2)");
  // The form is like "24 Dec 26  10:00:00": 19 characters and a NUL fill the 20 bytes. The check
  // below picks positions 2, 6, 9 and 10 for spaces, then 13 and 16 for colons.
  const std::string date = Field(m, 144, 20);
  ASSERT_EQ(date.size(), 19u) << date;
  EXPECT_EQ(date.substr(2, 1) + date.substr(6, 1) + date.substr(9, 2) + date.substr(13, 1) +
                date.substr(16, 1),
            "    ::");
  EXPECT_EQ(At16(m, 164), 0);   // times read
  EXPECT_EQ(At16(m, 166), 9);   // destination node
  EXPECT_EQ(At16(m, 168), 1);   // origin node
  EXPECT_EQ(At16(m, 172), 250);  // origin net
  EXPECT_EQ(At16(m, 174), 250);  // destination net
  EXPECT_EQ(At16(m, 176), 2);   // destination zone
  EXPECT_EQ(At16(m, 178), 2);   // origin zone
  EXPECT_EQ(At16(m, 180), 3);   // destination point
  EXPECT_EQ(At16(m, 182), 0);   // origin point
  EXPECT_EQ(At16(m, 186), 0x0101);  // private, local
  const std::string text = m.substr(190);
  EXPECT_EQ(text.back(), '\0');
  // The first NUL is also the last byte, so nothing inside the text cuts it short.
  EXPECT_EQ(text.find('\0'), text.size() - 1);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // rfind with position 0 tests for a prefix. INTL names the destination first and leaves out its
  // point, which follows in TOPT: 2:250/9.3 becomes "2:250/9" and "3".
  EXPECT_EQ(text.rfind("\x01INTL 2:250/9 2:250/1\r\x01TOPT 3\r\x01MSGID: 2:250/1 ", 0), 0u) << text;
  // The literal is split because C is a hex digit and would otherwise be taken into the \x01
  // escape.
  EXPECT_NE(text.find("\r\x01" "CHRS: CP437 2\r"), std::string::npos);
  EXPECT_NE(text.find("\r1. Do you own a modem? (Y N)\r   y\r   tried: maybe\r"), std::string::npos);
  // A character code page 437 lacks becomes '?'.
  EXPECT_NE(text.find("\r   Gr\x81\xe1" "e ?\r"), std::string::npos) << text;
}

// The sender's name is read by the one UTF-8 reader: a broken sequence is a
// '?' and the byte after it is kept.
TEST(Netmail, ABrokenSequenceInANameLosesNoByteAfterIt) {
  ScratchDir dir;
  mkdir((dir.path() + "/mail").c_str(), 0755);
  // The shell's printf turns \303 into the byte 0xc3, which opens a two-byte sequence, but "A"
  // cannot continue it. A reader that skipped two bytes would give "Z?b".
  ASSERT_EQ(RunNetmail(dir, Block("CALLER ONE", "fine"), "--from \"$(printf 'Z\\303Ab')\""), 0)
      << dir.Read("err");
  EXPECT_EQ(Field(dir.Read("mail/1.msg"), 0, 36), "Z?Ab");
}

TEST(Netmail, TakesTheNextFreeNumberAmongTheMessagesThere) {
  ScratchDir dir;
  mkdir((dir.path() + "/mail").c_str(), 0755);
  // The highest number is 12, found despite the capitals in .MSG; 30.txt and x40.msg do not count.
  // The result is 13 and not 2, so gaps are not filled.
  for (const char* name : {"mail/1.msg", "mail/12.MSG", "mail/30.txt", "mail/x40.msg", "mail/5.msg"})
    dir.Write(name, "kept");
  const std::string block = Block("CALLER ONE", "fine");
  ASSERT_EQ(RunNetmail(dir, block), 0) << dir.Read("err");
  EXPECT_EQ(dir.Read("out"), "mail/13.msg\n");
  // Two blocks at once: two messages, numbered on.
  ASSERT_EQ(RunNetmail(dir, block + block), 0) << dir.Read("err");
  EXPECT_EQ(dir.Read("out"), "mail/14.msg\nmail/15.msg\n");
  for (const char* name : {"mail/1.msg", "mail/12.MSG", "mail/30.txt", "mail/x40.msg", "mail/5.msg"})
    EXPECT_EQ(dir.Read(name), "kept");
  // Nothing but the messages is left behind.
  EXPECT_EQ(std::system(("test $(ls -A '" + dir.path() + "/mail' | wc -l) -eq 8").c_str()), 0);
  // Refused in turn are an empty block, an address without a node, zone 0, and a net of 70000,
  // which exceeds the 65535 a 16-bit field can hold. The count of 8 afterwards shows that none of
  // these runs left a file; ls -A would list hidden ones too.
  EXPECT_EQ(RunNetmail(dir, "{}\n"), 2);
  EXPECT_EQ(RunNetmail(dir, block, "--to-addr 2:250"), 2);
  EXPECT_EQ(RunNetmail(dir, block, "--to-addr 0:1/2"), 2);
  EXPECT_EQ(RunNetmail(dir, block, "--to-addr 2:70000/1"), 2);
  EXPECT_EQ(std::system(("test $(ls -A '" + dir.path() + "/mail' | wc -l) -eq 8").c_str()), 0);
}

/// The serial of every stored message's MSGID in the directory.
std::vector<std::string> MsgidSerials(const ScratchDir& dir, const std::string& sub) {
  std::vector<std::string> serials;
  DIR* d = opendir((dir.path() + "/" + sub).c_str());
  if (!d) return serials;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // The length test keeps the subtraction from wrapping around and skips "." and "..". The match
    // is case-sensitive, so a .MSG file is not read.
    if (name.size() < 5 || name.substr(name.size() - 4) != ".msg") continue;
    const std::string m = dir.Read(sub + "/" + name);
    const size_t at = m.find("\x01MSGID: ");
    const size_t end = at == std::string::npos ? at : m.find('\r', at);
    serials.push_back(end == std::string::npos ? "<none>" : m.substr(m.rfind(' ', end) + 1, end - m.rfind(' ', end) - 1));
  }
  closedir(d);
  return serials;
}

TEST(Netmail, EveryMessageIdIsUniqueAcrossRunsAndProcesses) {
  ScratchDir dir;
  mkdir((dir.path() + "/mail").c_str(), 0755);
  const std::string block = Block("CALLER ONE", "fine");
  // One run of three, then two single runs within the same second.
  ASSERT_EQ(RunNetmail(dir, block + block + block), 0) << dir.Read("err");
  ASSERT_EQ(RunNetmail(dir, block), 0) << dir.Read("err");
  ASSERT_EQ(RunNetmail(dir, block), 0) << dir.Read("err");
  std::vector<std::string> serials = MsgidSerials(dir, "mail");
  ASSERT_EQ(serials.size(), 5u);
  EXPECT_EQ(std::set<std::string>(serials.begin(), serials.end()).size(), 5u);

  // Ten processes at once, thirty messages each.
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += block;
  // All ten processes read this one file, each through its own redirection, so each gets all
  // thirty blocks.
  dir.Write("in.json", thirty);
  mkdir((dir.path() + "/many").c_str(), 0755);
  // A plain wait returns 0 whatever the background jobs did, so a failing process writes its
  // number to `failed`, and the test looks for that file.
  std::string run = "cd '" + dir.path() + "' && for p in 0 1 2 3 4 5 6 7 8 9; do '" +
                    ZARVO_SYSOP_BINARY + "' netmail many --to Sysop --from-addr 2:250/1 "
                    "--to-addr 2:250/9 < in.json > out$p 2>&1 || echo $p >> failed & done; wait";
  ASSERT_EQ(std::system(run.c_str()), 0);
  EXPECT_FALSE(dir.Exists("failed")) << dir.Read("out0");
  serials = MsgidSerials(dir, "many");
  // Ten times thirty files also shows that no process overwrote another's message by picking the
  // same number.
  EXPECT_EQ(serials.size(), 300u);
  EXPECT_EQ(std::set<std::string>(serials.begin(), serials.end()).size(), 300u);
  for (const std::string& s : serials) EXPECT_EQ(s.size(), 8u) << s;
  // The sequence lives beside the directories, which hold messages only.
  EXPECT_TRUE(dir.Exists(".zarvo-msgid"));
  EXPECT_EQ(std::system(("test $(ls -A '" + dir.path() + "/mail' | wc -l) -eq 5").c_str()), 0);
}

}  // namespace
}  // namespace zarvo::test
