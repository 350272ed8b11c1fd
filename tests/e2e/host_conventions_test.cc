// SPDX-License-Identifier: MIT
// The door under a small stand-in host that starts it the ways today's
// Linux hosts do: DOOR32.SYS with each line type and handle they write,
// DOOR_SOCKET_FD, BBSDEV.DRP in each communications mode. Each run must give
// the caller, the local screen and the answer file the very bytes of the
// equivalent SFDOORS.DAT run; a descriptor that cannot be the remote line
// is refused with a report naming the line.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>

#include "e2e_support.h"
#include "host_drop_samples.h"
#include "stand_in_host.h"

namespace zarvo::test {
namespace {

using Stdio = StandInHost::Stdio;
using Passed = StandInHost::Passed;

// Two questions, one free and one that takes Y or N. The bytes 0x82 and 0xE9 in the last line lie
// above ASCII, so the runs in UTF-8 have something to convert. Changing a question's wording here
// means changing the text kSteps waits for.
const std::string kScript =
    " Your name?\r\n!\r\n Own a modem? (Y N)\r\n!Y N\r\nGColour\r\nNPlain\r\n Bye \x82t\xe9\r\n;\r\n";
// Pairs of the text to wait for and the keys sent once it has come. The "x" is refused on purpose:
// the door answers with a line ending "are: Y N", which the third pair waits for before it sends
// "y".
const std::vector<std::pair<std::string, std::string>> kSteps = {
    {"Your name?\r\n", "Bob\r"}, {"(Y N)\r\n", "x\r"}, {"are: Y N\r\n", "y\r"},
    {"continue ", "\r"}};
// A file name inside the scratch directory. Where ZARVO_CONSOLE is set to its full path, the tests
// read the local screen's bytes back from it.
const char kSpectator[] = "spectator.txt";
// The number a host passes the caller's socket or terminal at.
constexpr int kLine = 5;

/// How the host starts the door, and where the caller and the local
/// screen are.
struct HostRun {
  Stdio stdio = Stdio::kPty;
  // Either "stdio" or a passed descriptor's number written out, such as "5". Play hands it to the
  // host's Wait, Send and Bytes as the channel's name.
  std::string caller = "stdio";  // the channel the caller is on
  bool spectatorFile = false;    // the local screen is ZARVO_CONSOLE, else standard output
  std::vector<StandInHost::Pass> passed;
  // Play copies this first and then sets its own entries, so a value given here for
  // ZARVO_CONSOLE_CHARSET is replaced.
  std::map<std::string, std::string> env;
  // In the node directory. SFDOORS.DAT needs no setting; a BBSDEV_DRP in
  // env is set to its path, any other is named by ZARVO_DROPFILE.
  std::string dropName;
  std::string dropBytes;
  std::vector<std::string> wrapper;
  // Script and steps belong together: a test that replaces one must replace the other, or Play
  // waits for text the door never shows.
  std::string script = kScript;
  std::vector<std::pair<std::string, std::string>> steps = kSteps;
};

// Sets what differs between the host's ways of starting the door. The wrapper, script and steps
// stay at their defaults; a test that needs others assigns them to the result before it calls
// Play.
HostRun Started(Stdio stdio, const std::string& caller, bool spectatorFile,
            std::vector<StandInHost::Pass> passed, std::map<std::string, std::string> env,
            const std::string& dropName, const std::string& dropBytes) {
  HostRun r;
  r.stdio = stdio;
  r.caller = caller;
  r.spectatorFile = spectatorFile;
  r.passed = std::move(passed);
  r.env = std::move(env);
  r.dropName = dropName;
  r.dropBytes = dropBytes;
  return r;
}

// What one run left behind, in a form that can be compared with another run's: the answers have
// their time of day blanked already. The status stays -1 until Finish has given the real one.
struct Played {
  int status = -1;
  std::string caller, local, answers, errors;
};

/// The answer file with the header's time of day blanked: it differs from
/// run to run.
std::string AnswersWithoutTime(const std::string& file) {
  std::string out = file;
  const std::string rule = "\r\n" + std::string(80, '-') + "\r\n";
  // The line after a rule ends in a time of day, so its last eight characters before the line end
  // are overwritten. "13:45:10" becomes "hh:mm:ss", which has the same length, so the positions
  // found stay valid. A rule with no finished line after it is left as it is.
  for (size_t at = out.find(rule); at != std::string::npos; at = out.find(rule, at + 1)) {
    const size_t end = out.find("\r\n", at + rule.size());
    if (end != std::string::npos && end >= 8) out.replace(end - 8, 8, "hh:mm:ss");
  }
  return out;
}

// Plays one run in a scratch directory of its own: the files are written, the host starts the
// door, and the steps are gone through in order. The screens and the answer file are collected
// after Finish, when the door has ended and has nothing more to write. Two calls share no files,
// so their results can be set side by side.
Played Play(const HostRun& s, const std::string& answerFile = "ZARVO.ANS") {
  ScratchDir dir;
  dir.Write("ZARVO.QUE", s.script);
  StandInHost::Options o;
  o.stdio = s.stdio;
  o.passed = s.passed;
  o.env = s.env;
  o.wrapper = s.wrapper;
  // Set after the case's environment is copied, so it holds for both runs of a pair. With the
  // local screen's character set fixed, its bytes can be compared as they are.
  o.env["ZARVO_CONSOLE_CHARSET"] = "cp437";
  if (s.spectatorFile) o.env["ZARVO_CONSOLE"] = dir.path() + "/" + kSpectator;
  if (!s.dropName.empty()) {
    dir.Write(s.dropName, s.dropBytes);
    // The drop file is named by one setting, not two: a case that has BBSDEV_DRP gets no
    // ZARVO_DROPFILE. Cases give BBSDEV_DRP an empty value because the scratch directory's path is
    // not known until now; the entry's presence is what counts, and its value is filled in below.
    if (s.dropName != "SFDOORS.DAT" && !o.env.count("BBSDEV_DRP"))
      o.env["ZARVO_DROPFILE"] = dir.path() + "/" + s.dropName;
    if (o.env.count("BBSDEV_DRP")) o.env["BBSDEV_DRP"] = dir.path() + "/" + s.dropName;
  }
  StandInHost host(dir, o);
  for (const auto& [waitFor, keys] : s.steps) {
    // An ASSERT cannot stand here, since it returns without a value and this function returns one.
    // After a failed wait the keys are still sent and the run goes on to Finish.
    EXPECT_TRUE(host.Wait(s.caller, waitFor)) << waitFor << "\n" << host.Bytes(s.caller)
                                              << host.Bytes("stderr");
    host.Send(s.caller, keys);
  }
  Played r;
  r.status = host.Finish();
  r.caller = host.Bytes(s.caller);
  // Three cases: the local screen has a file of its own; the caller holds standard output and
  // there is no file, so there are no separate local bytes and the text is empty; or the caller is
  // on a passed descriptor such as 5, and standard output shows the local screen.
  r.local = s.spectatorFile ? dir.Read(kSpectator) : s.caller == "stdio" ? "" : host.Bytes("stdio");
  r.answers = AnswersWithoutTime(dir.Read(answerFile));
  r.errors = host.Bytes("stderr");
  return r;
}

// The map goes from line number to that line's text: {{1, "2"}, {2, "-1"}} changes the first two
// lines of the sample and leaves the others alone.
std::string Door32File(const std::map<int, std::string>& changes) {
  return CrLf(Door32(changes));
}

/// The SFDOORS.DAT run the host's run must match: the same caller, and the
/// line as the sysop would map it by hand.
HostRun SfDoors(const HostRun& host, const std::string& baud, const std::string& graphics,
              const std::map<std::string, std::string>& env, const std::string& minutes = "45") {
  // Starting from a copy keeps the streams, passed descriptors, wrapper, script and steps the same
  // in both runs. The environment is replaced as a whole, so settings that belong to the host's
  // way of starting, such as DOOR_SOCKET_FD or BBSDEV_DRP, do not reach the SFDOORS.DAT run unless
  // the caller passes them in env.
  HostRun s = host;
  s.dropName = "SFDOORS.DAT";
  s.dropBytes = DropFile("Jane Doe", baud, "1", minutes, graphics);
  s.env = env;
  return s;
}

// Equal bytes alone would prove little, as two runs that fail in the same way are equal too. So
// both must end with 0, and the answers must hold the caller's name and the replies from kSteps.
// It therefore fits only runs that use the default script and steps.
void ExpectSameRun(const Played& host, const Played& sf, const std::string& what) {
  EXPECT_EQ(sf.status, 0) << what << ": " << sf.errors << sf.local;
  EXPECT_EQ(host.status, 0) << what << ": " << host.errors << host.local;
  EXPECT_EQ(host.caller, sf.caller) << what;
  EXPECT_EQ(host.local, sf.local) << what;
  EXPECT_EQ(host.answers, sf.answers) << what;
  EXPECT_NE(host.answers.find("Jane Doe "), std::string::npos) << what;
  // The refused "x" stays in the answer file under number 2, and the accepted "y" follows on a
  // line of its own without a number.
  EXPECT_NE(host.answers.find("1.     Bob\r\n2.     x\r\n    y\r\n"), std::string::npos) << what;
}

TEST(HostConventionsE2E, EveryDoor32VariantPlaysAsTheSameSfDoorsRun) {
  const std::string fd = std::to_string(kLine);
  const StandInHost::Pass socket{kLine, Passed::kSocket, ""};
  const StandInHost::Pass terminal{kLine, Passed::kPty, ""};
  struct Case {
    const char* what;
    HostRun host;
    std::map<std::string, std::string> sfEnv;  // the equivalent mapping by hand
    std::string baud;                          // of the equivalent SFDOORS.DAT
  };
  // Where the caller has standard input and output, the local screen is sent to the spectator file
  // so that the two can be told apart. Where the caller has descriptor 5, standard output is free
  // for the local screen. The local run has a baud of "0" and no mapping; the others use "2400".
  const std::vector<Case> cases = {
      {"0/0, a local run in the terminal the host relays",
       Started(Stdio::kPty, "stdio", false, {}, {}, "DOOR32.SYS", Door32File({{1, "0"}, {2, "0"}})),
       {}, "0"},
      {"2/0, the caller on a pseudo-terminal as standard input and output",
       Started(Stdio::kPty, "stdio", true, {}, {}, "DOOR32.SYS", Door32File({{1, "2"}, {2, "0"}})),
       {{"ZARVO_COM1", "stdio"}}, "2400"},
      {"2/0, the caller on pipes",
       Started(Stdio::kPipes, "stdio", true, {}, {}, "DOOR32.SYS", Door32File({{1, "2"}, {2, "0"}})),
       {{"ZARVO_COM1", "stdio"}}, "2400"},
      {"2/-1, the caller on standard input and output",
       Started(Stdio::kPty, "stdio", true, {}, {}, "door32.sys", Door32File({{1, "2"}, {2, "-1"}})),
       {{"ZARVO_COM1", "stdio"}}, "2400"},
      {"2/-1 with the sysop's ZARVO_COM1 naming the socket",
       Started(Stdio::kPty, fd, false, {socket}, {{"ZARVO_COM1", "fd:" + fd}}, "DOOR32.SYS",
           Door32File({{1, "2"}, {2, "-1"}})),
       {{"ZARVO_COM1", "fd:" + fd}}, "2400"},
      {"2 with the socket on line 2",
       Started(Stdio::kPty, fd, false, {socket}, {}, "DOOR32.SYS", Door32File({{2, fd}})),
       {{"ZARVO_COM1", "fd:" + fd}}, "2400"},
      {"1 with a socket: raw, no telnet",
       Started(Stdio::kPty, fd, false, {socket}, {}, "DOOR32.SYS", Door32File({{1, "1"}, {2, fd}})),
       {{"ZARVO_COM1", "fd:" + fd}, {"ZARVO_TELNET", "off"}}, "2400"},
      {"1 with a terminal",
       Started(Stdio::kPty, fd, false, {terminal}, {}, "DOOR32.SYS", Door32File({{1, "1"}, {2, fd}})),
       {{"ZARVO_COM1", "fd:" + fd}}, "2400"},
      {"0/0 with DOOR_SOCKET_FD",
       Started(Stdio::kPty, fd, false, {socket}, {{"DOOR_SOCKET_FD", fd}}, "DOOR32.SYS",
           Door32File({{1, "0"}, {2, "0"}})),
       {{"ZARVO_COM1", "fd:" + fd}}, "2400"},
  };
  for (const Case& c : cases) {
    const Played host = Play(c.host);
    // The copy still passes the socket or terminal at descriptor 5, so the mapping by hand finds
    // the same kind of line there.
    const Played sf = Play(SfDoors(c.host, c.baud, "TRUE", c.sfEnv));
    ExpectSameRun(host, sf, c.what);
    // Neither screen hears of the choice.
    EXPECT_EQ(host.caller.find("DOOR32"), std::string::npos) << c.what;
    EXPECT_EQ(host.local.find("DOOR32"), std::string::npos) << c.what;
  }
}

TEST(HostConventionsE2E, ASocketOnStandardStreamsIsNeverTheLocalScreen) {
  // The host hands the caller's socket over as standard input and output and
  // names it by number: the door must not mirror the local screen to it.
  const struct {
    const char* what;
    std::map<int, std::string> lines;
    std::map<std::string, std::string> env;
  } cases[] = {
      {"2/0", {{1, "2"}, {2, "0"}}, {}},
      {"2/1", {{1, "2"}, {2, "1"}}, {}},
      {"2/-1", {{1, "2"}, {2, "-1"}}, {}},
      {"0/0 with DOOR_SOCKET_FD=0", {{1, "0"}, {2, "0"}}, {{"DOOR_SOCKET_FD", "0"}}},
  };
  for (bool toFile : {true, false}) {
    // One run by hand serves for all the cases below, because they differ in how the host names
    // the socket and not in where the caller is. The empty drop file name and bytes are filled in
    // by SfDoors.
    const HostRun byHand = SfDoors(Started(Stdio::kSocket, "stdio", toFile, {}, {}, "", ""), "2400",
                                   "TRUE", {{"ZARVO_COM1", "stdio"}});
    const Played sf = Play(byHand);
    // "opened successfully" is a line of the local screen, so it must not be among the caller's
    // bytes. ExpectSameRun then requires the host's runs to give the caller these same bytes,
    // which extends the check to them.
    EXPECT_EQ(sf.caller.find("opened successfully"), std::string::npos);
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + (toFile ? ", ZARVO_CONSOLE" : ", none");
      // Without the file, Play reports an empty local screen for both runs, so the comparison of
      // the caller's bytes is what would show a mirrored line.
      const Played host =
          Play(Started(Stdio::kSocket, "stdio", toFile, {}, c.env, "DOOR32.SYS", Door32File(c.lines)));
      ExpectSameRun(host, sf, what);
      EXPECT_EQ(host.errors, "") << what;
    }
  }
}

// Play cannot be used here: the listener has to be open before the door starts, and the caller's
// line exists only once the door has connected.
TEST(HostConventionsE2E, ConnectBackTakesTheSysopsPortBeforeStandardInput) {
  // The host writes 2/-1 and listens; the sysop's ZARVO_COM1 sends the door
  // there. The same questionnaire plays as from SFDOORS.DAT on that port.
  std::vector<Played> runs;
  for (const std::string name : {"DOOR32.SYS", "SFDOORS.DAT"}) {
    int port = 0;
    // Opened first because the port it gets goes into the door's environment below.
    const int listener = ListenOnLoopback(&port);
    ASSERT_GE(listener, 0);
    ScratchDir dir;
    dir.Write("ZARVO.QUE", kScript);
    dir.Write(name, name == "SFDOORS.DAT" ? DropFile("Jane Doe", "2400", "1", "45", "TRUE")
                                         : Door32File({{1, "2"}, {2, "-1"}}));
    StandInHost::Options o;
    // The setting holds the text $PORT and the number comes from the PORT variable beside it, so a
    // connection is made only if the one is put in place of the other.
    o.env = {{"ZARVO_COM1", "tcp:127.0.0.1:$PORT"}, {"PORT", std::to_string(port)},
             {"ZARVO_CONSOLE_CHARSET", "cp437"}};
    if (name != "SFDOORS.DAT") o.env["ZARVO_DROPFILE"] = dir.path() + "/" + name;
    StandInHost host(dir, o);
    const int line = AcceptWithin(listener, 10);
    close(listener);
    ASSERT_GE(line, 0) << name << host.Bytes("stderr");
    // From here on the accepted socket is the channel "caller", and the steps run over it as they
    // do in Play. The local screen stays on standard output.
    host.Attach("caller", line);
    for (const auto& [waitFor, keys] : kSteps) {
      EXPECT_TRUE(host.Wait("caller", waitFor)) << name << ": " << waitFor;
      host.Send("caller", keys);
    }
    Played r;
    r.status = host.Finish();
    r.caller = host.Bytes("caller");
    r.local = host.Bytes("stdio");
    r.answers = AnswersWithoutTime(dir.Read("ZARVO.ANS"));
    // The order of the names in the loop decides the places: runs[0] is the DOOR32.SYS run and
    // runs[1] the SFDOORS.DAT run it must match.
    runs.push_back(r);
  }
  ExpectSameRun(runs[0], runs[1], "connect-back");
  // A socket the door made speaks telnet.
  EXPECT_EQ(runs[0].caller.rfind("\xff\xfb\x01\xff\xfb\x03", 0), 0u);
}

TEST(HostConventionsE2E, TelnetGoesWithTheLineTypeOfASocket) {
  const std::string fd = std::to_string(kLine);
  const std::string offer = "\xff\xfb\x01\xff\xfb\x03";
  const struct {
    const char* type;
    bool telnet;
  } cases[] = {{"2", true}, {"1", false}};
  for (const auto& c : cases) {
    const Played host = Play(Started(Stdio::kPty, fd, false, {{kLine, Passed::kSocket, ""}}, {},
                                 "DOOR32.SYS", Door32File({{1, c.type}, {2, fd}})));
    EXPECT_EQ(host.status, 0) << c.type;
    // Looking backwards from position 0 can match at the very start and nowhere else. Comparing
    // the result with the expected value checks both directions: type 2 must begin with the offer,
    // type 1 must not.
    EXPECT_EQ(host.caller.rfind(offer, 0) == 0, c.telnet) << c.type;
  }
}

TEST(HostConventionsE2E, ADescriptorThatCannotBeTheLineIsRefusedNamingTheLine) {
  // The stand-in host leaves nothing else open, so the door's wake-up pipe
  // is descriptors 3 and 4.
  const struct {
    const char* what;
    std::map<int, std::string> lines;
    std::vector<StandInHost::Pass> passed;
    std::map<std::string, std::string> env;
    // The whole of standard error, line end included. It is compared for equality, so a second
    // message would fail the case as well.
    std::string report;
  } cases[] = {
      {"serial on standard input", {{1, "1"}, {2, "0"}}, {}, {},
       "zarvo: DOOR32.SYS line 2: descriptor 0 is the local screen's (line 1 says serial)\n"},
      {"serial on standard output", {{1, "1"}, {2, "1"}}, {}, {},
       "zarvo: DOOR32.SYS line 2: descriptor 1 is the local screen's (line 1 says serial)\n"},
      {"serial on standard error", {{1, "1"}, {2, "2"}}, {}, {},
       "zarvo: DOOR32.SYS line 2: descriptor 2 is the local screen's (line 1 says serial)\n"},
      {"the wake-up pipe, serial", {{1, "1"}, {2, "3"}}, {}, {},
       "zarvo: DOOR32.SYS line 2: descriptor 3 is the door's own\n"},
      {"the wake-up pipe, telnet", {{1, "2"}, {2, "4"}}, {}, {},
       "zarvo: DOOR32.SYS line 2: descriptor 4 is the door's own\n"},
      {"a pipe, serial", {{1, "1"}, {2, "5"}}, {{5, Passed::kPipe, ""}}, {},
       "zarvo: DOOR32.SYS line 2: descriptor 5 is neither a terminal nor a socket (line 1 "
       "says serial)\n"},
      {"a descriptor open on the answer file", {{1, "1"}, {2, "6"}},
       {{6, Passed::kFile, "ZARVO.ANS"}}, {},
       "zarvo: DOOR32.SYS line 2: descriptor 6 is neither a terminal nor a socket (line 1 "
       "says serial)\n"},
      {"nothing open", {{1, "2"}, {2, "9"}}, {}, {},
       "zarvo: DOOR32.SYS line 2: descriptor 9 is not open\n"},
      {"serial with no descriptor", {{1, "1"}, {2, "-1"}}, {}, {},
       "zarvo: DOOR32.SYS line 2: -1 names no line (line 1 says serial), and ZARVO_COM1 is "
       "not set\n"},
      {"DOOR_SOCKET_FD on a pipe", {{1, "0"}, {2, "0"}}, {{5, Passed::kPipe, ""}},
       {{"DOOR_SOCKET_FD", "5"}}, "zarvo: DOOR_SOCKET_FD=5: descriptor 5 is not a socket\n"},
      {"DOOR_SOCKET_FD on the wake-up pipe", {{1, "2"}, {2, "0"}}, {}, {{"DOOR_SOCKET_FD", "3"}},
       "zarvo: DOOR_SOCKET_FD=3: descriptor 3 is the door's own\n"},
      {"DOOR_SOCKET_FD not a number", {{1, "2"}, {2, "0"}}, {}, {{"DOOR_SOCKET_FD", "three"}},
       "zarvo: DOOR_SOCKET_FD=three: not a descriptor number\n"},
  };
  // Each case must end before the script is played. The script would show "Hello" on the screen,
  // which makes its absence the sign that nothing was.
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("ZARVO.QUE", " Hello\r\n;\r\n");
    dir.Write("DOOR32.SYS", CrLf(Door32(c.lines)));
    StandInHost::Options o;
    o.passed = c.passed;
    o.env = c.env;
    o.env["ZARVO_DROPFILE"] = dir.path() + "/DOOR32.SYS";
    StandInHost host(dir, o);
    EXPECT_EQ(host.Finish(), 1) << c.what;
    EXPECT_EQ(host.Bytes("stderr"), c.report) << c.what;
    // Nothing was played: no screen, no answer file.
    EXPECT_EQ(host.Bytes("stdio").find("Hello"), std::string::npos) << c.what;
    // The register is not there either, so the refusal comes before the door creates it. ZARVO.ANS
    // would not do for this check, as one case has the host pass a descriptor on that file.
    EXPECT_FALSE(dir.Exists("zarvo.dat")) << c.what;
  }
}

/// `seconds` from now as RFC 3339, with the offset `offsetMinutes` applied.
std::string Rfc3339In(int seconds, int offsetMinutes) {
  // The offset is added to the time and gmtime_r then writes it as if it were UTC, which gives the
  // clock reading in that zone. At 12:00 UTC, 3600 seconds and an offset of -300 give 08:00:00,
  // and with "-05:00" behind it that is 13:00 UTC, one hour away.
  const time_t at = time(nullptr) + seconds + offsetMinutes * 60;
  tm parts;
  gmtime_r(&at, &parts);
  char text[64];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  std::string out = text;
  if (offsetMinutes == 0) return out + "Z";
  char zone[16];
  // The sign is written on its own, so hours and minutes are taken from the positive value: -300
  // gives 5 and 0, printed as "-05:00". Dividing the negative number would put a second sign into
  // the text.
  const int m = std::abs(offsetMinutes);
  snprintf(zone, sizeof zone, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', m / 60, m % 60);
  return out + zone;
}

TEST(HostConventionsE2E, BbsDevInEachModeAndCharsetPlaysAsTheSameSfDoorsRun) {
  const std::string fd = std::to_string(kLine);
  const StandInHost::Pass socket{kLine, Passed::kSocket, ""};
  struct Case {
    const char* what;
    HostRun host;
    std::string baud;
    std::map<std::string, std::string> sfEnv;
    std::string minutes;  // an empty logoff time is a long day; an hour away, an hour
  };
  std::vector<Case> cases;
  // Each pass adds the same four cases, so the first half of the list is IBM437 and the second
  // half UTF-8. The loop that plays them relies on this order for its labels.
  for (const bool utf8 : {false, true}) {
    const std::string charset = utf8 ? "UTF-8" : "IBM437";
    std::map<std::string, std::string> page;
    if (utf8) page["ZARVO_REMOTE_CHARSET"] = "utf8";
    auto with = [&](std::map<std::string, std::string> env) {
      env.insert(page.begin(), page.end());
      return env;
    };
    // An hour away, with the host's offset, is the same run as 60 minutes.
    const std::string hour = Rfc3339In(3600, utf8 ? 60 : -300);
    // Through BBSDEV_DRP the file may have any name, here drop.txt. The case on pipes leaves that
    // setting out and reaches BBSDEV.DRP through ZARVO_DROPFILE. The 1440 minutes that stand for
    // an empty logoff time are 24 times 60.
    cases.push_back({"local", Started(Stdio::kPty, "stdio", false, {}, {{"BBSDEV_DRP", ""}}, "drop.txt",
                                  CrLf(BbsDev({{2, "local"}, {12, charset}}))),
                     "0", {}, "1440"});
    cases.push_back({"stdio", Started(Stdio::kPty, "stdio", true, {}, {{"BBSDEV_DRP", ""}}, "drop.txt",
                                  CrLf(BbsDev({{2, "stdio"}, {11, hour}, {12, charset}}))),
                     "2400", with({{"ZARVO_COM1", "stdio"}}), "60"});
    cases.push_back({"stdio on pipes", Started(Stdio::kPipes, "stdio", true, {}, {}, "BBSDEV.DRP",
                                           CrLf(BbsDev({{2, "stdio"}, {12, charset}}))),
                     "2400", with({{"ZARVO_COM1", "stdio"}}), "1440"});
    cases.push_back({"socket", Started(Stdio::kPty, fd, false, {socket}, {{"BBSDEV_DRP", ""}}, "drop.txt",
                                   CrLf(BbsDev({{2, "socket"}, {3, fd}, {11, hour}, {12, charset}}))),
                     "2400", with({{"ZARVO_COM1", "fd:" + fd}}), "60"});
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // With eight cases, numbers 0 to 3 are labelled IBM437 and 4 to 7 UTF-8. A case added outside
    // the loop above would shift this split.
    const std::string what = std::string(c.what) + (i >= cases.size() / 2 ? ", UTF-8" : ", IBM437");
    const Played host = Play(c.host);
    const Played sf = Play(SfDoors(c.host, c.baud, "TRUE", c.sfEnv, c.minutes));
    ExpectSameRun(host, sf, what);
  }
}

TEST(HostConventionsE2E, BbsDevLogoffTimeGivesTheDeadline) {
  // A T line shows the deadline; with the clock sped up sixty times the
  // minute check warns and ends the run as it does for SFDOORS.DAT.
  const struct {
    const char* what;
    std::string logoff;
    std::string minutes;  // of the equivalent SFDOORS.DAT
    std::string script;
  } cases[] = {
      {"no limit", "", "1440", "T\r\n;\r\n"},
      {"90 seconds away", Rfc3339In(90, 0), "1.5", ";\r\n"},
      {"90 seconds away, east of Greenwich", Rfc3339In(90, 120), "1.5", ";\r\n"},
  };
  for (const auto& c : cases) {
    // Changed in place before it is played, so that SfDoors below copies the same script, steps
    // and wrapper into the run it is compared with.
    HostRun host = Started(Stdio::kPty, "stdio", true, {}, {}, "BBSDEV.DRP",
                       CrLf(BbsDev({{2, "stdio"}, {11, c.logoff}})));
    host.script = c.script;
    // The long day ends at the caller's Enter; the short one by the clock.
    host.steps = {};
    if (c.logoff.empty()) host.steps = {{"continue ", "\r"}};
    // Only the short days need the sped-up clock: at sixty times, a start
    // slowed past a second by a loaded machine would take a minute off the
    // long day's 1440.
    if (!c.logoff.empty()) host.wrapper = {"faketime", "-f", "+0 x60"};
    const Played bbs = Play(host);
    const Played sf = Play(SfDoors(host, "2400", "TRUE", {{"ZARVO_COM1", "stdio"}}, c.minutes));
    EXPECT_EQ(bbs.status, 0) << c.what << bbs.errors;
    // The bytes are compared directly here. ExpectSameRun would look for the replies to the
    // default questions, and these scripts ask none.
    EXPECT_EQ(bbs.caller, sf.caller) << c.what;
    EXPECT_EQ(bbs.local, sf.local) << c.what;
    if (c.logoff.empty()) {
      EXPECT_NE(bbs.caller.find("Time left for ZARVO execution: 1440  minutes\r\n"),
                std::string::npos) << c.what;
    } else {
      EXPECT_NE(bbs.caller.find("Warning... You have LESS than 1 minute logon time\r\n"),
                std::string::npos) << c.what;
      EXPECT_NE(bbs.caller.find("You have used up all your logon time\r\n"), std::string::npos)
          << c.what;
    }
  }
}

TEST(HostConventionsE2E, BadBbsDevFilesGetAReportNamingTheLine) {
  const struct {
    const char* what;
    Lines lines;
    std::string report;
  } cases[] = {
      {"18 lines", BbsDev({}, 18), "zarvo: BBSDEV.DRP has only 18 lines; 19 are needed\n"},
      {"version 2.0", BbsDev({{1, "2.0"}}),
       "zarvo: BBSDEV.DRP line 1: not a version this door reads (1.x): 2.0\n"},
      {"a bad time", BbsDev({{11, "2026-12-24 25:00"}}),
       "zarvo: BBSDEV.DRP line 11: not a logoff time (RFC 3339, 2026-12-24T18:30:00+01:00): "
       "2026-12-24 25:00\n"},
      {"an unknown character set", BbsDev({{12, "KOI8-R"}}),
       "zarvo: BBSDEV.DRP line 12: not a character set this door speaks (UTF-8 or IBM437): "
       "KOI8-R\n"},
      {"a socket that is not open", BbsDev({{2, "socket"}, {3, "9"}}),
       "zarvo: BBSDEV.DRP line 3: descriptor 9 is not open (line 2 says socket)\n"},
      {"a communications type the door has no use for", BbsDev({{2, "fossil"}}),
       "zarvo: BBSDEV.DRP line 2: not a communications type this door uses (local, stdio, "
       "socket, serial): fossil\n"},
      {"no node", BbsDev({{18, ""}}),
       "zarvo: BBSDEV.DRP line 18: empty, not a node number (1 to 65535)\n"},
      {"not UTF-8", BbsDev({{4, "J\xe9r\xf4me"}}), "zarvo: BBSDEV.DRP line 4: not UTF-8 text\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("ZARVO.QUE", " Hello\r\n;\r\n");
    // The file is called "drop", yet the reports speak of BBSDEV.DRP: they name the format, not
    // the file the setting points to.
    dir.Write("drop", CrLf(c.lines));
    StandInHost::Options o;
    o.env["BBSDEV_DRP"] = dir.path() + "/drop";
    // The caller would be on standard input and output: the report goes to
    // the local screen's file, never to the caller.
    o.env["ZARVO_CONSOLE"] = dir.path() + "/" + kSpectator;
    StandInHost host(dir, o);
    EXPECT_EQ(host.Finish(), 1) << c.what;
    // The two are joined, so a case passes whichever of them the report went to. What the caller
    // saw is checked on its own below.
    const std::string shown = host.Bytes("stderr") + dir.Read(kSpectator);
    std::string report = c.report;
    // The expected text loses its final "\n" before the search, because a line in the local
    // screen's file ends in "\r\n" and would not match with it.
    EXPECT_NE(shown.find(report.substr(0, report.size() - 1)), std::string::npos)
        << c.what << ": " << shown;
    EXPECT_EQ(host.Bytes("stdio").find("Hello"), std::string::npos) << c.what;
  }
}

TEST(HostConventionsE2E, AnswerFilePerNodeFromEveryFormat) {
  const std::string answers = "answers/ZARVO.%N.ANS";
  const struct {
    const char* what;
    std::string dropName;
    std::string dropBytes;
    std::map<std::string, std::string> env;
    std::string file;  // the answer file it must write
  } cases[] = {
      {"DOOR32.SYS line 11", "DOOR32.SYS", CrLf(Door32({{1, "0"}, {11, "3"}})), {},
       "answers/ZARVO.3.ANS"},
      {"DOOR.SYS line 4", "DOOR.SYS", CrLf(DoorSys({{1, "COM0:"}, {4, "4"}})), {},
       "answers/ZARVO.4.ANS"},
      {"BBSDEV.DRP line 18", "BBSDEV.DRP", CrLf(BbsDev({{2, "local"}, {18, "18"}})), {},
       "answers/ZARVO.18.ANS"},
      {"ZARVO_NODE with SFDOORS.DAT", "SFDOORS.DAT", DropFile("Jane Doe", "0", "1", "45", "TRUE"),
       {{"ZARVO_NODE", "7"}}, "answers/ZARVO.7.ANS"},
      {"the drop file's node before ZARVO_NODE", "DOOR32.SYS",
       CrLf(Door32({{1, "0"}, {11, "2"}})), {{"ZARVO_NODE", "9"}}, "answers/ZARVO.2.ANS"},
  };
  for (const auto& c : cases) {
    // A shared answers directory, relative to the node's.
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() + "/answers");
    dir.Write("ZARVO.QUE", " Your name?\r\n!\r\n;\r\n");
    dir.Write(c.dropName, c.dropBytes);
    StandInHost::Options o;
    o.env = c.env;
    o.env["ZARVO_ANSWERS"] = answers;
    if (c.dropName != "SFDOORS.DAT") o.env["ZARVO_DROPFILE"] = dir.path() + "/" + c.dropName;
    StandInHost host(dir, o);
    EXPECT_TRUE(host.Wait("stdio", "Your name?\r\n")) << c.what << host.Bytes("stderr");
    host.Send("stdio", "Bob\r");
    EXPECT_TRUE(host.Wait("stdio", "continue ")) << c.what;
    host.Send("stdio", "\r");
    EXPECT_EQ(host.Finish(), 0) << c.what << host.Bytes("stderr");
    EXPECT_NE(dir.Read(c.file).find("1.     Bob\r\n"), std::string::npos) << c.what;
    // The answers must go to the named file instead of the usual one, not to both.
    EXPECT_FALSE(dir.Exists("ZARVO.ANS")) << c.what;
    // The screens name the file as they always do.
    EXPECT_NE(host.Bytes("stdio").find("zarvo.ans has been opened successfully\r\n"),
              std::string::npos) << c.what;
  }
}

TEST(HostConventionsE2E, AReportNeverGoesToTheCallerOnStandardOutput) {
  // Once the drop file puts the caller on standard input and output, a
  // failure after it is reported on the local screen's file, not on
  // standard error, which would be the caller's screen.
  const struct {
    const char* what;
    std::string name, bytes;
  } cases[] = {
      {"DOOR32.SYS 2/-1", "DOOR32.SYS", Door32File({{2, "-1"}})},
      {"BBSDEV.DRP stdio", "BBSDEV.DRP", CrLf(BbsDev({{2, "stdio"}}))},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("ZARVO.QUE", " Hello\r\n;\r\n");
    dir.Write(c.name, c.bytes);
    StandInHost::Options o;
    // ZARVO_NODE=two is the failure wanted here: the drop file itself is good, so by the time the
    // node number is refused the door knows that the caller has standard output.
    o.env = {{"ZARVO_DROPFILE", dir.path() + "/" + c.name},
             {"ZARVO_CONSOLE", dir.path() + "/" + kSpectator},
             {"ZARVO_NODE", "two"}};
    StandInHost host(dir, o);
    EXPECT_EQ(host.Finish(), 1) << c.what;
    EXPECT_EQ(host.Bytes("stderr"), "") << c.what;
    EXPECT_EQ(host.Bytes("stdio"), "") << c.what;
    // Equality shows that the report is all the local screen got. Its line ends in "\r\n" here,
    // while the same report on standard error ends in "\n".
    EXPECT_EQ(dir.Read(kSpectator), "zarvo: ZARVO_NODE=two: not a node number (1 to 65535)\r\n")
        << c.what;
  }
}

TEST(HostConventionsE2E, WarningsGoToStandardErrorOrTheLocalScreenWithoutASystemLog) {
  // With a system log they go there; this is the machine without one.
  if (access("/dev/log", F_OK) == 0) GTEST_SKIP() << "this machine has a system log";
  const std::string unknown = "ZARVO_DROPFIEL is not a setting of the door (did you mean ZARVO_DROPFILE?)";
  const struct {
    const char* what;
    std::string name, bytes;
    std::map<std::string, std::string> env;
    // The warnings do not end the door, so each case also carries an error that does. That gives a
    // status of 1 throughout and shows the warning standing before the final report.
    std::string errors, spectator;  // what each shows
  } cases[] = {
      {"a mistyped name, then the door's report", "", "", {{"ZARVO_DROPFIEL", "x"}},
       "zarvo: " + unknown + "\nzarvo: cannot open SFDOORS.DAT: No such file or directory\n", ""},
      {"minutes not a number", "SFDOORS.DAT", DropFile("Jane Doe", "2400", "1", "forty-five", "TRUE"),
       {{"ZARVO_COM1", "/nonexistent/com1"}},
       "zarvo: SFDOORS.DAT line 7: not a number of minutes: forty-five (taken as 0 minutes)\n"
       "zarvo: cannot open COM1 (/nonexistent/com1): No such file or directory\n", ""},
      {"the caller on standard output: the local screen's file", "DOOR32.SYS",
       Door32File({{2, "-1"}}), {{"ZARVO_DROPFIEL", "x"}, {"ZARVO_CONSOLE", "@"}, {"ZARVO_NODE", "two"}},
       "", "zarvo: " + unknown + "\r\nzarvo: ZARVO_NODE=two: not a node number (1 to 65535)\r\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("ZARVO.QUE", " Hello\r\n;\r\n");
    StandInHost::Options o;
    o.env = c.env;
    if (!c.name.empty()) dir.Write(c.name, c.bytes);
    if (c.name == "DOOR32.SYS") o.env["ZARVO_DROPFILE"] = dir.path() + "/" + c.name;
    // The "@" in the table only marks that the setting is wanted, since the path is not known
    // until the scratch directory exists.
    if (o.env.count("ZARVO_CONSOLE")) o.env["ZARVO_CONSOLE"] = dir.path() + "/" + kSpectator;
    StandInHost host(dir, o);
    EXPECT_EQ(host.Finish(), 1) << c.what;
    EXPECT_EQ(host.Bytes("stderr"), c.errors) << c.what;
    // Read gives a text of its own for a missing file, so a case that expects no spectator output
    // asks first whether the file is there.
    EXPECT_EQ(dir.Exists(kSpectator) ? dir.Read(kSpectator) : "", c.spectator) << c.what;
    if (!c.spectator.empty()) {
      // Checked where the caller has standard output: there neither the warning nor the report may
      // appear.
      EXPECT_EQ(host.Bytes("stdio"), "") << c.what;
    }
  }
}

TEST(HostConventionsE2E, AnswerFileSettingThatCannotBeUsedIsReported) {
  const struct {
    std::string setting;
    std::map<std::string, std::string> env;
    // The beginning of the report, without a line end; the check below accepts more text after it.
    // The last case has no %N in its setting, and the bad node number is reported all the same.
    std::string report;
  } cases[] = {
      {"ZARVO.%N.ANS", {}, "zarvo: ZARVO_ANSWERS=ZARVO.%N.ANS: %N, but no node number is known"},
      {"ZARVO.%D.ANS", {{"ZARVO_NODE", "2"}},
       "zarvo: ZARVO_ANSWERS=ZARVO.%D.ANS: % stands only in %N (the node number) or %% (a %)"},
      {"ZARVO.ANS", {{"ZARVO_NODE", "two"}}, "zarvo: ZARVO_NODE=two: not a node number (1 to 65535)"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("ZARVO.QUE", " Hello\r\n;\r\n");
    dir.Write("SFDOORS.DAT", DropFile("Jane Doe", "0", "1", "45", "TRUE"));
    StandInHost::Options o;
    o.env = c.env;
    o.env["ZARVO_ANSWERS"] = c.setting;
    StandInHost host(dir, o);
    EXPECT_EQ(host.Finish(), 1) << c.setting;
    EXPECT_EQ(host.Bytes("stderr").rfind(c.report, 0), 0u) << c.setting << host.Bytes("stderr");
    EXPECT_EQ(host.Bytes("stdio").find("Hello"), std::string::npos) << c.setting;
  }
}

}  // namespace
}  // namespace zarvo::test
