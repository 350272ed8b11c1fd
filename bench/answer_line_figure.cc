// SPDX-License-Identifier: MIT
// What a durable answer line costs the caller: the time from the caller's
// Enter to the first byte of the next prompt, with the answer file on the
// local disk and on tmpfs, beside the same door writing its answers to
// /dev/null (nothing to sync), and the run's CPU time per key. With
// ZARVO_BENCH_EARLIER naming another build of the door (one from before a
// change), that build is measured in the same run too.
#include <poll.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "echo_keys.h"
#include "figures.h"
#include "proc_sample.h"
#include "process.h"
#include "sim_platform.h"
#include "table.h"

namespace zarvo::bench {

namespace {

constexpr long kTmpfsMagic = 0x01021994;

/// One door at its first question, and what its answers cost.
struct Answering {
  std::string name;
  std::unique_ptr<test::ScratchDir> dir;
  std::unique_ptr<Node> node;
  std::vector<double> us;  // Enter to the next prompt, one per answer
  double cpuPerKeyUs = 0;  // the whole run's
};

/// A scratch directory on tmpfs when `tmpfs`, else on the disk the bench
/// is built on, beside the bench itself (never in the source tree).
std::unique_ptr<test::ScratchDir> DirOn(bool tmpfs) {
  const char* saved = std::getenv("TMPDIR");
  const std::string keep = saved ? saved : "";
  const std::string there =
      tmpfs ? "/dev/shm" : std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  setenv("TMPDIR", there.c_str(), 1);
  auto dir = std::make_unique<test::ScratchDir>();
  if (saved) setenv("TMPDIR", keep.c_str(), 1);
  else unsetenv("TMPDIR");
  return dir;
}

std::string FileSystemOf(const std::string& path) {
  struct statfs fs {};
  if (statfs(path.c_str(), &fs) != 0) return "?";
  return static_cast<long>(fs.f_type) == kTmpfsMagic ? "tmpfs" : "disk";
}

void WriteKey(int fd, char key) {
  for (;;) {
    const ssize_t w = write(fd, &key, 1);
    if (w == 1) return;
    if (w < 0 && errno != EAGAIN && errno != EINTR) Die("write to the remote line failed");
  }
}

/// Reads the remote line until `byte` arrives; the seconds it took.
double Until(int fd, char byte) {
  const double t0 = Now();
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) Die("the door did not answer within 5 s");
    const ssize_t got = read(fd, buffer, sizeof buffer);
    for (ssize_t i = 0; i < got; ++i)
      if (buffer[i] == byte) return Now() - t0;
  }
}

/// One answer: a key and its echo, then Enter, timed to the prompt's 'Q'.
double Answer(Answering& a) {
  const int fd = a.node->remote();
  WriteKey(fd, 'a');
  Until(fd, 'a');
  const double t0 = Now();
  WriteKey(fd, '\r');
  Until(fd, 'Q');
  return (Now() - t0) * 1e6;
}

}  // namespace

void AnswerLineFigure(const Options& o) {
  const int answers = o.quick ? 300 : 2000, warm = 50, block = 100;
  std::vector<std::string> script = {" Answers, one after the other."};
  for (int q = 1; q <= warm + answers + 1; ++q) {
    script.push_back(" Q" + std::to_string(q) + "?");
    script.push_back(":");
  }
  script.push_back(" Qed.");
  const char* earlier = std::getenv("ZARVO_BENCH_EARLIER");
  struct Kind {
    std::string name;
    const char* binary;
    bool tmpfs, devNull;
  };
  std::vector<Kind> kinds = {{"disk", ZARVO_BINARY, false, false},
                             {"tmpfs", ZARVO_BINARY, true, false},
                             {"no sync (/dev/null)", ZARVO_BINARY, false, true}};
  if (earlier && *earlier) {
    kinds.push_back({"disk, earlier build", earlier, false, false});
    kinds.push_back({"tmpfs, earlier build", earlier, true, false});
  }
  std::vector<Answering> doors;
  for (const Kind& k : kinds) {
    Answering a;
    a.name = k.name;
    a.dir = DirOn(k.tmpfs);
    if (FileSystemOf(a.dir->path()) != (k.tmpfs ? "tmpfs" : "disk"))
      Die("no " + std::string(k.tmpfs ? "tmpfs" : "disk") + " scratch directory for " + k.name);
    a.dir->Write("SFDOORS.DAT", test::DropFile("ANSWERING CALLER", "2400", "1", "120", "FALSE"));
    a.dir->Write("ZARVO.QUE", test::CrLf(script));
    if (k.devNull) {
      std::filesystem::create_symlink("/dev/null", a.dir->path() + "/ZARVO.ANS");
    }
    a.node = std::make_unique<Node>(*a.dir, k.binary, std::vector<std::string>{"/D"}, Line::kPty);
    if (!a.node->WaitRemote("Q1?")) Die("the door did not ask its first question");
    doors.push_back(std::move(a));
  }
  std::vector<Node*> nodes;
  for (Answering& a : doors) nodes.push_back(a.node.get());
  auto screens = std::make_unique<LocalDrain>(nodes);
  for (Answering& a : doors)
    for (int i = 0; i < warm; ++i) Answer(a);
  // In blocks taken in turn, so all see the same moments of a noisy machine.
  for (int done = 0; done < answers; done += block)
    for (Answering& a : doors)
      for (int i = 0; i < block; ++i) a.us.push_back(Answer(a));
  screens.reset();  // the doors' ends drain them from here
  for (Answering& a : doors) {
    WriteKey(a.node->remote(), '\r');  // the last question: the run ends
    const Usage u = a.node->Finish();
    // Two keys an answer, a letter and Enter, and the last Enter.
    a.cpuPerKeyUs = u.cpuS * 1e6 / (2.0 * (warm + answers) + 1);
    if (u.status != 0) Die("the answering run (" + a.name + ") ended with status " + std::to_string(u.status));
    const std::string last = "\r\n" + std::to_string(warm + answers) + ".     a\r\n";
    if (a.name.find("/dev/null") == std::string::npos &&
        a.dir->Read("ZARVO.ANS").find(last) == std::string::npos)
      Die("the answering run (" + a.name + ") did not keep its answers: " + a.dir->Read("ZARVO.ANS").substr(0, 300));
  }
  const Answering& floor = doors[2];
  const double floor50 = Percentile(floor.us, 50), floor99 = Percentile(floor.us, 99);
  const std::string base50 = Fmt("%.1f us", floor50) + " (no sync: /dev/null)";
  const std::string base99 = Fmt("%.1f us", floor99) + " (no sync: /dev/null)";
  for (const Answering& a : doors) {
    if (&a == &floor) continue;
    const double p50 = Percentile(a.us, 50), p99 = Percentile(a.us, 99);
    const std::string what = "answer line, " + a.name + ": Enter to the next prompt";
    // The sync is off the caller's path; the write to the page cache and
    // the lock stay on it, a few microseconds a line.
    // An earlier build is shown beside it, not judged.
    const std::string door50 = Fmt("%.1f us", p50) + Fmt(" (%+.1f us)", p50 - floor50);
    if (a.name.find("earlier") != std::string::npos)
      AddReport(what + " p50", door50, base50, Ratio(p50, floor50));
    else
      AddRow(what + " p50", door50, base50, Ratio(p50, floor50), "<= 100 us more",
             p50 - floor50 <= 100);
    AddReport(what + " p99", Fmt("%.1f us", p99) + Fmt(" (%+.1f us)", p99 - floor99), base99,
              Ratio(p99, floor99));
  }
  for (const Answering& a : doors) {
    if (&a == &floor) continue;
    AddReport("answer line, " + a.name + ": the whole run's CPU per key",
              Fmt("%.2f us", a.cpuPerKeyUs),
              Fmt("%.2f us", floor.cpuPerKeyUs) + " (no sync: /dev/null)",
              Ratio(a.cpuPerKeyUs, floor.cpuPerKeyUs));
  }
}

}  // namespace zarvo::bench
