// SPDX-License-Identifier: MIT
#include "sim_platform.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "posix/files.h"

namespace zarvo::test {

namespace {

/// A civil date `days` after the given one.
void AddDays(int* y, int* m, int* d, int days) {
  static const int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  auto length = [](int year, int month) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kLength[month - 1];
  };
  while (days-- > 0) {
    if (++*d > length(*y, *m)) {
      *d = 1;
      if (++*m > 12) {
        *m = 1;
        ++*y;
      }
    }
  }
}

}  // namespace

class SimAppendFile : public AppendFile {
 public:
  SimAppendFile(SimPlatform& sim, std::string name) : sim_(sim), name_(std::move(name)) {}
  Status Append(std::string_view bytes) override {
    const int k = ++sim_.appends_[name_];
    auto fail = sim_.failAppend.find(name_);
    if (fail != sim_.failAppend.end() && fail->second == k)
      return Status::Fail("No space left on device");
    sim_.files[name_].append(bytes);
    sim_.Record(name_, bytes);
    return Status::Ok();
  }

 private:
  SimPlatform& sim_;
  std::string name_;
};

SimPlatform::SimPlatform() = default;

SimPlatform& SimPlatform::Type(const std::string& bytes) {
  for (char c : bytes) steps_.push_back({Step::kByte, static_cast<unsigned char>(c)});
  return *this;
}

SimPlatform& SimPlatform::Idle(double seconds) {
  steps_.push_back({Step::kIdle, 0, seconds});
  return *this;
}

SimPlatform& SimPlatform::SysopKey() {
  steps_.push_back({Step::kSysop});
  return *this;
}

SimPlatform& SimPlatform::HangUp() {
  steps_.push_back({Step::kHangUp});
  return *this;
}

SimPlatform& SimPlatform::Signal(int number) {
  steps_.push_back({Step::kSignal, 0, 0, number});
  return *this;
}

std::string SimPlatform::Bytes(const std::string& channel) const {
  std::string out;
  for (const auto& w : transcript)
    if (w.channel == channel) out += w.bytes;
  return out;
}

void SimPlatform::Record(const std::string& channel, std::string_view bytes) {
  Write w{channel, std::string(bytes)};
  if (onWrite) onWrite(w);
  transcript.push_back(std::move(w));
}

ClockReading SimPlatform::ReadClock() {
  ClockReading r;
  r.seconds = clock;
  const double whole = std::floor(clock);
  const int days = static_cast<int>(std::floor(whole / 86400));
  const int inDay = static_cast<int>(whole - days * 86400.0);
  int y = year, m = month, d = day;
  AddDays(&y, &m, &d, days);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", m, d, y);
  r.date = text;
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", inDay / 3600, inDay / 60 % 60, inDay % 60);
  r.time = text;
  return r;
}

int64_t SimPlatform::MonotonicMs() {
  ++clockReadings;
  return std::llround(clock * 1000);
}

bool SimPlatform::TakeSysopKey() {
  const bool pending = sysopPending_;
  sysopPending_ = false;
  return pending;
}

int SimPlatform::TakeTermination() {
  const int t = termination_;
  termination_ = 0;
  return t;
}

Status SimPlatform::OpenLocal(const CallerDescription&) { return Status::Ok(); }

Status SimPlatform::LocalWrite(std::string_view bytes) {
  Record(kLocal, bytes);
  return Status::Ok();
}

Status SimPlatform::OpenRemote(const CallerDescription& caller) {
  remoteRequest = caller;
  if (!remoteOpenError.empty()) return Status::Fail(remoteOpenError);
  remoteOpened = true;
  return Status::Ok();
}

Status SimPlatform::RemoteWrite(std::string_view bytes, size_t* sent, int) {
  *sent = 0;
  if (++remoteWrites == remoteLostAtWrite) return Status::RemoteLost("Broken pipe");
  if (remotePiece > 0 && bytes.size() > remotePiece) bytes = bytes.substr(0, remotePiece);
  Record(kRemote, bytes);
  *sent = bytes.size();
  return Status::Ok();
}

Status SimPlatform::ReadRemote(int timeoutMs, int* byte) {
  *byte = -1;
  ++waits;
  if (steps_.empty()) return Status::RemoteLost("the test's input ran out");
  Step& step = steps_.front();
  switch (step.kind) {
    case Step::kByte:
      *byte = step.byte;
      steps_.pop_front();
      break;
    case Step::kIdle:
      if (timeoutMs >= 0 && step.seconds * 1000 > timeoutMs) {
        clock += timeoutMs / 1000.0;
        step.seconds -= timeoutMs / 1000.0;
      } else {
        clock += step.seconds;
        steps_.pop_front();
      }
      break;
    case Step::kSysop:
      if (sysopArmed) sysopPending_ = true;
      steps_.pop_front();
      break;
    case Step::kHangUp:
      return Status::RemoteLost("Input/output error");
    case Step::kSignal:
      termination_ = step.signal;
      steps_.pop_front();
      break;
  }
  return Status::Ok();
}

void SimPlatform::CloseRemote(int holdPort) {
  remoteClosed = true;
  heldPort = holdPort;
}

Status SimPlatform::OpenForReading(const std::string& name, std::unique_ptr<LineFile>* file) {
  if (auto e = openErrors.find(name); e != openErrors.end()) return Status::Fail(e->second);
  auto f = files.find(name);
  if (f == files.end()) return Status::Fail("No such file or directory");
  // The real line reader, over an in-memory file.
  const int fd = memfd_create("sim", MFD_CLOEXEC);
  WriteAll(fd, f->second);
  lseek(fd, 0, SEEK_SET);
  *file = std::make_unique<FdLineFile>(fd);
  return Status::Ok();
}

Status SimPlatform::OpenForAppending(const std::string& name, std::unique_ptr<AppendFile>* file) {
  if (auto e = openErrors.find(name); e != openErrors.end()) return Status::Fail(e->second);
  files[name];  // created when missing
  *file = std::make_unique<SimAppendFile>(*this, name);
  return Status::Ok();
}

std::string DropFile(const std::string& userName, const std::string& baud,
                     const std::string& port, const std::string& minutes,
                     const std::string& graphics) {
  return CrLf({"1", userName, "CITY", "555-0100", baud, port, minutes, "10", "0", graphics,
               "0", "0", "0", "0", "0", "0"});
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace zarvo::test
