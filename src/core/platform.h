// SPDX-License-Identifier: MIT
// The interface between the door and the machine, in roles: files, clock,
// screens, host events, the end of the run. The real door uses the POSIX implementation; the
// tests use a simulated one that records every write.
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <string_view>

#include "core/caller_screen.h"
#include "core/status.h"
#include "format/caller_description.h"

namespace zarvo {

/// How long the door's last bytes may take to leave on the way out: a
/// caller who takes nothing must not hold the door.
inline constexpr int kClosingGraceMs = 500;

/// Port number named by the port text ("1" is COM1), or 0 when the text is
/// not one to four decimal digits without a leading zero.
int PortNumber(const std::string& portText);

/// Wall-clock reading: seconds since midnight of the day the door started
/// (counted on past midnight), and the current date and time texts.
struct ClockReading {
  double seconds = 0;
  std::string date;  // mm-dd-yyyy
  std::string time;  // hh:mm:ss
};

/// A file read a block at a time, for readers that pass over many lines at
/// once: the bytes read and not yet passed over.
class LineBlocks {
 public:
  /// The bytes read and not yet passed; valid until the next Pass or
  /// ReadBlock.
  virtual std::string_view Ahead() const = 0;
  /// Passes over the first n bytes of Ahead(); lines are read on after them.
  virtual void Pass(size_t n) = 0;
  /// True once the file has no byte left to read: Ahead() is all there is.
  virtual bool AtEnd() const = 0;
  /// Reads one more block behind Ahead() (nothing once AtEnd()).
  virtual Status ReadBlock() = 0;

 protected:
  ~LineBlocks() = default;
};

/// A text file read forwards, line by line.
class LineFile {
 public:
  virtual ~LineFile() = default;
  /// Reads the next line without its line end (LF, or CR LF) into *line; a
  /// last line without a line end is a line too. *end is set instead when no
  /// line is left. When `keep` is given, at most that many bytes of the line
  /// are stored and *longer tells whether the line had more.
  virtual Status ReadLine(std::string* line, bool* end, size_t keep = std::string::npos,
                          bool* longer = nullptr) = 0;
  /// Reads at most `most` bytes of the current line into *piece; *more is
  /// set when the line goes on, and the next call reads on in it. *end is
  /// set instead when no line is left. This default reads the whole line as
  /// one piece; a file that can stop inside a line overrides it.
  virtual Status ReadPiece(std::string* piece, bool* end, size_t most, bool* more) {
    (void)most;
    *more = false;
    return ReadLine(piece, end);
  }
  /// The file's blocks, from the next line on, for a file read in blocks;
  /// nullptr for one that only hands out lines.
  virtual LineBlocks* Blocks() { return nullptr; }
};

/// A file opened for appending.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  /// Appends the bytes, whole or not at all. A file may return before they
  /// are durable: it then holds the file (its lock) until Settle, and makes
  /// an earlier append durable before it writes the next.
  virtual Status Append(std::string_view bytes) = 0;
  /// True while an append is written but not yet durable.
  virtual bool Unsettled() const { return false; }
  /// Makes what was appended durable and lets go of the file. A failure
  /// means the last append was cut back off: it is not in the file.
  virtual Status Settle() { return Status::Ok(); }
  /// Settles, then closes the file; a failure means what was appended may
  /// not all be kept. Called at most once; the destructor closes a file not
  /// closed.
  virtual Status Close() { return Status::Ok(); }
};

/// How a run that wrote a caller's block ended, for the sysop's completion
/// hook.
struct RunEnd {
  /// Empty when the run reached the end of the script, else why it ended
  /// early: "time-out", "idle", "lost-line", "sysop", "caller-ctrl-c",
  /// "terminated" (the host's signal) or "failure".
  std::string reason;
  std::string userName, date, time;  // the block's header, as written
  std::string scriptFile, answerFile;  // the names the run opened
  int exitStatus = 0;                // what the door returns
  int node = 0;                      // 0: none given
};

/// The files in the current directory, by their fixed names.
class Files {
 public:
  virtual ~Files() = default;
  virtual Status OpenForReading(const std::string& name,
                                std::unique_ptr<LineFile>* file) = 0;
  virtual Status OpenForAppending(const std::string& name,
                                  std::unique_ptr<AppendFile>* file) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading ReadClock() = 0;
  /// Milliseconds of a clock that never jumps; due times of the minute timer.
  virtual int64_t MonotonicMs() = 0;
};

/// What the caller's terminal told about itself since it was last asked.
struct TerminalReports {
  bool windowSize = false;  // a telnet window size came (the latest counts)
  int width = 0, height = 0;
  bool windowSizeRefused = false;  // the client will not tell it
  bool cursor = false;             // a cursor position report came
  int row = 0, column = 0;
};

/// The two screens: the local screen and the remote line (the local
/// keyboard in local mode).
class Screens {
 public:
  virtual ~Screens() = default;
  /// The remote line to come decides where the local screen is (the door's own
  /// standard output, unless the caller is on it).
  virtual Status OpenLocal(const CallerDescription& caller) = 0;
  virtual Status LocalWrite(std::string_view bytes) = 0;
  /// Writes anything still held for the local screen and closes it.
  virtual Status CloseLocal() = 0;
  /// The door is on its way out: a local screen that takes nothing is
  /// given the closing grace only.
  virtual void LocalClosing() {}
  /// Writes out what is gathered for either screen, the caller's first: a
  /// platform may gather writes, keeping each screen's order; this makes
  /// the order across the two screens hold too. Like RemoteWrite it may
  /// return early, ok with *done false, so that the door acts on its
  /// events; the caller then asks again. `stallMs` as for RemoteWrite.
  virtual Status FlushOutput(int stallMs, bool* done) {
    (void)stallMs;
    *done = true;
    return Status::Ok();
  }

  virtual Status OpenRemote(const CallerDescription& caller) = 0;
  /// Sends the bytes as they are (the terminal layer adds LF after CR) and
  /// stores in *sent how many of them went out. It returns early, ok with
  /// *sent short, after a partial write or when an event arrives, so that
  /// the door can act on its events; the caller then sends the rest. A remote
  /// line that takes no byte for `stallMs` (negative: its own time-out)
  /// is lost (Status::RemoteLost), as is one that hung up.
  virtual Status RemoteWrite(std::string_view bytes, size_t* sent, int stallMs) = 0;
  /// Waits up to timeoutMs (negative: without limit) for one byte and
  /// stores it in *byte, or -1 when the time ran out or an event arrived.
  virtual Status ReadRemote(int timeoutMs, int* byte) = 0;
  /// True while what was written for the caller has not all gone out (the
  /// last ReadRemote came back because the remote line took too little).
  virtual bool RemoteOutputWaiting() const { return false; }
  /// Closes the remote line; when holdPort is 1 or 2, leaves DTR and RTS of that
  /// port up.
  virtual void CloseRemote(int holdPort) = 0;

  /// True when the remote line speaks telnet.
  virtual bool RemoteSpeaksTelnet() { return false; }
  /// Sends bytes for the caller's terminal alone, exactly as given (no
  /// code page, no telnet escaping: a telnet command, a terminal query),
  /// after everything written before.
  virtual Status SendToTerminal(std::string_view bytes) {
    (void)bytes;
    return Status::Ok();
  }
  /// From here on the caller's input is watched for cursor position
  /// reports (they never reach the door as keys either way).
  virtual void WatchCursorReports() {}
  /// What the terminal told since the last call.
  virtual TerminalReports TakeTerminalReports() { return {}; }
  /// From here on the caller is sent, and types, code page 437 in UTF-8
  /// (or not), as the door learnt from the terminal.
  virtual Status SetRemoteUtf8(bool utf8) {
    (void)utf8;
    return Status::Ok();
  }
};

/// What reading the host's drop file needs of the machine: the settings
/// the host passes, the descriptors it leaves open, its files and the clock.
/// (A platform's OpenForReading serves this role and Files alike.)
class DropFileSource {
 public:
  virtual ~DropFileSource() = default;
  /// The drop file named by the host (ZARVO_DROPFILE), or "" for the
  /// default SFDOORS.DAT.
  virtual std::string DropFilePath() = 0;
  /// The value of a setting the host passes in the environment; "" when it
  /// is not set or empty.
  virtual std::string HostSetting(const char* name) {
    (void)name;
    return "";
  }
  /// kOwn: a descriptor the door opened itself (its wake-up pipe, say).
  enum class DescriptorKind { kClosed, kSocket, kTerminal, kOther, kOwn };
  /// What an inherited descriptor is.
  virtual DescriptorKind InheritedDescriptor(int fd) = 0;
  virtual Status OpenForReading(const std::string& name,
                                std::unique_ptr<LineFile>* file) = 0;
  /// Seconds since 1970 (UTC), for times the host gives as dates.
  virtual int64_t UnixSeconds() = 0;
  /// A notice for the sysop that touches neither screen.
  virtual void Notice(const std::string& text) { (void)text; }
  /// A warning for the sysop that touches neither screen of a caller: a
  /// drop file line or a setting the door goes on without.
  virtual void Warn(const std::string& text) { Notice(text); }
  /// Told the remote line as soon as the drop file gives it, before the
  /// rest of the start-up may fail: a report then knows which screen not
  /// to write to.
  virtual void RemoteKnown(const CallerDescription& caller) { (void)caller; }
};

/// What the host does to the door while it runs: its signals and the
/// sysop's interrupt, and how long it lets a caller idle.
class HostEvents {
 public:
  virtual ~HostEvents() = default;
  /// Before ArmSysopKey a sysop interrupt does nothing.
  virtual void ArmSysopKey() = 0;
  /// True once per sysop interrupt since the last call.
  virtual bool TakeSysopKey() = 0;
  /// The number of a termination signal from the host (SIGTERM, SIGHUP), or 0.
  virtual int TakeTermination() = 0;
  /// Seconds without a key from the caller after which the door ends the
  /// run (0: no limit).
  virtual int IdleLimitSeconds() = 0;
  /// Fails, naming the setting, when the local screen would be written
  /// into the file `name` of the current directory (the same file, or the
  /// path it will be created at).
  virtual Status CheckSpectatorIsNot(const std::string& name) {
    (void)name;
    return Status::Ok();
  }
  /// The most bytes one run may add to the answer file.
  virtual int64_t MaxAnswerBytes() { return int64_t{1} << 20; }
  /// The caller's terminal as the node's settings describe it.
  virtual CallerScreen CallerScreenSettings() { return {}; }
};

/// The end of a run.
class Lifecycle {
 public:
  virtual ~Lifecycle() = default;
  /// Restores the terminals and closes what is still open; called once at
  /// the very end, on every path.
  virtual void Shutdown() = 0;
  /// Shows the platform's failure report (after Shutdown).
  virtual void ReportFailure(const std::string& message) = 0;

  /// Called once, last, after a run that wrote a caller's block; the
  /// remote line and both screens are closed by then. Must not wait.
  virtual void RunEnded(const RunEnd& end) { (void)end; }

  /// Runs `work`, which reads files and may hang on one, for at most
  /// `seconds`: ok with its text in *out when it succeeded in time. Here it
  /// runs in place, unbounded.
  virtual Status RunBounded(const std::function<Status(std::string* out)>& work, int seconds,
                            std::string* out) {
    (void)seconds;
    return work(out);
  }
};

/// The whole machine, as the frame holds it; each stage takes only the
/// roles it uses.
class Platform : public Files, public Clock, public Screens, public DropFileSource,
                 public HostEvents, public Lifecycle {};

}  // namespace zarvo
