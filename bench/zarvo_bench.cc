// Measures the door as it ships, each figure beside a baseline taken in the
// same run, and prints one table. Every number comes from this run: times
// from the monotonic clock, CPU time and wake-ups from /proc/<pid>, peak
// memory from the kernel's account of a reaped child (what /usr/bin/time -v
// shows).
//
//   zarvo_bench [--quick]     (--quick: fewer repetitions, for trying it out)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

bool gQuick = false;

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "zarvo_bench: %s\n", what.c_str());
  std::exit(1);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) Die("cannot write " + path);
}

/// What /proc tells about a live process.
struct ProcSample {
  double cpuNs = 0;          // from schedstat (nanoseconds), else from stat
  double statCpuMs = 0;      // utime + stime of /proc/<pid>/stat, in ms
  long voluntary = 0;        // voluntary_ctxt_switches
  long involuntary = 0;      // nonvoluntary_ctxt_switches
};

ProcSample SampleProc(pid_t pid) {
  ProcSample s;
  const std::string base = "/proc/" + std::to_string(pid);
  // The fields after the command name (which may hold spaces).
  const std::string stat = ReadText(base + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) Die("no " + base + "/stat");
  std::istringstream fields(stat.substr(close + 2));
  std::vector<std::string> f;
  for (std::string x; fields >> x;) f.push_back(x);
  // utime and stime are fields 14 and 15 of stat, 12 and 13 after the name.
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  s.statCpuMs = (std::stod(f.at(11)) + std::stod(f.at(12))) * 1000.0 / tick;
  s.cpuNs = s.statCpuMs * 1e6;
  std::istringstream sched(ReadText(base + "/schedstat"));
  double runNs;
  if (sched >> runNs) s.cpuNs = runNs;
  std::istringstream status(ReadText(base + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.voluntary = std::stol(line.substr(24));
    if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
      s.involuntary = std::stol(line.substr(27));
  }
  return s;
}

/// What the kernel accounts for a child once it is reaped.
struct Usage {
  int status = -1;
  double wallS = 0;
  double cpuS = 0;
  long maxRssKiB = 0;
};

Usage Reap(pid_t pid, double started) {
  Usage u;
  int st = 0;
  rusage ru{};
  while (wait4(pid, &st, 0, &ru) < 0)
    if (errno != EINTR) Die("wait4 failed");
  u.wallS = Now() - started;
  u.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  u.cpuS = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  u.maxRssKiB = ru.ru_maxrss;
  return u;
}

int gReports = 0;

/// Where spawn reports on the next program.
std::string NextReport() {
  return std::filesystem::temp_directory_path().string() + "/zarvo-bench-" +
         std::to_string(getpid()) + "-" + std::to_string(++gReports);
}

/// The pid spawn started, once it has said so.
pid_t SpawnedPid(const std::string& report) {
  const double end = Now() + 10;
  while (Now() < end) {
    std::istringstream in(ReadText(report));
    std::string word;
    long pid = 0;
    if (in >> word >> pid && word == "pid" && pid > 0) return static_cast<pid_t>(pid);
    usleep(1000);
  }
  Die("spawn did not start " + report);
}

/// Fills in the program's own CPU time and peak memory from spawn's report.
void ReadReport(const std::string& report, Usage* u) {
  std::istringstream in(ReadText(report));
  std::string word;
  long value;
  while (in >> word) {
    if (word == "pid") in >> value;
    if (word == "status" && in >> value) u->status = static_cast<int>(value);
    if (word == "cpu_us" && in >> value) u->cpuS = static_cast<double>(value) / 1e6;
    if (word == "maxrss_kib" && in >> value) u->maxRssKiB = value;
  }
  std::remove(report.c_str());
}

/// A fresh directory, removed at the end.
struct Scratch {
  std::string path;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarvo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Die("mkdtemp failed");
    path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

/// The 16 CR LF lines of the drop file: 2 user name, 5 baud, 6 port,
/// 7 minutes left, 10 graphics flag.
std::string DropFile(const std::string& name, const std::string& baud) {
  std::string out;
  for (int i = 1; i <= 16; ++i) {
    std::string line = "0";
    if (i == 2) line = name;
    if (i == 5) line = baud;
    if (i == 6) line = "1";
    if (i == 7) line = "120";
    if (i == 10) line = "FALSE";
    out += line + "\r\n";
  }
  return out;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

void SetRaw(int fd) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
}

std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

/// The door (or a baseline) on a caller's pseudo-terminal, with its local
/// screen on another one; both are drained as the program writes.
class Node {
 public:
  Node(const std::string& dir, std::vector<std::string> argv, bool remote)
      : report_(NextReport()) {
    argv.insert(argv.begin(), {SPAWN, report_});
    int slave = -1;
    if (remote) {
      char name[256];
      if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) Die("openpty failed");
      slavePath_ = name;
      SetRaw(slave);
    }
    for (auto& a : argv)
      if (a == "@SLAVE") a = slavePath_;
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=ansi", "LANG=C",
                                    "ZARVO_COM1=/nonexistent/com1",
                                    "ZARVO_COM2=/nonexistent/com2"};
    if (remote) env[3] = "ZARVO_COM1=" + slavePath_;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    started_ = Now();
    spawn_ = forkpty(&local_, nullptr, nullptr, &ws);
    if (spawn_ < 0) Die("forkpty failed");
    if (spawn_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      if (master_ >= 0) close(master_);
      if (slave >= 0) close(slave);
      auto args = CStrings(argv);
      auto envp = CStrings(env);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    // Held until the program has opened it, so the caller's side sees no
    // hang-up before.
    if (slave >= 0) close(slave);
    fcntl(local_, F_SETFL, O_NONBLOCK);
    if (master_ >= 0) fcntl(master_, F_SETFL, O_NONBLOCK);
    pid_ = SpawnedPid(report_);
  }
  ~Node() {
    if (spawn_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(spawn_, nullptr, 0);
      std::remove(report_.c_str());
    }
    if (local_ >= 0) close(local_);
    if (master_ >= 0) close(master_);
  }

  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  int local() const { return local_; }
  std::string& remote() { return remote_; }

  /// Waits up to `seconds` for output; appends what comes.
  void Pump(double seconds) {
    pollfd fds[2] = {{local_, POLLIN, 0}, {master_, POLLIN, 0}};
    const int n = master_ >= 0 ? 2 : 1;
    if (poll(fds, n, static_cast<int>(seconds * 1000)) <= 0) return;
    char buffer[65536];
    if (fds[0].revents) {
      const ssize_t got = read(local_, buffer, sizeof buffer);
      if (got > 0) localBytes_ += got;
    }
    if (n == 2 && (fds[1].revents & POLLIN)) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) remote_.append(buffer, static_cast<size_t>(got));
    }
  }
  bool WaitRemote(const std::string& text, double seconds = 20) {
    const double end = Now() + seconds;
    while (remote_.find(text) == std::string::npos) {
      if (Now() > end) return false;
      Pump(0.05);
    }
    return true;
  }
  /// Lets `seconds` pass while draining output.
  void Idle(double seconds) {
    const double end = Now() + seconds;
    for (double left; (left = end - Now()) > 0;) Pump(left);
  }
  /// Sends all bytes as fast as the line takes them, draining both screens.
  void Send(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      else Pump(0.001);
    }
  }
  Usage Finish(double seconds = 120) {
    const double end = Now() + seconds;
    for (;;) {
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(spawn_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == spawn_)
        break;
      if (Now() > end) {
        kill(pid_, SIGKILL);
        break;
      }
      Pump(0.01);
    }
    reaped_ = true;
    Usage u = Reap(spawn_, started_);
    ReadReport(report_, &u);
    return u;
  }
  /// The caller's side of the line goes away.
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  /// Drops what the caller's side has received so far.
  void ClearRemote() { remote_.clear(); }

 private:
  std::string report_;
  pid_t spawn_ = -1;  // spawn, which waits for the program
  pid_t pid_ = -1;    // the program
  int local_ = -1;
  int master_ = -1;
  std::string slavePath_;
  std::string remote_;
  size_t localBytes_ = 0;
  double started_ = 0;
  bool reaped_ = false;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  const size_t i = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

// ---- the table ------------------------------------------------------------

struct Row {
  std::string figure, door, baseline, ratio, target, verdict;
};
std::vector<Row> gRows;
int gMisses = 0;

std::string Fmt(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void AddRow(const std::string& figure, const std::string& door, const std::string& baseline,
            const std::string& ratio, const std::string& target, bool ok) {
  gRows.push_back({figure, door, baseline, ratio, target, ok ? "met" : "MISSED"});
  if (!ok) ++gMisses;
}

void PrintTable() {
  const char* head[] = {"figure", "door", "baseline", "ratio", "target", ""};
  size_t w[6] = {0};
  for (int i = 0; i < 6; ++i) w[i] = std::strlen(head[i]);
  for (const auto& r : gRows) {
    const std::string* c[] = {&r.figure, &r.door, &r.baseline, &r.ratio, &r.target, &r.verdict};
    for (int i = 0; i < 6; ++i) w[i] = std::max(w[i], c[i]->size());
  }
  auto line = [&](const std::string* c[6]) {
    std::string out = "|";
    for (int i = 0; i < 6; ++i) out += " " + *c[i] + std::string(w[i] - c[i]->size(), ' ') + " |";
    std::printf("%s\n", out.c_str());
  };
  std::string h[6];
  for (int i = 0; i < 6; ++i) h[i] = head[i];
  const std::string* hc[] = {&h[0], &h[1], &h[2], &h[3], &h[4], &h[5]};
  line(hc);
  std::string sep = "|";
  for (int i = 0; i < 6; ++i) sep += std::string(w[i] + 2, '-') + "|";
  std::printf("%s\n", sep.c_str());
  for (const auto& r : gRows) {
    const std::string* c[] = {&r.figure, &r.door, &r.baseline, &r.ratio, &r.target, &r.verdict};
    line(c);
  }
}

std::string Ratio(double door, double baseline) {
  if (baseline <= 0) return "-";
  return Fmt("%.2f", door / baseline);
}

// ---- 1. idle --------------------------------------------------------------

void Idle() {
  const double window = gQuick ? 3 : 10;
  Scratch dir;
  WriteText(dir / "SFDOORS.DAT", DropFile("IDLE CALLER", "2400"));
  WriteText(dir / "ZARVO.QUE", CrLf({";", " Your answer?", ":"}));
  Node door(dir.path, {ZARVO_BINARY}, true);
  Node base(dir.path, {ECHO_BASELINE, "@SLAVE"}, true);
  const double doorStart = Now();
  if (!door.WaitRemote("Press ENTER to continue ")) Die("the door shows no pause prompt");
  door.Idle(0.2);  // settled in its wait

  struct Window {
    const char* what;
    bool timerOn;
  } windows[] = {{"pause prompt", true}, {"answer line", false}};
  for (const auto& w : windows) {
    const double t0 = Now();
    const ProcSample d0 = SampleProc(door.pid()), b0 = SampleProc(base.pid());
    // Nothing to drain: neither program writes while the caller thinks.
    door.Idle(window);
    const double t1 = Now();
    const ProcSample d1 = SampleProc(door.pid()), b1 = SampleProc(base.pid());
    const double scale = 10.0 / (t1 - t0);
    const double doorMs = (d1.cpuNs - d0.cpuNs) / 1e6 * scale;
    const double baseMs = (b1.cpuNs - b0.cpuNs) / 1e6 * scale;
    // The minute timer falls due 60 s after it is switched on at start-up.
    long due = 0;
    if (w.timerOn)
      due = static_cast<long>(std::floor((t1 - doorStart) / 60)) -
            static_cast<long>(std::floor((t0 - doorStart) / 60));
    const long wakes = d1.voluntary - d0.voluntary;
    const long baseWakes = b1.voluntary - b0.voluntary;
    const std::string name = std::string("1 idle, ") + w.what;
    AddRow(name + ": CPU per 10 s", Fmt("%.3f ms", doorMs), Fmt("%.3f ms", baseMs),
           Ratio(doorMs, baseMs), "< 1 ms", doorMs < 1.0);
    AddRow(name + ": wake-ups in " + Fmt("%.0f s", t1 - t0), std::to_string(wakes),
           std::to_string(baseWakes), "-", "<= " + std::to_string(due) + " (due minutes)",
           wakes <= due);
    if (w.timerOn) {
      door.Send("\r");
      if (!door.WaitRemote(" Your answer?")) Die("the door shows no question");
      door.Idle(0.2);
    }
  }
  door.Send("x\r");
  door.Finish();
}

// ---- 2. echo latency ------------------------------------------------------

/// Times one keystroke from the write on the caller's side to its echo.
double Keystroke(Node& n, unsigned char key) {
  const double t0 = Now();
  for (;;) {
    const ssize_t w = write(n.master(), &key, 1);
    if (w == 1) break;
    if (w < 0 && errno != EAGAIN && errno != EINTR) Die("write to the caller's line failed");
  }
  char buffer[4096];
  for (;;) {
    pollfd p{n.master(), POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) Die("no echo within 5 s");
    const ssize_t got = read(n.master(), buffer, sizeof buffer);
    if (got > 0) {
      if (static_cast<unsigned char>(buffer[got - 1]) != key) Die("an echo that is not the key");
      return (Now() - t0) * 1e6;
    }
  }
}

/// Reads and drops what a program writes to its local screen, on a thread
/// of its own, so the timed thread waits on the caller's line alone.
class Drain {
 public:
  explicit Drain(int fd) : thread_([this, fd] {
      char buffer[4096];
      while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && read(fd, buffer, sizeof buffer) <= 0 && errno != EAGAIN) break;
      }
    }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct EchoResult {
  double doorCpuPerKeyUs = 0;
  double baseCpuPerKeyUs = 0;
  long baseRssKiB = 0;
};

EchoResult Echo() {
  const int keys = gQuick ? 2000 : 10000;
  const int block = 500;
  Scratch dir;
  WriteText(dir / "SFDOORS.DAT", DropFile("ECHO CALLER", "2400"));
  WriteText(dir / "ZARVO.QUE", CrLf({" Type away:", ":"}));
  Node door(dir.path, {ZARVO_BINARY}, true);
  Node base(dir.path, {ECHO_BASELINE, "@SLAVE"}, true);
  if (!door.WaitRemote("Type away:")) Die("the door shows no question");
  door.Idle(0.2);
  // A letter, then a backspace: each key echoes exactly one byte, and the
  // answer never reaches its length limit.
  auto key = [](int i) { return static_cast<unsigned char>(i % 2 ? 8 : 'a'); };
  std::optional<Drain> drain(std::in_place, door.local());
  for (int i = 0; i < 200; ++i) {  // warm-up, not counted
    Keystroke(door, key(i));
    Keystroke(base, key(i));
  }
  std::vector<double> d, b;
  const ProcSample d0 = SampleProc(door.pid()), b0 = SampleProc(base.pid());
  // Blocks taken in turn, so both see the same moments of a noisy machine.
  for (int done = 0; done < keys; done += block) {
    for (int i = 0; i < block; ++i) d.push_back(Keystroke(door, key(i)));
    for (int i = 0; i < block; ++i) b.push_back(Keystroke(base, key(i)));
  }
  const ProcSample d1 = SampleProc(door.pid()), b1 = SampleProc(base.pid());
  drain.reset();
  EchoResult r;
  r.doorCpuPerKeyUs = (d1.cpuNs - d0.cpuNs) / 1e3 / keys;
  r.baseCpuPerKeyUs = (b1.cpuNs - b0.cpuNs) / 1e3 / keys;
  const std::string n = std::to_string(keys) + " keys";
  for (double p : {50.0, 99.0}) {
    const double dp = Percentile(d, p), bp = Percentile(b, p);
    AddRow("2 echo latency p" + Fmt("%.0f", p) + " (" + n + ")", Fmt("%.1f us", dp),
           Fmt("%.1f us", bp), Ratio(dp, bp), "<= 1.3x", dp <= 1.3 * bp);
  }
  AddRow("2 echo: CPU per keystroke", Fmt("%.2f us", r.doorCpuPerKeyUs),
         Fmt("%.2f us", r.baseCpuPerKeyUs), Ratio(r.doorCpuPerKeyUs, r.baseCpuPerKeyUs),
         "reported", true);
  door.Send("\r");
  door.Finish();
  base.HangUp();  // the baseline reads the end of its line and ends
  r.baseRssKiB = base.Finish().maxRssKiB;
  return r;
}

// ---- 3. register scale ----------------------------------------------------

/// Runs a program to its end with standard input and output on /dev/null;
/// through spawn when its CPU time and memory are wanted.
Usage RunQuiet(const std::string& dir, std::vector<std::string> argv, bool door,
               bool account = false) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C", "LC_ALL=C"};
  if (door) {
    env.push_back("ZARVO_COM1=/nonexistent/com1");
    env.push_back("ZARVO_COM2=/nonexistent/com2");
  }
  const std::string report = account ? NextReport() : "";
  if (account) argv.insert(argv.begin(), {SPAWN, report});
  const double started = Now();
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    auto args = CStrings(argv);
    auto envp = CStrings(env);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  Usage u = Reap(pid, started);
  if (account) ReadReport(report, &u);
  return u;
}

/// Writes a register of `records` lines for other callers; returns its size.
off_t WriteRegister(const std::string& path, long records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  char line[64];
  for (long i = 0; i < records; ++i) {
    const int month = static_cast<int>(i % 12) + 1, day = static_cast<int>(i % 28) + 1;
    const int h = static_cast<int>(i % 24), m = static_cast<int>(i % 60);
    const int n = std::snprintf(line, sizeof line, "%02d-%02d-2025%02d:%02d:%02dCALLER %07ld\r\n",
                                month, day, h, m, static_cast<int>((i * 7) % 60), i);
    out.write(line, n);
  }
  out.close();
  if (!out) Die("cannot write " + path);
  struct stat st{};
  stat(path.c_str(), &st);
  return st.st_size;
}

void Register() {
  const std::string name = "BENCH CALLER";
  const std::vector<long> sizes = {1000, 100000, 1000000};
  Scratch full, empty;
  for (const Scratch* d : {&full, &empty}) {
    WriteText(*d / "SFDOORS.DAT", DropFile(name, "0"));
    WriteText(*d / "ZARVO.QUE", "");
    WriteText(*d / "zarvo.dat", "");
  }
  const std::string reg = full / "zarvo.dat";
  const std::vector<std::string> door = {ZARVO_BINARY, "/O", "/D"};

  struct Point {
    long records;
    double doorS, grepS;
    long rssKiB;
  };
  std::vector<Point> points;
  for (long records : sizes) {
    const off_t size = WriteRegister(reg, records);
    const int reps = gQuick ? 3 : (records >= 1000000 ? 15 : 41);
    std::vector<double> withRecords, without, grep;
    long rss = 0;
    for (int r = 0; r < reps; ++r) {
      // Each run completes and appends the caller's record: the registers
      // are cut back to what they were.
      Usage u = RunQuiet(full.path, door, true);
      if (u.status != 0) Die("the door refused or failed on the register");
      withRecords.push_back(u.wallS);
      if (truncate(reg.c_str(), size) != 0) Die("truncate failed");
      u = RunQuiet(empty.path, door, true);
      if (u.status != 0) Die("the door failed on an empty register");
      without.push_back(u.wallS);
      if (truncate((empty / "zarvo.dat").c_str(), 0) != 0) Die("truncate failed");
      const double t0 = Now();
      for (int twice = 0; twice < 2; ++twice)
        if (RunQuiet(full.path, {"/usr/bin/grep", "-c", "-F", name, "zarvo.dat"}, false).status !=
            1)
          Die("grep found the caller in the register");
      grep.push_back(Now() - t0);
    }
    // Peak memory, from runs of their own.
    for (int r = 0; r < 3; ++r) {
      const Usage u = RunQuiet(full.path, door, true, true);
      if (u.status != 0) Die("the door refused or failed on the register");
      rss = std::max(rss, u.maxRssKiB);
      if (truncate(reg.c_str(), size) != 0) Die("truncate failed");
    }
    const double check = std::max(0.0, Median(withRecords) - Median(without));
    points.push_back({records, check, Median(grep), rss});
    AddRow("3 register, " + std::to_string(records) + " records: /O /D check",
           Fmt("%.2f ms", check * 1e3), Fmt("%.2f ms", Median(grep) * 1e3) + " (grep -c -F x2)",
           Ratio(check, Median(grep)), "<= 1.5x", check <= 1.5 * Median(grep));
  }
  // Linear: the time per record of the largest register against the middle
  // one (the smallest is below the noise of starting a process).
  const Point& mid = points[1];
  const Point& big = points.back();
  const double perMid = mid.doorS / static_cast<double>(mid.records);
  const double perBig = big.doorS / static_cast<double>(big.records);
  AddRow("3 register: time per record, 1,000,000 vs 100,000", Fmt("%.2f ns", perBig * 1e9),
         Fmt("%.2f ns", perMid * 1e9), Ratio(perBig, perMid), "linear (0.5x..1.5x)",
         perMid > 0 && perBig / perMid <= 1.5 && perBig / perMid >= 0.5);
  const long growth = big.rssKiB - points.front().rssKiB;
  AddRow("3 register: peak RSS, 1,000,000 vs 1,000 records",
         std::to_string(big.rssKiB) + " KiB", std::to_string(points.front().rssKiB) + " KiB",
         Ratio(static_cast<double>(big.rssKiB), static_cast<double>(points.front().rssKiB)),
         "flat (<= 1 MiB more)", growth <= 1024);
}

// ---- 4. a whole run -------------------------------------------------------

struct WholeRun {
  double cpuPerKeyUs;
  long rssKiB;
  long keys;
};

WholeRun PlayWhole(int questions, int essayRows) {
  Scratch dir;
  WriteText(dir / "SFDOORS.DAT", DropFile("WHOLE CALLER", "2400"));
  std::vector<std::string> script = {"C", " A long questionnaire.", "T"};
  std::string keys;
  for (int q = 1; q <= questions; ++q) {
    script.push_back(" Question " + std::to_string(q) + ": do you agree? (Y N)");
    if (q % 2) {
      script.push_back("!Y N");
      keys += q % 4 == 1 ? "y\r" : "maybe\rN\r";  // every other one rejected once
    } else {
      script.push_back(":");
      keys += "an answer of some length, " + std::to_string(q) + "\r";
    }
    if (q % 100 == 0) script.push_back("@note after question " + std::to_string(q));
  }
  script.push_back(" Tell us about your system.");
  script.push_back("E");
  for (int r = 0; r < essayRows; ++r)
    keys += "This row of the essay is typed by the caller, row " + std::to_string(r) +
            " of many, and it wraps at the end \r";
  keys += "\r";
  script.push_back(";");
  keys += "\r";
  script.push_back(" Thank you.");
  WriteText(dir / "ZARVO.QUE", CrLf(script));
  Node door(dir.path, {ZARVO_BINARY, "/D"}, true);
  if (!door.WaitRemote("terminates ZARVO...")) Die("the door did not greet the caller");
  door.Send(keys);
  const Usage u = door.Finish();
  if (u.status != 0) Die("the whole run ended with status " + std::to_string(u.status));
  const std::string answers = ReadText(dir / "ZARVO.ANS");
  if (answers.find(std::to_string(questions + 1) + ".") == std::string::npos)
    Die("the whole run's answers are incomplete");
  return {u.cpuS * 1e6 / static_cast<double>(keys.size()), u.maxRssKiB,
          static_cast<long>(keys.size())};
}

void Whole(const EchoResult& echo) {
  const WholeRun big = PlayWhole(1000, 100);
  const WholeRun small = PlayWhole(100, 100);
  AddRow("4 whole run, 1,000 questions + 100 essay rows: CPU per key",
         Fmt("%.2f us", big.cpuPerKeyUs) + " (" + std::to_string(big.keys) + " keys)",
         Fmt("%.2f us", echo.baseCpuPerKeyUs) + " (echo baseline)",
         Ratio(big.cpuPerKeyUs, echo.baseCpuPerKeyUs), "reported", true);
  AddRow("4 whole run: peak RSS, 1,000 vs 100 questions", std::to_string(big.rssKiB) + " KiB",
         std::to_string(small.rssKiB) + " KiB",
         Ratio(static_cast<double>(big.rssKiB), static_cast<double>(small.rssKiB)),
         "independent (<= 64 KiB more)", big.rssKiB - small.rssKiB <= 64);
}

// ---- 5. footprint ---------------------------------------------------------

void Footprint() {
  struct stat d{}, b{};
  stat(ZARVO_BINARY, &d);
  stat(ECHO_BASELINE, &b);
  AddRow("5 footprint: binary size", std::to_string(d.st_size / 1024) + " KiB",
         std::to_string(b.st_size / 1024) + " KiB (echo baseline)",
         Ratio(static_cast<double>(d.st_size), static_cast<double>(b.st_size)), "reported", true);
  // A plain run: the sample questionnaire, answered by a remote caller.
  Scratch dir;
  WriteText(dir / "SFDOORS.DAT", DropFile("PLAIN CALLER", "2400"));
  const std::string sample = ReadText(ZARVO_SOURCE_DIR "/examples/ZARVO.QUE");
  WriteText(dir / "ZARVO.QUE", sample);
  Node door(dir.path, {ZARVO_BINARY}, true);
  if (!door.WaitRemote("terminates ZARVO...")) Die("the door did not greet the caller");
  door.Send("Y\r2400\rblue\r\rA small system.\r\r");
  const Usage u = door.Finish();
  if (u.status != 0) Die("the plain run ended with status " + std::to_string(u.status));
  Scratch other;
  Node base(other.path, {ECHO_BASELINE, "@SLAVE"}, true);
  base.Idle(0.1);
  base.Send("Y\r2400\rblue\r\rA small system.\r\r");
  base.Idle(0.1);
  kill(base.pid(), SIGTERM);
  const Usage ub = base.Finish();
  AddRow("5 footprint: peak RSS of a plain run", std::to_string(u.maxRssKiB) + " KiB",
         std::to_string(ub.maxRssKiB) + " KiB (echo baseline)",
         Ratio(static_cast<double>(u.maxRssKiB), static_cast<double>(ub.maxRssKiB)), "reported",
         true);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--quick") == 0) gQuick = true;
  signal(SIGPIPE, SIG_IGN);
  std::fprintf(stderr, "idle...\n");
  Idle();
  std::fprintf(stderr, "echo latency...\n");
  const EchoResult echo = Echo();
  std::fprintf(stderr, "register scale...\n");
  Register();
  std::fprintf(stderr, "whole run...\n");
  Whole(echo);
  std::fprintf(stderr, "footprint...\n");
  Footprint();
  PrintTable();
  return gMisses ? 1 : 0;
}
