// SPDX-License-Identifier: MIT
// The writer of the remote line against real descriptors: a socket whose
// reader takes bytes only now and then, a pseudo-terminal nobody reads, and
// TCP keepalive.
#include "posix/remote_writer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace zarvo {
namespace {

/// Every byte as three: what a character-set conversion may do.
std::string Triple(std::string_view bytes) {
  // Sized output makes a lost or doubled piece visible: "ab" becomes "<a><b>", so a break inside a
  // triple shows in the comparison.
  std::string out;
  for (char c : bytes) out.append({'<', c, '>'});
  return out;
}

TEST(RemoteWriter, PartialWritesKeepTheEncodedStreamWhole) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const int small = 4096;
  // The 100000 source bytes become 300000 encoded ones, far more than this send buffer holds, so
  // the writer has to meet a full socket while the reader sleeps.
  setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  RemoteWriter writer;
  writer.Attach(ends[0], "the test line", Triple, 5000);
  std::string text;
  for (int i = 0; i < 100000; ++i) text += static_cast<char>('a' + i % 26);
  // The reader takes a little at a time, now and then.
  std::string received;
  std::thread reader([&] {
    char buffer[1000];
    // The loop ends when read returns 0, which happens once the other end is shut for writing, or
    // on an error.
    for (ssize_t n; (n = read(ends[1], buffer, sizeof buffer)) > 0;) {
      received.append(buffer, n);
      usleep(100);
    }
  });
  std::string_view rest = text;
  int early = 0;
  while (!rest.empty()) {
    size_t sent = 0;
    const Status s = writer.Write(rest, &sent, -1);
    EXPECT_TRUE(s.ok) << s.message;
    // A failed write would otherwise repeat without end, and remove_prefix with a count beyond the
    // view's size is undefined.
    if (!s.ok || sent > rest.size()) break;
    rest.remove_prefix(sent);
    // Counts the successful calls that left source bytes over. At least one is required below, or
    // the run never tried resuming in mid-stream.
    if (!rest.empty()) ++early;
  }
  writer.Detach();
  // End of stream lets the reader finish; without it the join would hang. Only after the join may
  // this thread look at received, which has no lock.
  shutdown(ends[0], SHUT_WR);
  reader.join();
  EXPECT_GT(early, 0);
  EXPECT_EQ(received, Triple(text));
  close(ends[0]);
  close(ends[1]);
}

TEST(RemoteWriter, ALineThatTakesNothingIsLostAfterItsTimeOut) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  RemoteWriter writer;
  writer.Attach(slave, "the test pty", nullptr, 300);
  // One mebibyte is more than the terminal's buffer takes while nobody reads the master, so the
  // loop can end only through a failed status.
  const std::string text(1 << 20, 'x');
  std::string_view rest = text;
  Status s;
  while (s.ok && !rest.empty()) {
    size_t sent = 0;
    s = writer.Write(rest, &sent, -1);
    // This runs after the failing write too, which is why sent starts at 0 on each turn.
    rest.remove_prefix(sent);
  }
  EXPECT_TRUE(s.remoteLost);
  EXPECT_EQ(s.message, "the test pty took nothing for 0 s");
  EXPECT_FALSE(rest.empty());
  writer.Detach();
  close(master);
  close(slave);
}

TEST(RemoteWriter, KeepaliveOnTcpSocketsOnly) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed address asks for port 0, so bind picks a free one and getsockname writes it back
  // for connect to use.
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int caller = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The kernel completes the connection from the listen backlog, so connect and accept can follow
  // each other in one thread.
  const int line = accept(listener, nullptr, nullptr);
  ASSERT_TRUE(SetKeepAlive(line));
  auto option = [line](int level, int name) {
    int value = 0;
    socklen_t size = sizeof value;
    getsockopt(line, level, name, &value, &size);
    return value;
  };
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
  // After 60 s of silence come probes 20 s apart, and three without an answer end the connection:
  // about 60 + 3 * 20 = 120 s for a dead peer.
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 60);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), 20);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), 3);
  // A caller who reads slowly is never cut by the kernel.
  EXPECT_EQ(option(IPPROTO_TCP, TCP_USER_TIMEOUT), 0);
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  // The refusal covers two kinds of descriptor: a stream socket that is not TCP, and below it a
  // terminal, which is no socket at all.
  EXPECT_FALSE(SetKeepAlive(ends[0]));
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(SetKeepAlive(slave));
  for (int fd : {listener, caller, line, ends[0], ends[1], master, slave}) close(fd);
}

}  // namespace
}  // namespace zarvo
