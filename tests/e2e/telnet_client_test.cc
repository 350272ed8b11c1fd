// SPDX-License-Identifier: MIT
// A caller with a real telnet client (Debian's telnet, driven through a
// pseudo-terminal as a person would type) on a socket the test listens on:
// Backspace sent as 127 corrects the answer, cursor keys leave nothing in
// it, and the client stops echoing once the door offers to.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

/// The telnet client in a terminal of its own.
class TelnetClient {
 public:
  explicit TelnetClient(int port, unsigned short columns = 80, unsigned short rows = 25) {
    struct winsize ws {};
    ws.ws_row = rows;
    ws.ws_col = columns;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      const std::string p = std::to_string(port);
      execlp("telnet", "telnet", "127.0.0.1", p.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~TelnetClient() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  /// Keys as the terminal sends them.
  void Type(const std::string& keys) {
    for (char c : keys) {
      [[maybe_unused]] ssize_t n = write(master_, &c, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  /// Waits until the client's screen shows `text`.
  bool WaitScreen(const std::string& text, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (screen_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) screen_.append(buffer, n);
      }
    }
    return true;
  }
  const std::string& screen() const { return screen_; }
  /// The client's window changes size, as a caller's does when its
  /// keyboard opens.
  void Resize(unsigned short columns, unsigned short rows) {
    struct winsize ws {};
    ws.ws_row = rows;
    ws.ws_col = columns;
    ioctl(master_, TIOCSWINSZ, &ws);
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string screen_;
};

TEST(TelnetClientE2E, BackspaceAndCursorKeysOfARealClient) {
  if (system("command -v telnet >/dev/null 2>&1") != 0) GTEST_SKIP() << "no telnet client";
  int port = 0;
  const int listener = ListenOnLoopback(&port);
  ASSERT_GE(listener, 0);
  TelnetClient client(port);
  const int line = AcceptWithin(listener, 10);
  close(listener);
  ASSERT_GE(line, 0);

  NodeDir node("2400", " Your name?\r\n!\r\n Your town?\r\n:\r\n");
  DoorProcess::Options o;
  o.remoteFd = line;
  DoorProcess door(node.dir, o);
  close(line);
  ASSERT_TRUE(client.WaitScreen("Your name?")) << client.screen();
  // A typo put right with Backspace (127), and the arrow keys on the way.
  client.Type("Bpb\x7f\x7f" "ob\x1b[D\x1b[A\r");
  ASSERT_TRUE(client.WaitScreen("Your town?")) << client.screen();
  client.Type("Ely\x1bOP\x1b[15~\r");
  EXPECT_EQ(door.Wait(), 0) << door.local();
  EXPECT_TRUE(client.WaitScreen("returning to the Bulletin Board")) << client.screen();
  EXPECT_EQ(node.Answers(), "1.     Bob\r\n2.     Ely\r\n");
  // The door's echo is all the caller sees of the keys: the client does not
  // echo them itself.
  const std::string& screen = client.screen();
  EXPECT_NE(screen.find("Your name?\r\nBpb\b\bob\r\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Your town?\r\nEly\r\n"), std::string::npos) << screen;
  EXPECT_TRUE(door.local().find("Bpb\b \b\b \bob\r\n") != std::string::npos) << door.local();
}

TEST(TelnetClientE2E, TheClientsWindowSizeAtTheStartAndWhenItChanges) {
  if (system("command -v telnet >/dev/null 2>&1") != 0) GTEST_SKIP() << "no telnet client";
  int port = 0;
  const int listener = ListenOnLoopback(&port);
  ASSERT_GE(listener, 0);
  TelnetClient client(port, 40, 20);
  const int line = AcceptWithin(listener, 10);
  close(listener);
  ASSERT_GE(line, 0);

  NodeDir node("2400", " Name?\r\n:\r\n Essay?\r\nE\r\n");
  DoorProcess::Options o;
  o.remoteFd = line;
  o.env = {{"ZARVO_SCREEN", "auto"}};
  DoorProcess door(node.dir, o);
  close(line);
  // The window is 40 columns: the banner has no box, an answer 39 letters.
  ASSERT_TRUE(client.WaitScreen("Name?")) << client.screen();
  EXPECT_NE(client.screen().find("THE ZARVO UTILITY DOOR"), std::string::npos) << client.screen();
  client.Type(std::string(45, 'x') + "\r");
  ASSERT_TRUE(client.WaitScreen("Essay?")) << client.screen();
  // Wider now: the essay's row is cut at 100.
  client.Resize(100, 30);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  client.Type(std::string(94, 'a') + " bcdefg\r\r");
  EXPECT_EQ(door.Wait(), 0) << door.local();
  EXPECT_EQ(node.Answers(), "1.     " + std::string(39, 'x') + "\r\n2.     " + std::string(94, 'a') +
                                " \r\n    bcdefg\r\n    \r\n");
}

}  // namespace
}  // namespace zarvo::test

namespace zarvo::test {
namespace {

TEST(CallerKeysE2E, KeyStreamsGiveTheAnswerTypedCleanly) {
  const struct {
    const char* what;
    bool socket;  // telnet on; otherwise a serial line (a pseudo-terminal)
    std::vector<std::string> pieces;
    std::string answer;  // in the answer file; "" when the door ended first
    bool ayt = false;
  } cases[] = {
      {"127 erases", false, {"Bpb\x7f\x7f", "ob\r"}, "Bob"},
      {"cursor keys whole", false, {"B\x1b[Ao\x1b[1;5Cb\x1bOQ\r"}, "Bob"},
      {"a sequence split across reads", false, {"Bo\x1b", "[", "1", "5", "~b\r"}, "Bob"},
      {"ESC then a letter keeps the letter", false, {"B\x1bob\r"}, "Bob"},
      {"ESC then Enter", true, {"Bob\x1b", "\r\n"}, "Bob"},
      {"telnet interrupt is Ctrl-C", true, {"Bo\xff\xf4"}, ""},
      {"telnet break is Ctrl-C", true, {"Bo\xff\xf3"}, ""},
      {"are you there", true, {"B\xff\xf6", "ob\r\n"}, "Bob", true},
  };
  for (const auto& c : cases) {
    NodeDir node("2400", " Your name?\r\n!\r\n");
    DoorProcess::Options o;
    o.remotePty = !c.socket;
    o.remoteSocket = c.socket;
    DoorProcess door(node.dir, o);
    ASSERT_TRUE(door.WaitRemote("Your name?\r\n")) << c.what;
    for (const std::string& piece : c.pieces) {
      door.SendRemote(piece);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(door.Wait(), 0) << c.what;
    EXPECT_EQ(node.Answers(), c.answer.empty() ? "1. \r\n" : "1.     " + c.answer + "\r\n") << c.what;
    EXPECT_EQ(door.remote().find("[Yes]") != std::string::npos, c.ayt) << c.what;
    EXPECT_EQ(door.local().find("[Yes]"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace zarvo::test
