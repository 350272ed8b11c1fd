// SPDX-License-Identifier: MIT
// The caller's keys read and decoded alone: the line's bytes through the
// wait a descriptor allows, then its end as a lost remote line; what the local
// keyboard and a telnet remote line each turn their bytes into.
#include "posix/input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pty_harness.h"
#include "posix/unique_fd.h"

namespace zarvo {
namespace {

/// Every key the bytes give (-1 for those that give none) until the line
/// ends, which it must within a few waits.
std::vector<int> KeysToTheEnd(Input& input, int fd) {
  std::vector<int> keys;
  for (int waits = 0; waits < 10; ++waits) {
    Status s = input.Wait(fd, 1000);
    if (!s.ok) {
      EXPECT_TRUE(s.remoteLost) << s.message;
      return keys;
    }
    while (input.pending()) keys.push_back(input.Decode());
  }
  ADD_FAILURE() << "the line did not end";
  return keys;
}

TEST(Input, TheLinesBytesComeThroughEachWaitThenItsEndIsALostLine) {
  // A regular file is no descriptor epoll takes; a socket is read blocking
  // when that is allowed, else in epoll.
  test::ScratchDir dir;
  dir.Write("keys", "ab\r");
  for (const bool socket : {false, true}) {
    for (const bool wokenRead : {false, true}) {
      SCOPED_TRACE(std::string(socket ? "socket" : "regular file") +
                   (wokenRead ? ", blocking read allowed" : ""));
      UniqueFd line, caller;
      if (socket) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        line.Reset(ends[0]);
        caller.Reset(ends[1]);
        ASSERT_EQ(write(caller.get(), "ab\r", 3), 3);
        caller.Reset();
      } else {
        line.Reset(open((dir.path() + "/keys").c_str(), O_RDONLY | O_CLOEXEC));
      }
      Input input;
      Input::Decoding d;
      d.wokenRead = wokenRead;
      input.Start(d);
      EXPECT_EQ(KeysToTheEnd(input, line.get()), (std::vector<int>{'a', 'b', '\r'}));
    }
  }
  // Closed, the bytes read but not yet decoded are gone.
  const UniqueFd file(open((dir.path() + "/keys").c_str(), O_RDONLY | O_CLOEXEC));
  Input input;
  input.Start({});
  ASSERT_TRUE(input.Wait(file.get(), 1000).ok);
  EXPECT_TRUE(input.pending());
  input.Close();
  EXPECT_FALSE(input.pending());
}

TEST(Input, EachKeyboardDecodesItsOwnBytes) {
  const std::string bytes = std::string("a\x15") + "\xff\xf6" + "b";
  const struct {
    const char* name;
    Input::Decoding decoding;
    std::vector<int> keys;
    bool areYouThere;
  } cases[] = {
      // ^U is this keyboard's erase character: Backspace.
      {"local keyboard", {true, 0x15, false, false}, {'a', 8, 0xff, 0xf6, 'b'}, false},
      {"telnet line", {false, 127, true, false}, {'a', 0x15, -1, -1, 'b'}, true},
      {"plain line", {false, 127, false, false}, {'a', 0x15, 0xff, 0xf6, 'b'}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const UniqueFd door(ends[0]), caller(ends[1]);
    ASSERT_EQ(write(caller.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    Input input;
    input.Start(c.decoding);
    ASSERT_TRUE(input.Wait(door.get(), 1000).ok);
    std::vector<int> keys;
    bool asked = false;
    while (input.pending()) {
      keys.push_back(input.Decode());
      asked = input.TakeAreYouThere() || asked;
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(asked, c.areYouThere);
    EXPECT_FALSE(input.TakeAreYouThere());
  }
}

}  // namespace
}  // namespace zarvo
