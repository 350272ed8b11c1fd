// SPDX-License-Identifier: MIT
// The real door with missing, unreadable and misplaced files, and the
// host's signals at random moments.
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
#include "e2e_support.h"
#include "whole_questionnaire.h"

namespace zarvo::test {
namespace {

struct FileCase {
  std::string name;
  std::function<void(const ScratchDir&)> setUp;
  int status;
  std::string localEnd;
  std::function<void(const ScratchDir&)> check;
};

const std::string& kE2eReturn = kReturnMessage;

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

/// The answer file is a header and what a whole run writes after it, cut
/// after a finished line, maybe then the number prefix held when the door
/// ended, on a line of its own.
void ExpectIntactPrefix(const std::string& answers, const std::string& wholeBody) {
  const std::regex header(" \r\n-{80}\r\nCALLER ONE [0-9-]{10} [0-9:]{8}\r\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(answers, m, header, std::regex_constants::match_continuous))
      << answers;
  std::string body = answers.substr(m.length());
  std::smatch held;
  std::string number;
  if (std::regex_search(body, held, std::regex("(^|\r\n)([0-9]+\\. )\r\n$"))) {
    number = held[2];
    body.erase(body.size() - number.size() - 2);
  }
  ASSERT_TRUE(wholeBody.starts_with(body)) << body;
  EXPECT_TRUE(body.empty() || body.ends_with("\r\n")) << body;
  EXPECT_TRUE(wholeBody.substr(body.size()).starts_with(number)) << number;
}

TEST(FaultInjectionE2E, HostSignalsAtRandomMomentsRestoreTheTerminalAndKeepTheFiles) {
  const termios fresh = FreshPtySettings();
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
      EXPECT_TRUE(SameTerminalSettings(after, fresh));
      if (!record.empty() && record != "<missing>") {
        // The run was complete before the signal came, or the signal came
        // while the record was being synced, and the host's order still ends
        // the door as a signal.
        EXPECT_TRUE(status == 0 || status == (signal == SIGINT ? 0 : 128 + signal)) << status;
        ExpectIntactPrefix(answers, kFullAnswers.substr(kHeader.size()));
        EXPECT_TRUE(answers.ends_with(kFullAnswers.substr(kHeader.size())));
        EXPECT_TRUE(std::regex_match(record, std::regex("[0-9-]{10}[0-9:]{8}CALLER ONE\r\n")));
        continue;
      }
      EXPECT_EQ(status, signal == SIGINT ? 0 : 128 + signal);
      // A signal between opening the file and appending the header leaves
      // it empty: created, nothing torn.
      if (answers != "<missing>" && !answers.empty())
        ExpectIntactPrefix(answers, kFullAnswers.substr(kHeader.size()));
      if (signal == SIGINT) {
        EXPECT_NE(door.local().find("Processing has been aborted by SYSOP\r\n"), std::string::npos);
      } else {
        EXPECT_EQ(door.local().find("Please Wait"), std::string::npos);
      }
    }
  }
}

TEST(ParticipationRegisterE2E, UnusableRegisterEndsWithAReportAndNonZeroStatus) {
  const struct {
    const char* what;
    bool readOnlyDirectory;  // otherwise a directory named zarvo.dat
  } cases[] = {{"directory in its place", false}, {"read-only directory", true}};
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "0", "1", "45", "FALSE"));
    dir.Write("ZARVO.QUE", ";\r\n");
    if (!c.readOnlyDirectory) mkdir((dir.path() + "/zarvo.dat").c_str(), 0755);
    chmod(dir.path().c_str(), c.readOnlyDirectory ? 0555 : 0755);
    DoorProcess::Options o;
    o.args = {"/O", "/D"};
    // The superuser writes into a read-only directory anyway.
    if (geteuid() == 0) o.wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    DoorProcess door(dir, o);
    EXPECT_NE(door.Wait(), 0) << c.what;
    // Standard error shares the terminal with the local screen.
    const std::string& screen = door.local();
    EXPECT_NE(screen.find("zarvo.dat"), std::string::npos) << c.what << ": " << screen;
    EXPECT_EQ(screen.find("Please Wait"), std::string::npos) << c.what;
    EXPECT_EQ(screen.find("THE ZARVO UTILITY DOOR"), std::string::npos) << c.what;
    chmod(dir.path().c_str(), 0755);
  }
}

}  // namespace
}  // namespace zarvo::test
