// SPDX-License-Identifier: MIT
// Runs build/zarvo in a scratch directory with its standard input and output
// on a pseudo-terminal (the local screen and keyboard) and, optionally, the
// caller's side of another pseudo-terminal (or of a socket) as COM1.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zarvo::test {

/// Seconds of CLOCK_MONOTONIC, for the harnesses' waits.
double MonotonicSeconds();

/// The environment every program a test starts gets: PATH, TERM, and the
/// sanitizer settings of the test's own run.
std::map<std::string, std::string> BaseEnvironment();

/// A fresh directory under the system's temporary directory, removed with it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const;
  /// The file's bytes, or "<missing>".
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

/// A wrapper that runs the door with its clock faked as `clock`, in
/// libfaketime's FAKETIME form: "2026-12-26 12:00:00" stands still,
/// "+0 x60" runs sixty times as fast. The library is preloaded directly.
std::vector<std::string> FakeClock(const std::string& clock);

/// In a forked child just before exec: removes what the clock-faking
/// library left behind for this process number. It names its shared
/// memory and semaphore after the process that loads it, a run that is
/// killed leaves them, and with process numbers reused (32768 of them) a
/// later run that draws the same number refuses to start. Whatever bears
/// the child's own number is stale. Async-signal-safe.
void ClearStaleFakeClock();

class DoorProcess {
 public:
  struct Options {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;  // added to a minimal environment
    bool remotePty = false;  // make a caller's pty and map ZARVO_COM<port> to it
    // Instead, a connected socket pair: the door inherits one end and
    // ZARVO_COM<port> is fd:<N>; the test is the caller on the other end.
    bool remoteSocket = false;
    // With remoteSocket: a TCP connection over the loopback interface.
    bool tcp = false;
    std::string port = "1";
    /// Instead, a connected socket of the test's: the door inherits it as
    /// ZARVO_COM<port>=fd:<N> (the test keeps and closes its own copy).
    int remoteFd = -1;
    bool callerReads = true;  // false: nothing is ever read from the caller's side
    std::string binary;  // default: the door built with the tests
    std::vector<std::string> wrapper;  // e.g. FakeClock("+0 x60")
    /// Called with the number the door's end of the socket pair will have,
    /// before the door starts (to write a drop file that names it).
    std::function<void(int doorSocket)> beforeStart;
  };
  DoorProcess(const ScratchDir& dir, const Options& options);
  ~DoorProcess();

  /// Waits until the screen shows `text` (from the start of the run);
  /// false after `seconds`.
  bool WaitLocal(const std::string& text, double seconds = 10);
  bool WaitRemote(const std::string& text, double seconds = 10);
  /// Keeps reading both screens until `fact` holds; false after `seconds`.
  bool WaitFor(const std::function<bool()>& fact, double seconds = 10);
  void SendRemote(const std::string& bytes);
  /// Makes `fd` (a connection the door made to the test) the caller's side.
  void AttachRemote(int fd);
  void SendLocal(const std::string& bytes);
  void Kill(int signal);
  /// The caller hangs up: the caller's side of the remote line is closed.
  void HangUp();
  /// The terminal the door runs in goes away (a host that relays it drops
  /// the caller): its master side is closed.
  void HangUpLocal();
  /// Waits for the door to end; returns its exit status, or -1 on time-out
  /// (then it is killed), or 128 + signal when a signal ended it.
  int Wait(double seconds = 20);

  const std::string& local() const { return local_; }
  const std::string& remote() const { return remote_; }
  /// The remote side's pty name (slave path), when made.
  const std::string& remotePath() const { return remotePath_; }
  int localMaster() const { return localMaster_; }
  /// The local terminal's settings as they were before the door started.
  const termios& startSettings() const { return startSettings_; }
  /// The caller's end of the remote line (pty master or socket), or -1.
  int remoteMaster() const { return remoteMaster_; }
  pid_t pid() const { return pid_; }
  /// Waits up to `seconds` for output on either screen; appends what comes.
  void Pump(double seconds);

 private:
  /// Reads what the door left in the masters once it has ended.
  void Drain();
  pid_t pid_ = -1;
  int localMaster_ = -1;
  int remoteMaster_ = -1;
  std::string remotePath_;
  termios startSettings_{};
  std::string local_;
  std::string remote_;
  int status_ = -1;
  bool ended_ = false;
  bool callerReads_ = true;
};

}  // namespace zarvo::test
