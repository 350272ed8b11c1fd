// Faults at every point of a whole questionnaire: the caller's line lost at
// each read, each write to the answer file or the register failing, files
// that cannot be opened; then the real door with missing, unreadable and
// misplaced files and the host's signals at random moments.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <random>
#include <regex>

#include "door_fixture.h"
#include "pty_harness.h"

namespace zarvo::test {
namespace {

const std::string kHeader = CallerHeader("CALLER ONE", "05-17-2026", "10:00:00");
const std::string kInputFailure =
    "An error has occurred while waiting for input\r\n"
    "Probably cause is carrier has been lost\r\n"
    "Returning to Spitfire...\r\n";

// Every reading line type: a rejected then accepted answer, a note, an empty
// optional answer, a pause with a stray key, an essay, a refused empty Enter.
const std::vector<std::string> kScript = {
    "C", " Do you own a modem? (Y N)", "!Y N", "@end of modem question", ":", ";", "E", "!",
};

/// The caller's keys, a piece at a time, with what the answer file holds
/// while the door reads any key of that piece: the lines finished before it
/// and, inside an entry whose first line is not written yet, its number.
struct Piece {
  std::string keys;
  std::string fileWhileReading;
};
const std::vector<Piece> kPieces = {
    {"maybe\r", kHeader + "1. "},
    {"y\r", kHeader + "1.     maybe\r\n"},
    {"\r", kHeader + "1.     maybe\r\n    y\r\nend of modem question \r\n2. "},
    {"zz\r", kHeader + "1.     maybe\r\n    y\r\nend of modem question \r\n2.     \r\n"},
    {"two words\r",
     kHeader + "1.     maybe\r\n    y\r\nend of modem question \r\n2.     \r\n3. "},
    {"\r", kHeader + "1.     maybe\r\n    y\r\nend of modem question \r\n2.     \r\n"
                     "3.     two words\r\n"},
    {"\r\bok\r", kHeader + "1.     maybe\r\n    y\r\nend of modem question \r\n2.     \r\n"
                           "3.     two words\r\n    \r\n4. "},
};
const std::string kFullAnswers = kHeader +
                                 "1.     maybe\r\n    y\r\nend of modem question \r\n"
                                 "2.     \r\n3.     two words\r\n    \r\n4.     ok\r\n";
const std::string kRecord = "05-17-202610:00:00CALLER ONE\r\n";

std::string AllKeys() {
  std::string keys;
  for (const auto& p : kPieces) keys += p.keys;
  return keys;
}

DoorFixture Questionnaire(const std::string& baud = "2400") {
  DoorFixture f(baud);
  f.Script(kScript);
  return f;
}

TEST(FaultInjection, TheWholeQuestionnaireRunsWithoutFaults) {
  DoorFixture f = Questionnaire();
  f.sim.Type(AllKeys());
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.sim.files["ZARVO.ANS"], kFullAnswers);
  EXPECT_EQ(f.sim.files["zarvo.dat"], kRecord);
}

TEST(FaultInjection, LineLostAtEveryReadKeepsExactlyTheFinishedLines) {
  const struct {
    const char* baud;
    int status;
  } modes[] = {{"2400", kExitLineLost}, {"0", kExitFailure}};
  for (const auto& mode : modes) {
    size_t k = 1;  // the read at which the line is lost
    for (const auto& piece : kPieces) {
      for (size_t i = 0; i < piece.keys.size(); ++i, ++k) {
        SCOPED_TRACE("baud " + std::string(mode.baud) + ", read " + std::to_string(k));
        DoorFixture f = Questionnaire(mode.baud);
        f.sim.Type(AllKeys().substr(0, k - 1)).HangUp();
        EXPECT_EQ(f.Run(), mode.status);
        EXPECT_EQ(f.sim.files["ZARVO.ANS"], piece.fileWhileReading);
        EXPECT_EQ(f.sim.files["zarvo.dat"], "");
        EXPECT_EQ(f.sim.Remote().find("Please Wait"), std::string::npos);
        if (mode.status == kExitLineLost) {
          EXPECT_TRUE(f.sim.Local().ends_with(kInputFailure));
          EXPECT_EQ(f.sim.report, "");
        } else {
          EXPECT_EQ(f.sim.Local().find("Please Wait"), std::string::npos);
          EXPECT_EQ(f.sim.report, "cannot read the local keyboard: Input/output error");
        }
      }
    }
  }
}

/// The writes a fault-free run makes to one file, in order.
std::vector<std::string> WritesTo(const std::string& name) {
  DoorFixture f = Questionnaire();
  f.sim.Type(AllKeys());
  f.Run();
  std::vector<std::string> writes;
  for (const auto& w : f.sim.transcript)
    if (w.channel == name) writes.push_back(w.bytes);
  return writes;
}

TEST(FaultInjection, EveryFailedWriteIsReportedAndKeepsTheEarlierLines) {
  const struct {
    std::string file;
    int status;
    std::string localMessage;  // on the screen through the door
    std::string report;        // the platform's failure report
  } files[] = {
      {"ZARVO.ANS", kExitFileFailure, "ZARVO.ANS cannot be written: No space left on device\r\n", ""},
      {"zarvo.dat", kExitFailure, "", "cannot write zarvo.dat: No space left on device"},
  };
  for (const auto& c : files) {
    const std::vector<std::string> writes = WritesTo(c.file);
    ASSERT_FALSE(writes.empty()) << c.file;
    for (size_t k = 1; k <= writes.size(); ++k) {
      SCOPED_TRACE(c.file + " write " + std::to_string(k));
      DoorFixture f = Questionnaire();
      f.sim.Type(AllKeys());
      f.sim.failAppend[c.file] = static_cast<int>(k);
      EXPECT_EQ(f.Run(), c.status);
      std::string earlier;
      for (size_t i = 0; i + 1 < k; ++i) earlier += writes[i];
      EXPECT_EQ(f.sim.files[c.file], earlier);
      EXPECT_EQ(f.sim.report, c.report);
      if (!c.localMessage.empty()) {
        EXPECT_TRUE(f.sim.Local().ends_with(c.localMessage + kReturn));
      }
      EXPECT_EQ(f.sim.files["zarvo.dat"], "");
      // Nothing is written to the answer file after the failed write.
      if (c.file == "zarvo.dat") {
        EXPECT_EQ(f.sim.files["ZARVO.ANS"], kFullAnswers);
      }
    }
  }
}

TEST(FaultInjection, FilesThatCannotBeOpenedEndTheDoorAsTheirRulesSay) {
  const std::string opened = "Zarvo.que has been opened successfully\r\n";
  const struct {
    std::string file;
    std::string reason;
    int status;
    std::string localEnd;  // the last lines on the local screen
    std::string report;
  } cases[] = {
      {"ZARVO.QUE", "No such file or directory", kExitFileFailure,
       "ZARVO.QUE cannot be opened: No such file or directory\r\n" + kReturn, ""},
      {"ZARVO.QUE", "Permission denied", kExitFileFailure,
       "ZARVO.QUE cannot be opened: Permission denied\r\n" + kReturn, ""},
      {"ZARVO.QUE", "Is a directory", kExitFileFailure,
       "ZARVO.QUE cannot be opened: Is a directory\r\n" + kReturn, ""},
      {"ZARVO.ANS", "Permission denied", kExitFileFailure,
       opened + "ZARVO.ANS cannot be written: Permission denied\r\n" + kReturn, ""},
      {"ZARVO.ANS", "Is a directory", kExitFileFailure,
       opened + "ZARVO.ANS cannot be written: Is a directory\r\n" + kReturn, ""},
      {"zarvo.dat", "Permission denied", kExitFailure, "",
       "cannot open zarvo.dat: Permission denied"},
      {"zarvo.dat", "Is a directory", kExitFailure, "", "cannot open zarvo.dat: Is a directory"},
  };
  for (const auto& c : cases) {
    for (const char* tail : {"", "/O /D"}) {
      SCOPED_TRACE(c.file + ": " + c.reason + ", switches '" + tail + "'");
      DoorFixture f = Questionnaire();
      f.sim.Type(AllKeys());
      if (c.reason == "No such file or directory") f.sim.files.erase(c.file);
      else f.sim.openErrors[c.file] = c.reason;
      EXPECT_EQ(f.Run(tail), c.status);
      EXPECT_EQ(f.sim.report, c.report);
      if (!c.localEnd.empty()) {
        EXPECT_TRUE(f.sim.Local().ends_with(c.localEnd)) << f.sim.Local();
      } else {
        EXPECT_EQ(f.sim.Local().find("Please Wait"), std::string::npos);
      }
      EXPECT_EQ(f.sim.files["ZARVO.ANS"], "");
      EXPECT_EQ(f.sim.files["zarvo.dat"], "");
      // A register that cannot be opened stops the door before the banner.
      if (c.file == "zarvo.dat") {
        EXPECT_EQ(f.sim.Remote(), "");
      }
    }
  }
}


// The real door. Files are set up in a scratch node; the door runs in local
// mode, so no caller's line is needed for the file faults.

struct FileCase {
  std::string name;
  std::function<void(const ScratchDir&)> setUp;
  int status;
  std::string localEnd;
  std::function<void(const ScratchDir&)> check;
};

const std::string kE2eReturn = " \r\nPlease Wait - Zarvo is returning to the Bulletin Board\r\n";

void MakeDirectory(const ScratchDir& d, const std::string& name) {
  ASSERT_EQ(mkdir((d.path() + "/" + name).c_str(), 0755), 0);
}

void RunFileCases(const std::vector<FileCase>& cases, const std::vector<std::string>& wrapper) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    chmod(dir.path().c_str(), 0777);  // reachable for an unprivileged door too
    dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "0", "1", "45", "FALSE"));
    dir.Write("ZARVO.QUE", "xHello\r\n");
    c.setUp(dir);
    DoorProcess::Options o;
    o.wrapper = wrapper;
    DoorProcess door(dir, o);
    EXPECT_EQ(door.Wait(), c.status);
    EXPECT_TRUE(door.local().ends_with(c.localEnd)) << door.local();
    if (c.check) c.check(dir);
  }
}

TEST(FaultInjectionE2E, MissingFilesAndDirectoriesInTheirPlace) {
  const std::string header = " \r\n" + std::string(80, '-') + "\r\nCALLER ONE ";
  const std::vector<FileCase> cases = {
      {"script missing", [](const ScratchDir& d) { unlink((d.path() + "/ZARVO.QUE").c_str()); },
       kExitFileFailure, "ZARVO.QUE cannot be opened: No such file or directory\r\n" + kE2eReturn,
       [](const ScratchDir& d) {
         EXPECT_FALSE(d.Exists("ZARVO.ANS"));
         EXPECT_EQ(d.Read("zarvo.dat"), "");
       }},
      {"script is a directory",
       [](const ScratchDir& d) {
         unlink((d.path() + "/ZARVO.QUE").c_str());
         MakeDirectory(d, "ZARVO.QUE");
       },
       kExitFileFailure, "ZARVO.QUE cannot be opened: Is a directory\r\n" + kE2eReturn,
       [](const ScratchDir& d) { EXPECT_EQ(d.Read("zarvo.dat"), ""); }},
      {"answer file missing is created", [](const ScratchDir&) {}, 0, "Hello\r\n" + kE2eReturn,
       [header](const ScratchDir& d) {
         EXPECT_TRUE(d.Read("ZARVO.ANS").starts_with(header));
         EXPECT_TRUE(d.Read("zarvo.dat").ends_with("CALLER ONE\r\n"));
       }},
      {"answer file is a directory", [](const ScratchDir& d) { MakeDirectory(d, "ZARVO.ANS"); },
       kExitFileFailure, "ZARVO.ANS cannot be written: Is a directory\r\n" + kE2eReturn,
       [](const ScratchDir& d) { EXPECT_EQ(d.Read("zarvo.dat"), ""); }},
      {"register is a directory", [](const ScratchDir& d) { MakeDirectory(d, "zarvo.dat"); },
       kExitFailure, "zarvo: cannot open zarvo.dat: Is a directory\r\n",
       [](const ScratchDir& d) {
         EXPECT_FALSE(d.Exists("ZARVO.ANS"));
       }},
  };
  RunFileCases(cases, {});
}

TEST(FaultInjectionE2E, FilesWithoutRights) {
  // Permissions do not bind root: then the door runs as nobody.
  std::vector<std::string> wrapper;
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root, and no setpriv to drop rights";
    wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  auto noRights = [](const char* name, mode_t mode) {
    return [name, mode](const ScratchDir& d) {
      if (!d.Exists(name)) d.Write(name, "");
      chmod((d.path() + "/" + name).c_str(), mode);
      chmod((d.path() + "/SFDOORS.DAT").c_str(), 0644);
    };
  };
  const std::vector<FileCase> cases = {
      {"script unreadable", noRights("ZARVO.QUE", 0), kExitFileFailure,
       "ZARVO.QUE cannot be opened: Permission denied\r\n" + kE2eReturn, nullptr},
      {"answer file read-only", noRights("ZARVO.ANS", 0444), kExitFileFailure,
       "ZARVO.ANS cannot be written: Permission denied\r\n" + kE2eReturn,
       [](const ScratchDir& d) {
         EXPECT_EQ(d.Read("ZARVO.ANS"), "");
         EXPECT_EQ(d.Read("zarvo.dat"), "");
       }},
      {"register read-only", noRights("zarvo.dat", 0444), kExitFailure,
       "zarvo: cannot open zarvo.dat: Permission denied\r\n",
       [](const ScratchDir& d) { EXPECT_FALSE(d.Exists("ZARVO.ANS")); }},
  };
  RunFileCases(cases, wrapper);
}

/// The settings of a fresh pseudo-terminal: what the door's terminal had
/// before it started.
termios FreshSettings() {
  int master, slave;
  termios t{};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(slave, &t);
    close(master);
    close(slave);
  }
  return t;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

/// Whether the door's process has ended, without collecting it.
bool Ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

/// The answer file is a header and what a whole run writes after it, cut
/// after a finished line or after a number prefix held when the door ended.
void ExpectIntactPrefix(const std::string& answers, const std::string& wholeBody) {
  const std::regex header(" \r\n-{80}\r\nCALLER ONE [0-9-]{10} [0-9:]{8}\r\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(answers, m, header, std::regex_constants::match_continuous))
      << answers;
  const std::string body = answers.substr(m.length());
  ASSERT_TRUE(wholeBody.starts_with(body)) << body;
  const size_t lineEnd = body.rfind("\r\n");
  const std::string rest = lineEnd == std::string::npos ? body : body.substr(lineEnd + 2);
  EXPECT_TRUE(rest.empty() || std::regex_match(rest, std::regex("[0-9]+\\. "))) << rest;
}

TEST(FaultInjectionE2E, HostSignalsAtRandomMomentsRestoreTheTerminalAndKeepTheFiles) {
  const termios fresh = FreshSettings();
  // A fault-free run of the real door writes the whole answer file.
  auto node = [](ScratchDir& dir) {
    dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "1", "45", "FALSE"));
    dir.Write("ZARVO.QUE", CrLf(kScript));
  };
  {
    ScratchDir dir;
    node(dir);
    DoorProcess::Options o;
    o.remotePty = true;
    DoorProcess door(dir, o);
    door.SendRemote(AllKeys());
    ASSERT_EQ(door.Wait(), 0);
    const std::string whole = dir.Read("ZARVO.ANS");
    ExpectIntactPrefix(whole, kFullAnswers.substr(kHeader.size()));
    EXPECT_TRUE(whole.ends_with(kFullAnswers.substr(kHeader.size())));
  }
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    for (int run = 0; run < 6; ++run) {
      // The moment: after a random number of the caller's pieces and a
      // random pause of up to 20 ms.
      const size_t pieces = random() % (kPieces.size() + 1);
      const int pauseUs = static_cast<int>(random() % 20000);
      SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(pieces) +
                   " pieces and " + std::to_string(pauseUs) + " us");
      ScratchDir dir;
      node(dir);
      DoorProcess::Options o;
      o.remotePty = true;
      DoorProcess door(dir, o);
      // Before the sysop's key is armed a Ctrl-C does nothing: SIGINT comes
      // once the door has greeted the caller.
      if (signal == SIGINT) {
        ASSERT_TRUE(door.WaitLocal("is answering a Zarvo Questionaire"));
      }
      for (size_t i = 0; i < pieces && !Ended(door.pid()); ++i) {
        door.SendRemote(kPieces[i].keys);
        door.WaitLocal("\x01", 0.005);  // lets the door take the keys
      }
      usleep(pauseUs);
      door.Kill(signal);
      const int status = door.Wait();
      const std::string answers = dir.Read("ZARVO.ANS");
      const std::string record = dir.Read("zarvo.dat");
      termios after;
      ASSERT_EQ(tcgetattr(door.localMaster(), &after), 0);
      EXPECT_TRUE(SameSettings(after, fresh));
      if (!record.empty() && record != "<missing>") {
        // The run was complete before the signal came.
        EXPECT_EQ(status, 0);
        ExpectIntactPrefix(answers, kFullAnswers.substr(kHeader.size()));
        EXPECT_TRUE(answers.ends_with(kFullAnswers.substr(kHeader.size())));
        EXPECT_TRUE(std::regex_match(record, std::regex("[0-9-]{10}[0-9:]{8}CALLER ONE\r\n")));
        continue;
      }
      EXPECT_EQ(status, signal == SIGINT ? 0 : 128 + signal);
      if (answers != "<missing>") ExpectIntactPrefix(answers, kFullAnswers.substr(kHeader.size()));
      if (signal == SIGINT) {
        EXPECT_NE(door.local().find("Processing has been aborted by SYSOP\r\n"), std::string::npos);
      } else {
        EXPECT_EQ(door.local().find("Please Wait"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace zarvo::test
