// The narrow interface between the door and the machine: channels, keyboard
// events, clock and files. The real door uses the POSIX implementation; the
// tests use a simulated one that records every write.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zarvo {

/// Result of an operation that can fail: ok, or a message naming what failed
/// and why (for the platform's failure report).
struct Status {
  bool ok = true;
  std::string message;
  static Status Ok() { return {}; }
  static Status Fail(std::string m) { return {false, std::move(m)}; }
};

/// What waiting for the caller's next byte produced.
struct ReadOutcome {
  enum Kind {
    kByte,     // `byte` holds the character
    kWake,     // an event may be pending, or the timeout ran out
    kFailure,  // the line failed (end of file, hang-up, read error)
    kLocalFailure,  // writing held bytes to the local screen failed
  };
  Kind kind = kWake;
  unsigned char byte = 0;
  std::string error;  // for a failure: what failed and why
};

/// How the remote line is to be reached.
struct RemoteSpec {
  bool localMode = false;   // the caller sits at the local keyboard
  std::string portText;     // as in the drop file
  std::string baudText;     // as in the drop file
};

/// Wall-clock reading: seconds since midnight of the day the door started
/// (counted on past midnight), and the current date and time texts.
struct ClockReading {
  double seconds = 0;
  std::string date;  // mm-dd-yyyy
  std::string time;  // hh:mm:ss
};

/// A text file read forwards, line by line.
class LineFile {
 public:
  virtual ~LineFile() = default;
  enum Result { kLine, kEnd, kError };
  /// Reads the next line without its line end (LF, or CR LF). A last line
  /// without a line end is returned as a line. On kError, *error holds the
  /// reason. When `keep` is given, at most that many bytes of the line are
  /// stored and *longer tells whether the line had more.
  virtual Result ReadLine(std::string* line, std::string* error,
                          size_t keep = std::string::npos,
                          bool* longer = nullptr) = 0;
  /// Reads on to the next line that is exactly `column` bytes of any kind
  /// followed by `tail`, and stores it in *line: kLine, or kEnd when no such
  /// line is left, or kError. `between` is called before each stretch of
  /// lines is looked at: before every line here; a file that reads large
  /// blocks may call it once per block instead.
  virtual Result FindLine(size_t column, std::string_view tail,
                          const std::function<void()>& between, std::string* line,
                          std::string* error) {
    const size_t size = column + tail.size();
    for (;;) {
      between();
      bool longer = false;
      const Result r = ReadLine(line, error, size, &longer);
      if (r != kLine) return r;
      if (!longer && line->size() == size && line->compare(column, tail.size(), tail) == 0)
        return kLine;
    }
  }
};

/// A file opened for appending; each Append is one write call.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  virtual Status Append(std::string_view bytes) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Clock.
  virtual ClockReading ReadClock() = 0;
  /// Milliseconds of a clock that never jumps; due times of the minute timer.
  virtual int64_t MonotonicMs() = 0;

  // Events. Before ArmSysopKey a sysop interrupt does nothing.
  virtual void ArmSysopKey() = 0;
  /// True once per sysop interrupt since the last call.
  virtual bool TakeSysopKey() = 0;
  /// The number of a termination signal from the host (SIGTERM, SIGHUP), or 0.
  virtual int TakeTermination() = 0;

  // Local screen.
  /// The remote line to come decides where the console is (the door's own
  /// standard output, unless the caller is on it).
  virtual Status OpenConsole(const RemoteSpec& remote) = 0;
  virtual Status WriteConsole(std::string_view bytes) = 0;
  /// Writes anything still held for the local screen and closes it.
  virtual Status CloseConsole() = 0;

  // Caller's line (the local keyboard in local mode).
  virtual Status OpenRemote(const RemoteSpec& line) = 0;
  /// Sends the bytes as they are (the terminal layer adds LF after CR).
  virtual Status WriteRemote(std::string_view bytes) = 0;
  /// Waits up to timeoutMs (negative: without limit) for one byte. Returns
  /// kWake early when an event arrives.
  virtual ReadOutcome ReadRemote(int timeoutMs) = 0;
  /// Closes the line; when holdPort is 1 or 2, leaves DTR and RTS of that
  /// port up.
  virtual void CloseRemote(int holdPort) = 0;

  // Files in the current directory, by their fixed names.
  virtual std::unique_ptr<LineFile> OpenForReading(const std::string& name,
                                                   std::string* error) = 0;
  virtual std::unique_ptr<AppendFile> OpenForAppending(const std::string& name,
                                                       std::string* error) = 0;

  /// Restores the terminals and closes what is still open; called once at
  /// the very end, on every path.
  virtual void Shutdown() = 0;
  /// Shows the platform's failure report (after Shutdown).
  virtual void ReportFailure(const std::string& message) = 0;
};

}  // namespace zarvo
