// SPDX-License-Identifier: MIT
// A questionnaire across a network, with the network's real engines: boards
// whose doors post each caller's block through the completion hook, binkd
// carrying the packets to a hub over the loopback, crashmail tossing them,
// and the hub collecting every block once, whatever comes twice, out of
// order, cut short or forged.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "door_sessions.h"
#include "e2e_support.h"
#include "answers/tally.h"
#include "sysop/echomail.h"
#include "sysop/fido_packet.h"
#include "sysop/post_command.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

using json = nlohmann::json;

const std::string kScript =
    " Do you own a modem? (Y N)\r\n"
    "!Y N\r\n"
    "@modem asked\r\n"
    " Your speed?\r\n"
    ":\r\n"
    " Anything else? End with an empty line.\r\n"
    "E\r\n";

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

int Shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

/// The tools the network needs: missing is a failure, not a skip.
void NeedTool(const char* tool) {
  ASSERT_EQ(Shell(std::string("PATH=/usr/sbin:/usr/bin:/sbin:/bin command -v ") + tool +
                  " >/dev/null"),
            0)
      << tool << " is missing: scripts/deps.sh installs it";
}

/// A loopback port nobody listens on now.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
  close(s);
  return ntohs(a.sin_port);
}

/// True when something listens on the loopback port.
bool Accepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

bool WaitUntil(const std::function<bool()>& fact, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!fact()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Files(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > suffix.size() && n.ends_with(suffix)) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// `answers --json` of the files, each block without where it was read.
std::multiset<std::string> Blocks(const ScratchDir& dir, const std::vector<std::string>& files,
                                  const std::string& script) {
  std::vector<std::string> args = {"answers", "--json", "--script", script};
  args.insert(args.end(), files.begin(), files.end());
  const SysopResult r = RunSysop(dir.path(), args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::multiset<std::string> blocks;
  for (const std::string& line : Lines(r.out)) {
    json b = json::parse(line);
    for (const char* where : {"file", "line", "board"}) b.erase(where);
    for (auto& e : b["entries"]) e.erase("line");
    blocks.insert(b.dump());
  }
  return blocks;
}

/// The blocks of one side that the other lacks, for a failure's message.
std::string Difference(const std::multiset<std::string>& got, const std::multiset<std::string>& want) {
  std::string text;
  for (const auto& [name, from, to] : {std::tuple{"only got: ", &got, &want},
                                       std::tuple{"only wanted: ", &want, &got}}) {
    std::multiset<std::string> rest = *from;
    for (const std::string& b : *to)
      if (const auto it = rest.find(b); it != rest.end()) rest.erase(it);
    for (const std::string& b : rest) text += std::string(name) + b + "\n";
  }
  return text;
}

/// One system of the network: its node directory for the door, and its
/// mailer's spool, configuration and process.
struct Site {
  ScratchDir node, spool;
  std::string address, name;
  int port = FreePort();
  pid_t server = -1;

  Site(std::string a, std::string n) : address(std::move(a)), name(std::move(n)) {
    for (const char* d : {"outb", "inb", "inb-unsecure", "inb-temp"})
      mkdir(path(d).c_str(), 0755);
    node.Write("ZARVO.QUE", kScript);
  }
  ~Site() {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }
  std::string path(const std::string& p) const { return spool.path() + "/" + p; }

  /// binkd's configuration: this system, and each link with its session
  /// password.
  void Mailer(const std::vector<std::pair<const Site*, std::string>>& links) const {
    std::string c = "log " + path("binkd.log") + "\nloglevel 4\n";
    c += "domain fidonet " + path("outb") + " 2\n";
    c += "address " + address + "@fidonet\n";
    c += "sysname \"" + name + "\"\nsysop \"Sysop\"\nlocation \"Loopback\"\n";
    c += "nodeinfo 115200,TCP,BINKP\n";
    c += "iport " + std::to_string(port) + "\n";
    c += "inbound " + path("inb") + "\ninbound-nonsecure " + path("inb-unsecure") + "\n";
    c += "temp-inbound " + path("inb-temp") + "\npid-file " + path("binkd.pid") + "\n";
    for (const auto& [site, password] : links)
      c += "node " + site->address + "@fidonet 127.0.0.1:" + std::to_string(site->port) + " " +
           password + "\n";
    spool.Write("binkd.cfg", c);
  }
  /// Starts binkd as a server, answering calls.
  void Serve() {
    server = fork();
    if (server == 0) {
      // Gone with the test, however it ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execl("/usr/sbin/binkd", "binkd", "-s", path("binkd.cfg").c_str(), nullptr);
      _exit(127);
    }
    // Ready once it says it listens on its own port (not another program
    // that took the port first) and takes a connection.
    const std::string listening = "listen on *:" + std::to_string(port) + "\n";
    ASSERT_TRUE(WaitUntil(
        [&] { return spool.Read("binkd.log").find(listening) != std::string::npos && Accepts(port); },
        20))
        << spool.Read("binkd.log");
  }
  /// Polls `other` with binkd, once, and waits for the session's end.
  int Poll(const Site& other) const {
    return Shell("timeout 60 /usr/sbin/binkd -p -P " + other.address + " " +
                 Quoted(path("binkd.cfg")) + " >/dev/null 2>&1");
  }
  /// The hook line that posts each block to the hub.
  std::string PostCommand(const Site& hub) const {
    return Quoted(ZARVO_SYSOP_BINARY) + " post --from " + address + " --to " + hub.address +
           " --outbound " + Quoted(path("outb")) + " --board " + Quoted(name) +
           " --password-file " + Quoted(path("packet-password"));
  }
  size_t Posted() const { return spool.Exists("posted") ? Lines(spool.Read("posted")).size() : 0; }

  /// A caller's run on this site's door, the hook posting the block;
  /// returns once the hook has posted.
  void Call(const Site& hub, const std::string& user, const std::string& clock,
            const std::string& keys, const std::vector<std::string>& args = {}) {
    const size_t before = Posted();
    node.Write("SFDOORS.DAT", DropFile(user, "2400", "1", "45", "FALSE"));
    DoorProcess::Options o;
    o.args = args;
    o.remotePty = true;
    o.wrapper = FakeClock(clock);
    o.env["ZARVO_ON_ANSWERS"] = PostCommand(hub) + " 2>> " + Quoted(path("post.err")) +
                                "; echo $? >> " + Quoted(path("posted"));
    DoorProcess door(node, o);
    ASSERT_TRUE(door.WaitRemote("Do you own a modem? (Y N)\r\n")) << door.remote();
    door.SendRemote(keys);
    EXPECT_EQ(door.Wait(), 0) << door.local();
    ASSERT_TRUE(WaitUntil([&] { return Posted() > before; }, 30)) << spool.Read("post.err");
    EXPECT_EQ(Lines(spool.Read("posted")).back(), "0") << spool.Read("post.err");
  }
};

SysopResult Collect(const Site& hub, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"collect", "NETWORK.ANS", "--hub", hub.address,
                                   "--boards", hub.path("boards")};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunSysop(hub.node.path(), args);
}

TEST(Network, AHubAndTwoBoardsOverBinkdCollectEveryBlockOnce) {
  NeedTool("binkd");
  Site hub("2:250/9", "Hub Central"), one("2:250/1", "Board One"), two("2:250/2", "Board \"Two\"");
  one.spool.Write("packet-password", "ONEPW\n");
  two.spool.Write("packet-password", "TWOPW\n");
  hub.spool.Write("boards", "# address, packet password\n2:250/1 ONEPW\n2:250/2 TWOPW\n");
  hub.Mailer({{&one, "sess1"}, {&two, "sess2"}});
  one.Mailer({{&hub, "sess1"}});
  two.Mailer({{&hub, "sess2"}});
  hub.Serve();

  // Callers on both boards; one types lines a tosser would take for its own.
  one.Call(hub, "CALLER ONE", "2026-12-24 10:00:00", "y\r9600\rI run a board.\r\r");
  one.Call(hub, "SEEN BY", "2026-12-24 11:00:00",
           "n\r\rSEEN-BY: 250/99\r--- tear\r * Origin: Fake (2:250/2)\rAREA:OTHER\r\r",
           {"/NOINDENT", "/NONUM"});
  two.Call(hub, "CALLER TWO", "2026-12-24 10:30:00", "maybe\ry\r2400\r\r");
  ASSERT_EQ(one.Poll(hub), 0) << one.spool.Read("binkd.log");
  ASSERT_EQ(two.Poll(hub), 0) << two.spool.Read("binkd.log");
  // binkd sent and deleted the packets, and emptied the flow files.
  EXPECT_TRUE(Files(one.path("outb"), ".pkt").empty());
  EXPECT_TRUE(Files(two.path("outb"), ".pkt").empty());
  ASSERT_EQ(Files(hub.path("inb"), ".pkt").size(), 3u) << hub.spool.Read("binkd.log");

  SysopResult r = Collect(hub, {"--inbound", hub.path("inb")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("collected 3 blocks"), std::string::npos) << r.out;
  EXPECT_TRUE(Files(hub.path("inb"), ".pkt").empty());

  // Board two posts its block again, by hand: the hub adds nothing.
  const SysopResult again = RunSysop(two.node.path(), {"answers", "--json"});
  two.spool.Write("again.json", again.out);
  ASSERT_EQ(Shell("cd " + Quoted(two.node.path()) + " && " + two.PostCommand(hub) + " < " +
                  Quoted(two.path("again.json")) + " > /dev/null"),
            0);
  ASSERT_EQ(two.Poll(hub), 0);
  r = Collect(hub, {"--inbound", hub.path("inb")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("collected 0 blocks"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 collected before"), std::string::npos) << r.out;

  // The hub's answers are the boards' own, each block once, with its lines
  // byte for byte.
  auto boards = Blocks(one.node, {"ZARVO.ANS"}, "ZARVO.QUE");
  boards.merge(Blocks(two.node, {"ZARVO.ANS"}, "ZARVO.QUE"));
  const auto collected = Blocks(hub.node, {"NETWORK.ANS"}, "ZARVO.QUE");
  EXPECT_EQ(collected, boards) << Difference(collected, boards);
  const std::string network = hub.node.Read("NETWORK.ANS");
  // The hub's summary is the boards' together, then each board's own.
  const std::string oneFile = one.node.path() + "/ZARVO.ANS", twoFile = two.node.path() + "/ZARVO.ANS";
  const SysopResult summary = RunSysop(hub.node.path(), {"answers", "--summary", "NETWORK.ANS"});
  EXPECT_EQ(summary.status, 0) << summary.err;
  const auto own = [&](const std::vector<std::string>& files) {
    std::vector<std::string> args = {"answers", "--summary", "--script", hub.node.path() + "/ZARVO.QUE"};
    args.insert(args.end(), files.begin(), files.end());
    return RunSysop(hub.node.path(), args).out;
  };
  EXPECT_EQ(summary.out, own({oneFile, twoFile}) + "\n=== board 2:250/1 Board One ===\n" +
                             own({oneFile}) + "\n=== board 2:250/2 Board \"Two\" ===\n" +
                             own({twoFile}));
  // --board keeps one board's blocks; CSV and the page name the boards.
  for (const Site* board : {&one, &two}) {
    const SysopResult only =
        RunSysop(hub.node.path(), {"answers", "--json", "--board", board->address, "NETWORK.ANS"});
    EXPECT_EQ(Lines(only.out).size(), Lines(RunSysop(board->node.path(), {"answers", "--json"}).out).size());
    for (const std::string& line : Lines(only.out))
      EXPECT_EQ(json::parse(line)["board"], json({{"address", board->address}, {"name", board->name}}));
  }
  const SysopResult csv = RunSysop(hub.node.path(), {"answers", "--csv", "NETWORK.ANS"});
  EXPECT_TRUE(csv.out.starts_with("user,date,time,timestamp,file,line,board,board address,complete,"))
      << csv.out;
  EXPECT_NE(csv.out.find(",\"Board \"\"Two\"\"\",2:250/2,yes,"), std::string::npos) << csv.out;
  ASSERT_EQ(RunSysop(hub.node.path(), {"report", "--html", "page.html", "NETWORK.ANS"}).status, 0);
  const std::string page = hub.node.Read("page.html");
  EXPECT_NE(page.find("<caption>Per board</caption>"), std::string::npos);
  EXPECT_NE(page.find("<th scope=\"row\">Board &quot;Two&quot; (2:250/2)</th><td>1 of 1</td>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("Per board: Board One (2:250/1), 2 runs; Board &quot;Two&quot; (2:250/2), 1 run."),
            std::string::npos);
  // Every block the doors wrote is there byte for byte, its board's origin
  // line after it.
  for (const Site* board : {&one, &two}) {
    const std::string file = board->node.Read("ZARVO.ANS");
    const std::string header = " \r\n" + std::string(80, '-') + "\r\n";
    for (size_t at = 0; at < file.size();) {
      const size_t end = file.find("\r\n" + header, at);
      const size_t next = end == std::string::npos ? file.size() : end + 2;
      EXPECT_NE(network.find(file.substr(at, next - at) + " * Origin: " + board->name + " (" +
                             board->address + ") ~"),
                std::string::npos)
          << file.substr(at, next - at) << "\n---\n" << network;
      at = next;
    }
  }
  EXPECT_NE(network.find("SEEN-BY: 250/99\r\n--- tear\r\n * Origin: Fake (2:250/2)\r\nAREA:OTHER\r\n"),
            std::string::npos)
      << network;
  // Each block ends with the origin line of the board that posted it.
  EXPECT_NE(network.find("\r\n * Origin: Board \"Two\" (2:250/2) ~"), std::string::npos) << network;
  size_t origins = 0;
  for (const std::string& line : Lines(network)) origins += line.starts_with(" * Origin: Board ");
  EXPECT_EQ(origins, 3u);
}

/// A board's block posted into its outbound; returns the packet's path.
std::string PostBlock(const Site& board, const Site& hub, const std::string& user,
                      const std::string& stamp, const std::string& extraLines = "") {
  const std::string block = " \r\n" + std::string(80, '-') + "\r\n" + user + " " + stamp +
                            "\r\n1.     Y\r\nmodem asked \r\n2.     fast\r\n3.     fine\r\n" +
                            extraLines + "    \r\n";
  const std::string file = board.node.path() + "/ZARVO.ANS";
  const size_t line = Lines(board.node.Read("ZARVO.ANS")).size() +
                      (board.node.Exists("ZARVO.ANS") ? 1 : 0);
  FILE* f = fopen(file.c_str(), "ab");
  fwrite(block.data(), 1, block.size(), f);
  fclose(f);
  const std::string date = stamp.substr(0, 10), time = stamp.substr(11);
  board.spool.Write("in.json", json({{"file", file}, {"line", line}, {"date", date}, {"time", time},
                                     {"entries", json::array()}})
                                   .dump() +
                                   "\n");
  board.spool.Write("out", "");
  const int status = Shell("cd " + Quoted(board.node.path()) + " && " + board.PostCommand(hub) +
                           " < " + Quoted(board.path("in.json")) + " > " + Quoted(board.path("out")) +
                           " 2> " + Quoted(board.path("err")));
  EXPECT_EQ(status, 0) << board.spool.Read("err");
  return Lines(board.spool.Read("out")).at(0);
}

TEST(Network, CrashmailTossesTheDoorsPacketsAndTheHubCollectsFromItsArea) {
  NeedTool("crashmail");
  Site hub("2:250/9", "Hub"), one("2:250/1", "Board One");
  one.spool.Write("packet-password", "SECRET\n");
  hub.spool.Write("boards", "2:250/1 SECRET\n");
  const std::string packet = PostBlock(one, hub, "CALLER ONE", "12-24-2026 10:00:00",
                                       "    --- not a tear\r\n");
  PostBlock(one, hub, "CALLER TWO", "12-24-2026 10:05:00");
  for (const std::string& p : Files(one.path("outb"), ".pkt"))
    ASSERT_EQ(Shell("cp " + Quoted(one.path("outb/" + p)) + " " + Quoted(hub.path("inb"))), 0);
  mkdir(hub.path("msg").c_str(), 0755);
  mkdir(hub.path("tmp").c_str(), 0755);
  hub.spool.Write("crashmail.prefs",
                  "SYSOP \"Hub Sysop\"\nLOGFILE \"" + hub.path("crashmail.log") +
                      "\"\nLOGLEVEL 3\nDUPEFILE \"" + hub.path("dupes") +
                      "\" 200\nDUPEMODE BAD\nDEFAULTZONE 2\nINBOUND \"" + hub.path("inb") +
                      "\"\nOUTBOUND \"" + hub.path("outb") + "\"\nTEMPDIR \"" + hub.path("tmp") +
                      "\"\nCREATEPKTDIR \"" + hub.path("tmp") + "\"\nPACKETDIR \"" +
                      hub.path("outb") + "\"\nAKA 2:250/9\nDOMAIN \"FidoNet\"\n"
                      "NODE 2:250/1 \"\" \"SECRET\"\n"
                      "NETMAIL \"NETMAIL\" 2:250/9 MSG \"" + hub.path("msg/netmail") + "\"\n"
                      "AREA \"BAD\" 2:250/9 MSG \"" + hub.path("msg/bad") + "\"\n"
                      "AREA \"ZARVO_DATA\" 2:250/9 MSG \"" + hub.path("msg/zarvo") + "\"\n"
                      "EXPORT 2:250/1\n");
  Shell("crashmail SETTINGS " + Quoted(hub.path("crashmail.prefs")) + " TOSS > /dev/null 2>&1");
  // The tosser took both messages into the area, none as bad.
  const std::vector<std::string> stored = Files(hub.path("msg/zarvo"), ".msg");
  ASSERT_EQ(stored.size(), 2u) << hub.spool.Read("crashmail.log");
  EXPECT_TRUE(Files(hub.path("msg/bad"), ".msg").empty()) << hub.spool.Read("crashmail.log");
  // Each stored message holds a block, line for line as the door wrote it.
  std::multiset<std::vector<std::string>> tossed, written;
  for (const std::string& name : stored) {
    const std::string m = hub.spool.Read("msg/zarvo/" + name);
    sysop::EchoRead read;
    const Status s =
        sysop::ReadEchomail(std::string_view(m).substr(190, m.find('\0', 190) - 190), &read);
    ASSERT_TRUE(s.ok) << s.message;
    EXPECT_EQ(read.board, "Board One");
    tossed.insert(read.lines);
  }
  for (const uint64_t line : {1u, 10u}) {
    std::string date, time;
    std::vector<std::string> lines;
    const Status s = sysop::ReadDoorBlock(one.node.path() + "/ZARVO.ANS", line, &date, &time, &lines);
    ASSERT_TRUE(s.ok) << s.message;
    written.insert(lines);
  }
  EXPECT_EQ(tossed, written);

  // Collected from the area, then from a second copy of the packets: the
  // same two blocks, once.
  SysopResult r = Collect(hub, {"--msg-area", hub.path("msg/zarvo")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("collected 2 blocks"), std::string::npos) << r.out;
  for (const std::string& p : Files(one.path("outb"), ".pkt"))
    ASSERT_EQ(Shell("cp " + Quoted(one.path("outb/" + p)) + " " + Quoted(hub.path("inb"))), 0);
  r = Collect(hub, {"--inbound", hub.path("inb"), "--msg-area", hub.path("msg/zarvo")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("collected 0 blocks"), std::string::npos) << r.out;
  const auto collected = Blocks(hub.node, {"NETWORK.ANS"}, "ZARVO.QUE");
  const auto posted = Blocks(one.node, {"ZARVO.ANS"}, "ZARVO.QUE");
  EXPECT_EQ(collected, posted) << Difference(collected, posted);
  (void)packet;
}

/// Bytes of a packet as a board's post would write it, with its fields
/// bent by `bend`.
std::string Hostile(const std::string& from, const std::string& password,
                    const std::function<void(sysop::EchoPart&, sysop::PackedMessage&)>& bend,
                    const std::string& user = "MALLORY") {
  sysop::EchoPart p;
  p.area = "ZARVO_DATA";
  sysop::ParseFidoAddress(from, &p.from);
  p.serial = p.firstSerial = 0x70000001;
  p.board = "Hostile";
  p.lines = {" ", std::string(80, '-'), user + " 12-25-2026 09:00:00", "1.     Y", "modem asked ",
             "2.     fast", "3.     x", "    "};
  sysop::PackedMessage m;
  m.from = p.from;
  sysop::ParseFidoAddress("2:250/9", &m.to);
  m.dateTime = "25 Dec 26  09:00:00";
  // The fingerprint of the script every site here plays.
  answers::Script script;
  std::string error;
  ScratchDir d;
  d.Write("ZARVO.QUE", kScript);
  EXPECT_TRUE(answers::ReadScript(d.path() + "/ZARVO.QUE", &script).ok);
  p.fingerprint = sysop::ScriptFingerprint(script);
  bend(p, m);
  if (m.text.empty()) m.text = sysop::EchomailText(p, {"test", "0000"}, {p.from, m.to});
  sysop::PacketHeader h;
  h.from = p.from;
  h.to = m.to;
  h.password = password;
  return sysop::WritePacket(h, {m});
}

TEST(Collect, HostilePacketsAreFindingsAndLoseNothing) {
  Site hub("2:250/9", "Hub"), one("2:250/1", "Board One"), two("2:250/2", "Board Two");
  one.spool.Write("packet-password", "SECRET\n");
  hub.spool.Write("boards", "2:250/1 SECRET\n2:250/2\n");
  const std::string good = PostBlock(one, hub, "CALLER ONE", "12-24-2026 10:00:00");
  ASSERT_EQ(Shell("cp " + Quoted(good) + " " + Quoted(hub.path("inb"))), 0);
  ASSERT_EQ(Collect(hub, {"--inbound", hub.path("inb")}).status, 0);
  const std::string collected = hub.node.Read("NETWORK.ANS");
  // Its MSGID, for a forged copy with other lines.
  const std::string text = hub.node.Read("NETWORK.ANS");
  const std::string serial = text.substr(text.rfind('~') + 1, 8);
  const auto keep = [](sysop::EchoPart&, sysop::PackedMessage&) {};
  // A board's name with control bytes, which its origin line cannot hold.
  const std::string whole =
      Hostile("2:250/2", "", [](auto& p, auto&) { p.board = "Two\nLF\x01"; });
  struct Case {
    std::string what, bytes;
    uint64_t offset;
    std::string finding;
    bool old = true;  // last changed long ago
  };
  const std::vector<Case> cases = {
      {"truncated", whole.substr(0, whole.size() - 40), 58, "inside a message's text"},
      {"wrong password", Hostile("2:250/1", "GUESSED", keep), 26, "a wrong packet password for 2:250/1"},
      {"unknown board", Hostile("2:250/7", "", keep), 0, "from 2:250/7, no board of this network"},
      {"another hub", [&] {
         std::string b = Hostile("2:250/2", "", keep);
         b[2] = 8;  // the destination's node
         return b;
       }(), 0, "addressed to 2:250/8"},
      {"another area", Hostile("2:250/2", "", [](auto& p, auto&) { p.area = "FSX_GEN"; }), 58,
       "a message of area FSX_GEN, not ZARVO_DATA"},
      {"another script",
       Hostile("2:250/2", "", [](auto& p, auto&) { p.fingerprint = "0123456789abcdef"; }), 58,
       "answers another script"},
      {"forged MSGID of another board",
       Hostile("2:250/2", "", [](auto& p, auto& m) {
         sysop::EchoPart q = p;
         sysop::ParseFidoAddress("2:250/1", &q.from);
         m.text = sysop::EchomailText(q, {"test", "0000"}, {q.from});
       }), 58, "forged: its MSGID names 2:250/1"},
      {"forged MSGID collected before",
       Hostile("2:250/1", "SECRET", [&](auto& p, auto&) {
         p.serial = p.firstSerial = static_cast<uint32_t>(std::stoul(serial, nullptr, 16));
       }), 58, "is collected already, with other content"},
      {"huge message",
       Hostile("2:250/2", "", [](auto&, auto& m) { m.text = std::string(70000, 'x'); }), 58,
       "a message of 70000 bytes of text"},
      {"two blocks in one",
       Hostile("2:250/2", "", [](auto& p, auto&) {
         const std::vector<std::string> again = p.lines;
         p.lines.insert(p.lines.end(), again.begin(), again.end());
       }), 58, "not one caller's block"},
      {"a line feed inside a line",
       Hostile("2:250/2", "", [](auto& p, auto&) {
         p.lines.insert(p.lines.begin() + 4, "    x\n \r\n" + std::string(80, '-'));
       }), 58, "not one caller's block"},
      {"an origin line inside",
       Hostile("2:250/2", "", [](auto& p, auto&) {
         p.lines.push_back(" * Origin: Board One (2:250/1) ~00000001");
       }), 58, "not one caller's block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "0000feed.pkt";
    hub.spool.Write("inb/" + name, c.bytes);
    if (c.old) {
      const utimbuf old{time(nullptr) - 3600, time(nullptr) - 3600};
      utime(hub.path("inb/" + name).c_str(), &old);
    }
    const SysopResult r = Collect(hub, {"--inbound", hub.path("inb")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string at = hub.path("inb/" + name) + ": offset " + std::to_string(c.offset) + ": ";
    const size_t line = r.out.find(at);
    ASSERT_NE(line, std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.substr(line, r.out.find('\n', line) - line).find(c.finding), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("SECRET"), std::string::npos);
    EXPECT_EQ(r.out.find("GUESSED"), std::string::npos);
    // The packet stays, the file is as it was.
    EXPECT_EQ(hub.spool.Read("inb/" + name), c.bytes);
    EXPECT_EQ(hub.node.Read("NETWORK.ANS"), collected);
    unlink(hub.path("inb/" + name).c_str());
  }
  // A packet still arriving is left without a finding, and read once whole.
  hub.spool.Write("inb/0000beef.pkt", whole.substr(0, 100));
  SysopResult r = Collect(hub, {"--inbound", hub.path("inb")});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("0000beef.pkt: not yet whole, left for the next run"), std::string::npos);
  EXPECT_TRUE(hub.spool.Exists("inb/0000beef.pkt"));
  hub.spool.Write("inb/0000beef.pkt", whole);
  r = Collect(hub, {"--inbound", hub.path("inb")});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("collected 1 block"), std::string::npos) << r.out;
  EXPECT_FALSE(hub.spool.Exists("inb/0000beef.pkt"));
  EXPECT_TRUE(hub.node.Read("NETWORK.ANS").starts_with(collected));
  EXPECT_NE(hub.node.Read("NETWORK.ANS").find("\r\n * Origin: Two LF (2:250/2) ~70000001\r\n"),
            std::string::npos)
      << hub.node.Read("NETWORK.ANS");
}

TEST(Collect, PartsOfABlockLargerThanAMessageAreJoinedInWhateverOrderTheyCome) {
  Site hub("2:250/9", "Hub"), one("2:250/1", "Board One");
  one.spool.Write("packet-password", "");
  hub.spool.Write("boards", "2:250/1\n");
  std::string essay;
  for (int i = 0; i < 6000; ++i) essay += "    line " + std::to_string(i) + " of a long essay\r\n";
  const std::string big = PostBlock(one, hub, "CALLER LONG", "12-24-2026 10:00:00", essay);
  const std::string small = PostBlock(one, hub, "CALLER SHORT", "12-24-2026 10:10:00");
  // The long one went as numbered parts, each within a message's room.
  const std::string bytes = ReadWhole(big);
  const sysop::PacketRead read = sysop::ReadPacket(bytes, sysop::kMessageTextRoom);
  ASSERT_GE(read.messages.size(), 3u);
  std::set<std::string> ids;
  for (const auto& m : read.messages) {
    sysop::EchoRead e;
    const Status s = sysop::ReadEchomail(m.text, &e);
    ASSERT_TRUE(s.ok) << s.message;
    EXPECT_EQ(e.parts, read.messages.size());
    ids.insert(e.msgid);
  }
  EXPECT_EQ(ids.size(), read.messages.size());
  // The later packet first, the earlier one twice: two blocks, once each.
  ASSERT_EQ(Shell("cp " + Quoted(small) + " " + Quoted(hub.path("inb"))), 0);
  ASSERT_EQ(Collect(hub, {"--inbound", hub.path("inb")}).status, 0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Shell("cp " + Quoted(big) + " " + Quoted(hub.path("inb"))), 0);
    const SysopResult r = Collect(hub, {"--inbound", hub.path("inb")});
    EXPECT_EQ(r.status, 0) << r.out;
  }
  const auto collected = Blocks(hub.node, {"NETWORK.ANS"}, "ZARVO.QUE");
  const auto posted = Blocks(one.node, {"ZARVO.ANS"}, "ZARVO.QUE");
  EXPECT_EQ(collected, posted) << Difference(collected, posted);
  EXPECT_NE(hub.node.Read("NETWORK.ANS").find(essay), std::string::npos);
}

TEST(Collect, TheLinesTheReaderSetsApartTravelInTheirPlaces) {
  Site hub("2:250/9", "Hub"), one("2:250/1", "Board One");
  one.spool.Write("packet-password", "");
  hub.spool.Write("boards", "2:250/1\n");
  const std::string header = " \r\n" + std::string(80, '-') + "\r\n";
  const std::vector<std::string> blocks = {
      header + "CALLER ONE 12-24-2026 10:00:00\r\n1.     Y\r\nmodem asked \r\n",
      header + "CALLER ONE 12-24-2026 10:05:00\r\n(continued from 12-24-2026 10:00:00)\r\n"
               "2.     fast\r\n3.     fine\r\n    \r\n",
      header + "CALLER TWO 12-24-2026 10:10:00\r\n1.     N\r\n(aborted by the sysop)\r\n",
      header + "CALLER SIX 12-24-2026 10:20:00\r\n1.     Y\r\nmodem asked \r\n2. "};
  std::string file;
  for (const std::string& b : blocks) file += b;
  one.node.Write("ZARVO.ANS", file);
  ASSERT_EQ(Shell("cd " + Quoted(one.node.path()) + " && " + Quoted(ZARVO_SYSOP_BINARY) +
                  " answers --json | " + one.PostCommand(hub) + " > /dev/null"),
            0);
  for (const std::string& p : Files(one.path("outb"), ".pkt"))
    ASSERT_EQ(Shell("cp " + Quoted(one.path("outb/" + p)) + " " + Quoted(hub.path("inb"))), 0);
  const SysopResult r = Collect(hub, {"--inbound", hub.path("inb")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::string network = hub.node.Read("NETWORK.ANS");
  // A number left alone at the end gets its line end here.
  for (std::string b : blocks) {
    if (!b.ends_with("\r\n")) b += "\r\n";
    EXPECT_NE(network.find(b + " * Origin: Board One (2:250/1) ~"), std::string::npos)
        << b << "\n---\n" << network;
  }
}

TEST(NetworkFile, CallersSeeTheWholeNetworksResultsEachBoardsCallerApart) {
  ScratchDir hub;
  hub.Write("ZARVO.QUE", kScript);
  const std::string header = " \r\n" + std::string(80, '-') + "\r\n";
  auto block = [&](const std::string& answer, const std::string& origin) {
    return header + "SYSOP 12-24-2026 10:00:00\r\n1.     " + answer +
           "\r\nmodem asked \r\n2.     fast\r\n3.     \r\n" + origin + "\r\n";
  };
  // The same name at two boards, and one board's caller again later.
  hub.Write("NETWORK.ANS", block("Y", " * Origin: One (2:250/1) ~00000001") +
                               block("N", " * Origin: Two (2:250/2) ~00000001"));
  std::string text;
  const Status s =
      answers::ResultsText(hub.path() + "/ZARVO.QUE", {hub.path() + "/NETWORK.ANS"}, &text);
  ASSERT_TRUE(s.ok) << s.message;
  EXPECT_TRUE(text.starts_with("C\t2\n")) << text;
  EXPECT_NE(text.find("R\t1\tY\nR\t1\tN\n"), std::string::npos) << text;
}

TEST(Post, ThePacketIsListedByItsAbsolutePathWhileTheBusyFileIsHeld) {
  Site hub("2:250/9", "Hub"), one("2:250/1", "Board One");
  one.spool.Write("packet-password", "SeCrEt\n");
  const std::string packet = PostBlock(one, hub, "CALLER ONE", "12-24-2026 10:00:00");
  // Eight hex digits and .pkt, in the outbound, listed for deletion once sent.
  const std::string name = packet.substr(packet.rfind('/') + 1);
  EXPECT_EQ(name.size(), 12u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 8u);
  EXPECT_EQ(packet.substr(0, packet.rfind('/')), one.path("outb"));
  EXPECT_EQ(one.spool.Read("outb/00fa0009.flo"), "^" + packet + "\n");
  EXPECT_FALSE(one.spool.Exists("outb/00fa0009.bsy"));
  const sysop::PacketRead read = sysop::ReadPacket(ReadWhole(packet), sysop::kMessageTextRoom);
  EXPECT_TRUE(read.whole);
  EXPECT_EQ(read.header.password, "SeCrEt");
  EXPECT_EQ(read.header.from.Text(), "2:250/1");
  EXPECT_EQ(read.header.to.Text(), "2:250/9");

  // While the mailer holds the busy file, post waits; given up, it leaves
  // no packet behind.
  one.spool.Write("outb/00fa0009.bsy", "1\n");
  std::string error;
  std::thread mailer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    unlink(one.path("outb/00fa0009.bsy").c_str());
  });
  const std::string second = PostBlock(one, hub, "CALLER TWO", "12-24-2026 10:05:00");
  mailer.join();
  EXPECT_EQ(one.spool.Read("outb/00fa0009.flo"), "^" + packet + "\n^" + second + "\n");
  one.spool.Write("outb/00fa0009.bsy", "1\n");
  const int status = Shell("cd " + Quoted(one.node.path()) + " && " + one.PostCommand(hub) +
                           " --wait 0 < " + Quoted(one.path("in.json")) + " 2> " +
                           Quoted(one.path("err")));
  EXPECT_EQ(status, 1);
  EXPECT_NE(one.spool.Read("err").find("00fa0009.bsy: still held"), std::string::npos);
  EXPECT_EQ(Files(one.path("outb"), ".pkt").size(), 2u);

  // The password never on the command line: from a file or the environment.
  struct Case {
    std::string how;
    int status;
    std::string password;
  };
  unlink(one.path("outb/00fa0009.bsy").c_str());
  for (const Case& c : {Case{"ZARVO_PACKET_PASSWORD=FROMENV", 0, "FROMENV"},
                        Case{"ZARVO_PACKET_PASSWORD=NINECHARS", 2, ""},
                        Case{"--password SECRET", 2, ""}}) {
    SCOPED_TRACE(c.how);
    const bool env = c.how.starts_with("ZARVO");
    const std::string command =
        "cd " + Quoted(one.node.path()) + " && " + (env ? c.how + " " : std::string()) +
        Quoted(ZARVO_SYSOP_BINARY) + " post --from 2:250/1 --to 2:250/9 --outbound " +
        Quoted(one.path("outb")) + " --board B " + (env ? std::string() : c.how) + " < " +
        Quoted(one.path("in.json")) + " > " + Quoted(one.path("out")) + " 2> " +
        Quoted(one.path("err"));
    EXPECT_EQ(Shell(command), c.status) << one.spool.Read("err");
    EXPECT_EQ(one.spool.Read("err").find("NINECHARS"), std::string::npos);
    if (c.status == 0) {
      const std::string p = Lines(one.spool.Read("out")).at(0);
      EXPECT_EQ(sysop::ReadPacket(ReadWhole(p), 1 << 20).header.password, c.password);
    }
  }
}

TEST(Post, SeveralNodesPostingAtOnceLoseAndDoubleNoLine) {
  NeedTool("binkd");
  Site hub("2:250/9", "Hub"), one("2:250/1", "Board One");
  one.spool.Write("packet-password", "");
  hub.spool.Write("boards", "2:250/1\n");
  hub.Mailer({{&one, "sess"}});
  one.Mailer({{&hub, "sess"}});
  // Twelve blocks in the answer file, each to be posted by a node of its own.
  constexpr int kNodes = 12;
  std::string file;
  for (int i = 0; i < kNodes; ++i) {
    file += " \r\n" + std::string(80, '-') + "\r\nCALLER " + std::to_string(i) +
            " 12-24-2026 10:00:" + (i < 10 ? "0" : "") + std::to_string(i) +
            "\r\n1.     Y\r\nmodem asked \r\n2.     fast\r\n3.     fine\r\n    \r\n";
  }
  one.node.Write("ZARVO.ANS", file);
  const SysopResult blocks = RunSysop(one.node.path(), {"answers", "--json"});
  const std::vector<std::string> lines = Lines(blocks.out);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kNodes));
  std::vector<pid_t> posts;
  for (int i = 0; i < kNodes; ++i) {
    one.spool.Write("block" + std::to_string(i), lines[i] + "\n");
    const std::string command = "cd " + Quoted(one.node.path()) + " && exec " + one.PostCommand(hub) +
                                " < " + Quoted(one.path("block" + std::to_string(i))) +
                                " > /dev/null";
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
      _exit(127);
    }
    posts.push_back(pid);
  }
  for (const pid_t pid : posts) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> flow = Lines(one.spool.Read("outb/00fa0009.flo"));
  EXPECT_EQ(flow.size(), static_cast<size_t>(kNodes));
  EXPECT_EQ(std::set<std::string>(flow.begin(), flow.end()).size(), flow.size());
  EXPECT_EQ(Files(one.path("outb"), ".pkt").size(), static_cast<size_t>(kNodes));
  hub.Serve();
  ASSERT_EQ(one.Poll(hub), 0) << one.spool.Read("binkd.log");
  ASSERT_EQ(Files(hub.path("inb"), ".pkt").size(), static_cast<size_t>(kNodes))
      << one.spool.Read("binkd.log") << hub.spool.Read("binkd.log");
  // Several collects at once over the same packets: each block goes in once.
  std::vector<std::thread> collects;
  std::vector<int> statuses(3);
  for (size_t i = 0; i < statuses.size(); ++i)
    collects.emplace_back([&, i] {
      statuses[i] = Shell("cd " + Quoted(hub.node.path()) + " && " + Quoted(ZARVO_SYSOP_BINARY) +
                          " collect NETWORK.ANS --keep --hub 2:250/9 --boards " +
                          Quoted(hub.path("boards")) + " --inbound " + Quoted(hub.path("inb")) +
                          " > /dev/null");
    });
  for (auto& t : collects) t.join();
  for (const int status : statuses) EXPECT_EQ(status, 0);
  const SysopResult r = Collect(hub, {"--inbound", hub.path("inb")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("collected 0 blocks into NETWORK.ANS; 12 collected before; 12 packets removed"),
            std::string::npos)
      << r.out;
  const auto collected = Blocks(hub.node, {"NETWORK.ANS"}, "ZARVO.QUE");
  const auto posted = Blocks(one.node, {"ZARVO.ANS"}, "ZARVO.QUE");
  EXPECT_EQ(collected, posted) << Difference(collected, posted);
}

}  // namespace
}  // namespace zarvo::test
