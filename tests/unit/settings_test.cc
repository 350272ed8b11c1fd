// SPDX-License-Identifier: MIT
// The settings from the environment, parsed as the door reads them.
#include "posix/settings.h"

#include <gtest/gtest.h>

#include <map>

namespace zarvo {
namespace {

SettingLookup LookupIn(const std::map<std::string, std::string>& env) {
  return [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}

TEST(Settings, LineMappingsByForm) {
  using Kind = RemoteMapping::Kind;
  const struct {
    const char* value;
    bool ok;
    Kind kind;
    const char* detail;  // path, fd, host:port, or the failure
  } cases[] = {
      {"stdio", true, Kind::kStdio, ""},
      {"/run/bbs/node1.com1", true, Kind::kDevice, "/run/bbs/node1.com1"},
      {"fd:5", true, Kind::kFd, "5"},
      {"fd:0", true, Kind::kFd, "0"},
      {"fd:abc", false, Kind::kDevice, "ZARVO_COM1=fd:abc: not a descriptor number"},
      {"fd:", false, Kind::kDevice, "ZARVO_COM1=fd:: not a descriptor number"},
      {"fd:-1", false, Kind::kDevice, "ZARVO_COM1=fd:-1: not a descriptor number"},
      {"fd:99999999", false, Kind::kDevice, "ZARVO_COM1=fd:99999999: not a descriptor number"},
      {"tcp:127.0.0.1:2323", true, Kind::kTcp, "127.0.0.1:2323"},
      {"tcp:localhost:1", true, Kind::kTcp, "localhost:1"},
      {"tcp:[::1]:65535", true, Kind::kTcp, "::1:65535"},
      {"tcp:127.0.0.1:", false, Kind::kDevice, "ZARVO_COM1=tcp:127.0.0.1:: no port (tcp:HOST:PORT)"},
      {"tcp:127.0.0.1", false, Kind::kDevice, "ZARVO_COM1=tcp:127.0.0.1: no port (tcp:HOST:PORT)"},
      {"tcp:", false, Kind::kDevice, "ZARVO_COM1=tcp:: no host and no port (tcp:HOST:PORT)"},
      {"tcp:[::1]", false, Kind::kDevice, "ZARVO_COM1=tcp:[::1]: no port (tcp:HOST:PORT)"},
      {"tcp:[::1", false, Kind::kDevice,
       "ZARVO_COM1=tcp:[::1: an IPv6 address without its ] (tcp:[HOST]:PORT)"},
      {"tcp:[::1]2323", false, Kind::kDevice,
       "ZARVO_COM1=tcp:[::1]2323: no colon after the ] (tcp:[HOST]:PORT)"},
      {"tcp:[]:2323", false, Kind::kDevice, "ZARVO_COM1=tcp:[]:2323: no host (tcp:HOST:PORT)"},
      {"tcp:host:23x", false, Kind::kDevice,
       "ZARVO_COM1=tcp:host:23x: not a port number (1 to 65535)"},
      {"tcp:host:0", false, Kind::kDevice, "ZARVO_COM1=tcp:host:0: not a port number (1 to 65535)"},
      {"tcp:127.0.0.1:$NOPORT", false, Kind::kDevice,
       "ZARVO_COM1=tcp:127.0.0.1:$NOPORT: NOPORT is not set"},
      {"tcp:127.0.0.1:$PORT", true, Kind::kTcp, "127.0.0.1:4321"},
      {"tcp:${HOST}:${PORT}", true, Kind::kTcp, "::1:4321"},
      {"tcp:127.0.0.1:$", false, Kind::kDevice,
       "ZARVO_COM1=tcp:127.0.0.1:$: a $ that names no setting"},
      {"tcp:127.0.0.1:65536", false, Kind::kDevice,
       "ZARVO_COM1=tcp:127.0.0.1:65536: not a port number (1 to 65535)"},
      {"tcp::2323", false, Kind::kDevice, "ZARVO_COM1=tcp::2323: no host (tcp:HOST:PORT)"},
  };
  for (const auto& c : cases) {
    RemoteMapping m;
    const std::map<std::string, std::string> env = {{"PORT", "4321"}, {"HOST", "[::1]"}};
    const Status s = ParseLineMapping("ZARVO_COM1", c.value, &m, LookupIn(env));
    EXPECT_EQ(s.ok, c.ok) << c.value;
    if (!c.ok) {
      EXPECT_EQ(s.message, c.detail) << c.value;
      continue;
    }
    EXPECT_EQ(m.kind, c.kind) << c.value;
    EXPECT_EQ(m.text, c.value);
    std::string detail = m.kind == Kind::kDevice ? m.path
                         : m.kind == Kind::kFd   ? std::to_string(m.fd)
                         : m.kind == Kind::kTcp  ? m.host + ":" + m.port
                                                 : "";
    EXPECT_EQ(detail, c.detail) << c.value;
  }
}

TEST(Settings, PortsWithoutASettingAreTheMachinesSerialPorts) {
  const std::map<std::string, std::string> env = {{"ZARVO_COM2", "stdio"}, {"ZARVO_COM3", ""}};
  RemoteMapping m;
  ASSERT_TRUE(PortMapping(LookupIn(env), 1, &m).ok);
  EXPECT_EQ(m.kind, RemoteMapping::Kind::kDevice);
  EXPECT_EQ(m.path, std::string(kSerialDevicePrefix) + "0");
  ASSERT_TRUE(PortMapping(LookupIn(env), 2, &m).ok);
  EXPECT_EQ(m.kind, RemoteMapping::Kind::kStdio);
  // Empty is the same as not set.
  ASSERT_TRUE(PortMapping(LookupIn(env), 3, &m).ok);
  EXPECT_EQ(m.kind, RemoteMapping::Kind::kDevice);
  EXPECT_EQ(m.path, std::string(kSerialDevicePrefix) + "2");
}

TEST(Settings, SwitchesAndCharsetsInAnyCase) {
  const struct {
    const char* value;
    std::optional<bool> onOff, utf8;
  } cases[] = {
      {"on", true, std::nullopt},   {"ON", true, std::nullopt},   {"yes", true, std::nullopt},
      {"1", true, std::nullopt},    {"True", true, std::nullopt}, {"off", false, std::nullopt},
      {"No", false, std::nullopt},  {"0", false, std::nullopt},   {"", std::nullopt, std::nullopt},
      {"utf8", std::nullopt, true}, {"UTF-8", std::nullopt, true}, {"cp437", std::nullopt, false},
      {"CP437", std::nullopt, false}, {"latin1", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseOnOff(c.value), c.onOff) << c.value;
    EXPECT_EQ(ParseUtf8Charset(c.value), c.utf8) << c.value;
  }
  const std::map<std::string, std::string> env = {{"ZARVO_TELNET", "off"},
                                                  {"ZARVO_REMOTE_CHARSET", "UTF8"},
                                                  {"ZARVO_CONSOLE", "/tmp/screen"}};
  const Settings s = ReadSettings(LookupIn(env));
  EXPECT_EQ(s.telnet, false);
  EXPECT_TRUE(s.remoteUtf8);
  EXPECT_EQ(s.consoleUtf8, std::nullopt);
  EXPECT_EQ(s.console, "/tmp/screen");
}

TEST(Settings, LineTimeOutAndIdleLimitInWholeSeconds) {
  const struct {
    const char* lineTimeOut;  // nullptr: not set
    const char* idle;
    int lineSeconds, idleSeconds;
  } cases[] = {
      {nullptr, nullptr, 60, 600}, {"5", "30", 5, 30},  {"86400", "86400", 86400, 86400},
      {"", "", 60, 600},           {"1", "0", 1, 0},    {"060", "007", 60, 7},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> env;
    if (c.lineTimeOut) env["ZARVO_LINE_TIMEOUT"] = c.lineTimeOut;
    if (c.idle) env["ZARVO_IDLE"] = c.idle;
    const Settings s = ReadSettings(LookupIn(env));
    EXPECT_TRUE(s.failure.ok) << s.failure.message;
    EXPECT_EQ(s.lineTimeoutSeconds, c.lineSeconds) << (c.lineTimeOut ? c.lineTimeOut : "unset");
    EXPECT_EQ(s.idleSeconds, c.idleSeconds) << (c.idle ? c.idle : "unset");
  }
}

TEST(Settings, BoundsOfWaitsAndOfTheAnswerFileAreReadAsGiven) {
  const struct {
    const char* name;
    const char* value;  // nullptr: not set
    int64_t expected;
  } cases[] = {
      {"ZARVO_CONNECT_TIMEOUT", nullptr, 10}, {"ZARVO_CONNECT_TIMEOUT", "", 10},
      {"ZARVO_CONNECT_TIMEOUT", "3", 3},      {"ZARVO_LOCK_TIMEOUT", nullptr, 30},
      {"ZARVO_LOCK_TIMEOUT", "86400", 86400}, {"ZARVO_MAX_ANSWER_BYTES", nullptr, 1 << 20},
      {"ZARVO_MAX_ANSWER_BYTES", "4096", 4096},
      {"ZARVO_MAX_ANSWER_BYTES", "1099511627776", int64_t{1} << 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + (c.value ? c.value : "<unset>"));
    std::map<std::string, std::string> env;
    if (c.value) env[c.name] = c.value;
    const Settings s = ReadSettings(LookupIn(env));
    EXPECT_TRUE(s.failure.ok) << s.failure.message;
    const std::string name = c.name;
    const int64_t read = name == "ZARVO_CONNECT_TIMEOUT" ? s.connectTimeoutSeconds
                         : name == "ZARVO_LOCK_TIMEOUT"  ? s.lockTimeoutSeconds
                                                         : s.maxAnswerBytes;
    EXPECT_EQ(read, c.expected);
  }
}

TEST(Settings, TheCallersScreenPlainModeAndLetters) {
  const struct {
    std::map<std::string, std::string> env;
    int width, height;
    bool autoSize, plain, letters;
  } cases[] = {
      {{}, 0, 0, false, false, false},
      {{{"ZARVO_SCREEN", ""}, {"ZARVO_PLAIN", ""}, {"ZARVO_LETTERS", ""}}, 0, 0, false, false, false},
      {{{"ZARVO_SCREEN", "132x50"}}, 132, 50, false, false, false},
      {{{"ZARVO_SCREEN", "40X20"}}, 40, 20, false, false, false},
      {{{"ZARVO_SCREEN", "20x5"}}, 20, 5, false, false, false},
      {{{"ZARVO_SCREEN", "255x255"}}, 255, 255, false, false, false},
      {{{"ZARVO_SCREEN", "100"}}, 100, 0, false, false, false},
      {{{"ZARVO_SCREEN", "080x025"}}, 80, 25, false, false, false},
      {{{"ZARVO_SCREEN", "Auto"}}, 0, 0, true, false, false},
      {{{"ZARVO_REMOTE_CHARSET", "AUTO"}}, 0, 0, false, false, false},
      {{{"ZARVO_PLAIN", "on"}}, 0, 0, false, true, false},
      {{{"ZARVO_PLAIN", "off"}}, 0, 0, false, false, false},
      {{{"ZARVO_LETTERS", "CP437"}}, 0, 0, false, false, true},
      {{{"ZARVO_LETTERS", "ascii"}}, 0, 0, false, false, false},
  };
  for (const auto& c : cases) {
    const Settings s = ReadSettings(LookupIn(c.env));
    SCOPED_TRACE(testing::PrintToString(c.env));
    EXPECT_TRUE(s.failure.ok) << s.failure.message;
    EXPECT_EQ(s.screen.width, c.width);
    EXPECT_EQ(s.screen.height, c.height);
    EXPECT_EQ(s.screen.autoSize, c.autoSize);
    EXPECT_EQ(s.screen.plain, c.plain);
    EXPECT_EQ(s.screen.cp437Letters, c.letters);
    EXPECT_EQ(s.screen.Columns(), c.width ? c.width : 80);
    EXPECT_EQ(s.screen.charsetAuto, c.env.contains("ZARVO_REMOTE_CHARSET"));
    EXPECT_FALSE(s.remoteCharsetSet);
  }
}

TEST(Settings, APresentWrongValueIsTheFailureAndNamesWhatIsAllowed) {
  const char* kScreenWhy = "not auto or WxH with 20 to 255 columns and 5 to 255 rows";
  const struct {
    const char* name;
    const char* value;
    const char* why;
  } cases[] = {
      {"ZARVO_IDLE", "2s", "not a number of seconds"},
      {"ZARVO_IDLE", "-1", "not a number of seconds"},
      {"ZARVO_IDLE", " 5", "not a number of seconds"},
      {"ZARVO_IDLE", "86401", "not from 0 to 86400 seconds"},
      {"ZARVO_IDLE", "99999999999", "not from 0 to 86400 seconds"},
      {"ZARVO_LINE_TIMEOUT", "0", "not from 1 to 86400 seconds"},
      {"ZARVO_LINE_TIMEOUT", "1.5", "not a number of seconds"},
      {"ZARVO_TELNET", "yse", "not on or off"},
      {"ZARVO_TELNET", "2", "not on or off"},
      {"ZARVO_REMOTE_CHARSET", "latin1", "not utf8 or cp437"},
      {"ZARVO_CONSOLE_CHARSET", "utf-16", "not utf8 or cp437"},
      {"ZARVO_COM1", "fd:x", "not a descriptor number"},
      {"ZARVO_COM64", "tcp:127.0.0.1", "no port (tcp:HOST:PORT)"},
      {"ZARVO_CONNECT_TIMEOUT", "0", "not from 1 to 86400 seconds"},
      {"ZARVO_LOCK_TIMEOUT", "2s", "not a number of seconds"},
      {"ZARVO_MAX_ANSWER_BYTES", "1M", "not a number of bytes"},
      {"ZARVO_MAX_ANSWER_BYTES", "0", "not from 1 to 1099511627776 bytes"},
      {"ZARVO_MAX_ANSWER_BYTES", "1099511627777", "not from 1 to 1099511627776 bytes"},
      {"ZARVO_SCREEN", "19x25", kScreenWhy},
      {"ZARVO_SCREEN", "256x25", kScreenWhy},
      {"ZARVO_SCREEN", "80x4", kScreenWhy},
      {"ZARVO_SCREEN", "80x0", kScreenWhy},
      {"ZARVO_SCREEN", "0x0", kScreenWhy},
      {"ZARVO_SCREEN", "80x", kScreenWhy},
      {"ZARVO_SCREEN", "x25", kScreenWhy},
      {"ZARVO_SCREEN", "80 x 25", kScreenWhy},
      {"ZARVO_SCREEN", "132x50x2", kScreenWhy},
      {"ZARVO_SCREEN", "wide", kScreenWhy},
      {"ZARVO_PLAIN", "braille", "not on or off"},
      {"ZARVO_LETTERS", "latin1", "not cp437 or ascii"},
      {"ZARVO_PROBE_MS", "0", "not from 1 to 10000 milliseconds"},
      {"ZARVO_PROBE_MS", "10001", "not from 1 to 10000 milliseconds"},
      {"ZARVO_PROBE_MS", "1s", "not from 1 to 10000 milliseconds"},
  };
  for (const auto& c : cases) {
    const std::map<std::string, std::string> env = {{c.name, c.value}};
    const Settings s = ReadSettings(LookupIn(env));
    EXPECT_FALSE(s.failure.ok) << c.name << "=" << c.value;
    EXPECT_EQ(s.failure.message, std::string(c.name) + "=" + c.value + ": " + c.why);
  }
  // The first wrong one is named, ports first.
  const std::map<std::string, std::string> two = {{"ZARVO_IDLE", "x"}, {"ZARVO_COM2", "fd:"}};
  EXPECT_EQ(ReadSettings(LookupIn(two)).failure.message, "ZARVO_COM2=fd:: not a descriptor number");
}

}  // namespace
}  // namespace zarvo
