// SPDX-License-Identifier: MIT
#include "posix/posix_platform.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "codec/telnet.h"
#include "format/answer_layout.h"
#include "format/register_record.h"
#include "posix/bounded_work.h"
#include "posix/files.h"
#include "posix/host_source.h"
#include "posix/known_settings.h"
#include "posix/remote_plan.h"
#include "posix/report_router.h"
#include "posix/signals.h"

namespace zarvo {

PosixPlatform::PosixPlatform(SettingLookup lookup)
    : lookup_(std::move(lookup)), settings_(ReadSettings(lookup_)) {
  InstallSignalHandlers();
  screen_.LetGoBeforeWaits(&appends_);
  remote_.LetGoBeforeWaits(&appends_);
}

PosixPlatform::~PosixPlatform() { Shutdown(); }

Status PosixPlatform::OpenForReading(const std::string& name, std::unique_ptr<LineFile>* file) {
  // The script and the register are the door's own: plain files only. The
  // drop file is the host's, and may be a FIFO it writes into.
  const bool own = name == kScriptName || name == kRegisterName;
  return OpenLineFile(name, file, own, &appends_);
}

namespace {

/// An append that may wait for another node's lock: what the screens were
/// given goes out first, so the sysop sees where the door stands.
class ShownAppendFile : public AppendFile {
 public:
  ShownAppendFile(std::unique_ptr<AppendFile> inner, std::function<void()> show)
      : inner_(std::move(inner)), show_(std::move(show)) {}
  Status Append(std::string_view bytes) override {
    show_();
    return inner_->Append(bytes);
  }
  bool Unsettled() const override { return inner_->Unsettled(); }
  Status Settle() override { return inner_->Settle(); }
  Status Close() override { return inner_->Close(); }

 private:
  std::unique_ptr<AppendFile> inner_;
  std::function<void()> show_;
};

/// True when the planned remote line opens without waiting and is not the local
/// screen's own terminal, whose one stream shows both screens in the order
/// they are written.
bool RemoteIsAnotherTerminal(const RemotePlan& plan) {
  if (plan.kind != RemotePlan::Kind::kDevice && plan.kind != RemotePlan::Kind::kDescriptor)
    return false;
  struct stat line, out;
  if (fstat(STDOUT_FILENO, &out) != 0) return false;
  const int found = plan.kind == RemotePlan::Kind::kDevice ? stat(plan.path.c_str(), &line)
                                                           : fstat(plan.fd, &line);
  if (found != 0) return false;
  // The controlling terminal and /dev/console may be standard output's too.
  return !S_ISCHR(line.st_mode) || (major(line.st_rdev) != 5 && line.st_rdev != out.st_rdev);
}

}  // namespace

Status PosixPlatform::OpenForAppending(const std::string& name,
                                       std::unique_ptr<AppendFile>* file) {
  AppendBounds bounds;
  bounds.lockTimeoutMs = settings_.lockTimeoutSeconds * 1000;
  Status s = appends_.Open(name, file, bounds);
  if (s.ok) {
    // Both screens, in order; a screen or the remote line that fails is reported at
    // its next write or wait.
    *file = std::make_unique<ShownAppendFile>(std::move(*file), [this] {
      bool done = false;
      (void)FlushOutput(-1, &done);  // one try: a slow remote line does not hold the file
    });
  }
  return s;
}

Status PosixPlatform::OpenLocal(const CallerDescription& caller) {
  RemotePlan plan;
  const bool planned = PlanRemote(caller, lookup_, settings_, &plan).ok;
  const bool callerOnStdout = planned && PlanOnStandardStreams(plan);
  // A remote line that opens without waiting is greeted before the local screen
  // is set up (its locale and terminal); one that may take a while to
  // reach, and the keyboard, find it set up as before.
  const bool later = planned && RemoteIsAnotherTerminal(plan);
  if (!callerOnStdout) return screen_.OpenStandardOutput(saved_, settings_.consoleUtf8,
                                                           settings_.lineTimeoutSeconds * 1000,
                                                           later);
  // The local screen is a spectator elsewhere, or nowhere.
  if (!settings_.console.empty())
    screen_.OpenSpectator(settings_.console, saved_, settings_.consoleUtf8);
  return Status::Ok();
}

Status PosixPlatform::OpenRemote(const CallerDescription& caller) {
  Status s = remote_.Open(caller);
  // The local screen's bytes wait with the caller's for the next key.
  if (remote_.open() && !remote_.keyboard()) screen_.Gather(true);
  Input::Decoding decoding;
  decoding.keyboard = remote_.keyboard();
  decoding.erase = remote_.erase();
  decoding.telnet = remote_.telnet();
  // The letters of code page 437 come from a UTF-8 terminal as UTF-8.
  decoding.utf8Keys =
      settings_.screen.cp437Letters && (remote_.keyboard() ? screen_.utf8() : remote_.utf8());
  // faketime speeds up the waits' timeouts but not the timers (setitimer,
  // alarm, timer_settime) the blocking read is woken by: with a faked
  // clock the door waits in epoll.
  // So it does for the local keyboard, whose escape keys are timed.
  const char* preload = lookup_("LD_PRELOAD");
  const bool fakedClock = preload && std::strstr(preload, "faketime");
  decoding.wokenRead = !remote_.keyboard() && !fakedClock;
  input_.Start(decoding);
  if (settings_.screen.autoSize) input_.WatchReports();
  return s;
}

Status PosixPlatform::FlushAll() {
  bool flushed = false;
  while (!flushed) {
    if (Status s = output_.Flush(-1, &flushed); !s.ok) return s;
  }
  return Status::Ok();
}

Status PosixPlatform::SendToTerminal(std::string_view bytes) {
  if (Status s = FlushAll(); !s.ok) return s;
  return remote_.SendRaw(bytes);
}

Status PosixPlatform::SetRemoteUtf8(bool utf8) {
  // What was written before goes out in the code page it was written for.
  if (Status s = FlushAll(); !s.ok) return s;
  remote_.SetUtf8(utf8);
  input_.SetUtf8Keys(settings_.screen.cp437Letters && utf8);
  return Status::Ok();
}

Status PosixPlatform::ReadRemote(int timeoutMs, int* byte) {
  *byte = -1;
  const int fd = remote_.in();
  if (fd < 0) return Status::RemoteLost("the line is not open");
  while (input_.pending()) {
    const int c = input_.Decode();
    // A protocol reply for the caller only; its line ends are CR LF already.
    if (input_.TakeAreYouThere()) output_.Reply(kTelnetAreYouThereReply);
    if (c >= 0) {
      *byte = c;
      return Status::Ok();
    }
    // What the terminal told is looked at before the door waits again.
    if (input_.ReportsWaiting()) return Status::Ok();
  }
  // Everything gathered reaches the screens before the door waits. When
  // the remote line took too little, the door acts on its events, then waits.
  bool flushed = false;
  if (Status s = output_.Flush(-1, &flushed); !s.ok || !flushed) return s;
  return input_.Wait(fd, timeoutMs);
}

void PosixPlatform::CloseRemoteLine(int holdPort) {
  output_.Finish();
  input_.Close();
  remote_.Close(holdPort);
  screen_.Gather(false);  // what is still held goes out before anything new
}

std::string PosixPlatform::DropFilePath() {
  const char* path = lookup_("ZARVO_DROPFILE");
  return path ? path : "";
}

std::string PosixPlatform::HostSetting(const char* name) {
  const char* value = lookup_(name);
  return value ? value : "";
}

Platform::DescriptorKind PosixPlatform::InheritedDescriptor(int fd) {
  return DescribeDescriptor(fd);
}

int64_t PosixPlatform::UnixSeconds() { return static_cast<int64_t>(time(nullptr)); }

void PosixPlatform::Notice(const std::string& text) {
  (void)screen_.FlushEarly();  // a screen that fails says so at its next write
  LogNotice(text, false);
}

void PosixPlatform::Warn(const std::string& text) {
  (void)screen_.FlushEarly();
  RouteWarning(text, CallerOnStandardStreams(), settings_.console);
}

void PosixPlatform::WarnOnceRemoteKnown(std::vector<std::string> warnings) {
  for (std::string& w : warnings) held_.push_back(std::move(w));
}

void PosixPlatform::SayHeldWarnings() {
  std::vector<std::string> held;
  held.swap(held_);
  for (const std::string& w : held) Warn(w);
}

void PosixPlatform::RemoteKnown(const CallerDescription& caller) {
  RemotePlan plan;
  const bool planned = PlanRemote(caller, lookup_, settings_, &plan).ok;
  callerOnStdio_ = planned && PlanOnStandardStreams(plan);
  SayHeldWarnings();
  if (planned)
    for (const std::string& unused : UnusedSettingReports(caller, plan, lookup_, settings_))
      Warn(unused);
}

void PosixPlatform::ArmSysopKey() { ArmSysopSignal(); }
bool PosixPlatform::TakeSysopKey() { return TakeSysopSignal(); }
int PosixPlatform::TakeTermination() { return TakeTerminationSignal(); }

Status PosixPlatform::CheckSpectatorIsNot(const std::string& name) {
  if (settings_.console.empty()) return Status::Ok();
  const std::string spectator = settings_.console;  // a copy: the setting is cleared below
  if (!SpectatorIsFile(spectator, name)) return Status::Ok();
  // The report must not go there either.
  settings_.console.clear();
  return Status::Fail("ZARVO_CONSOLE=" + spectator + ": that is " + name +
                      "; the local screen must go elsewhere");
}

void PosixPlatform::Shutdown() {
  SayHeldWarnings();  // a run that ended before the drop file named the remote line
  CloseRemoteLine(0);
  (void)CloseLocal();  // the end: a screen that is gone has nothing to tell
  remote_.DropSysopKeys();
  saved_.RestoreAll();
}

bool PosixPlatform::CallerOnStandardStreams() const {
  // Before the drop file names the port: any port mapped to stdio counts.
  return remote_.onStandardStreams() || callerOnStdio_ || screen_.spectator() ||
         AnyPortOnStandardStreams(lookup_);
}

void PosixPlatform::ReportFailure(const std::string& message) {
  SayHeldWarnings();
  (void)screen_.FlushEarly();
  RouteReport(message, CallerOnStandardStreams(), settings_.console);
}

Status PosixPlatform::RunBounded(const std::function<Status(std::string*)>& work, int seconds,
                                 std::string* out) {
  return RunInChild(work, seconds, out);
}

void PosixPlatform::RunEnded(const RunEnd& end) {
  if (settings_.onAnswers.empty()) return;
  LaunchHook(RunEndJob(end, settings_.onAnswers, settings_.hookTimeoutSeconds, encoder_));
}

}  // namespace zarvo
