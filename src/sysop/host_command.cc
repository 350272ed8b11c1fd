// SPDX-License-Identifier: MIT
#include "sysop/host_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>

#include "core/clock.h"
#include "dropfile/drop_file.h"
#include "format/answer_layout.h"
#include "posix/clock.h"
#include "posix/host_source.h"
#include "posix/known_settings.h"
#include "posix/remote_plan.h"
#include "posix/settings.h"
#include "posix/signals.h"
#include "register/participation_register.h"
#include "sysop/text_output.h"

namespace zarvo::sysop {

namespace {

bool IsAnsi(const DropInfo& info) {
  return !info.graphicsFlag.empty() && info.graphicsFlag[0] == 'T';
}

/// Where the door will take the caller's screen size from.
std::string ScreenSource(const DropInfo& info, const CallerScreen& screen, bool telnet) {
  if (!screen.autoSize) {
    std::string size = std::to_string(screen.width);
    if (screen.height) {
      size += 'x';
      size += std::to_string(screen.height);
    } else {
      size += " columns";
    }
    return size + " (ZARVO_SCREEN)";
  }
  std::string from;
  if (telnet) from = "the telnet window size, else ";
  if (UsableSize(info.screenWidth, info.screenHeight) && info.screenHeight > 0)
    return from + std::to_string(info.screenWidth) + "x" + std::to_string(info.screenHeight) +
           " (the drop file)";
  if (IsAnsi(info))
    return from + "the cursor position, else 80x25 (waits up to " +
           std::to_string(screen.probeMs) + " ms)";
  return from + "80 columns (no ANSI to ask with)";
}

}  // namespace

namespace {

class Rows {
 public:
  static constexpr size_t kWidth = 19;  // the longest label and a space
  explicit Rows(std::ostream& out) : out_(out) {}
  void Row(const std::string& label, const std::string& value) {
    out_ << label << ':' << std::string(label.size() < kWidth ? kWidth - label.size() : 1, ' ') << value
         << '\n';
  }

 private:
  std::ostream& out_;
};

std::string Clock(int64_t seconds) {
  const int64_t day = ((seconds % 86400) + 86400) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(day / 3600),
                static_cast<int>(day / 60 % 60), static_cast<int>(day % 60));
  std::string out = text;
  if (seconds >= 86400) out += " tomorrow";
  if (seconds < 0) out += " yesterday";
  return out;
}

/// How the door reaches the caller, and why, where the drop file leaves
/// the choice to the port settings.
std::string LineText(const DropInfo& info, const RemotePlan& plan, const SettingLookup& lookup) {
  if (!info.lineChoice.empty()) return info.lineChoice;
  if (plan.kind == RemotePlan::Kind::kKeyboard)
    return "the local keyboard: the drop file says local";
  if (plan.port == 0) return plan.name;
  const std::string setting = "ZARVO_COM" + std::to_string(plan.port);
  const char* value = lookup(setting.c_str());
  return "COM" + std::to_string(plan.port) + " is " + plan.mapping.text + ": " +
         (value ? setting + "=" + value : setting + " is not set");
}

/// True when a report is about one numbered descriptor.
bool NamesADescriptor(std::string_view report) {
  constexpr std::string_view kWord = "descriptor ";
  for (size_t at = report.find(kWord); at != std::string_view::npos;
       at = report.find(kWord, at + 1)) {
    const size_t digit = at + kWord.size();
    if (digit < report.size() && report[digit] >= '0' && report[digit] <= '9') return true;
  }
  return false;
}

}  // namespace

int RunHost(const HostOptions& options, std::ostream& out, std::ostream& err) {
  if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) {
    err << "zarvo-sysop: cannot enter " << options.dir << ": " << std::strerror(errno) << '\n';
    return 2;
  }
  // The door holds its wake-up pipe before it reads the drop file; so does
  // this, so a drop file naming it is refused as the door refuses it.
  OpenWakePipe();
  const SettingLookup lookup = EnvironmentLookup();
  const Settings settings = ReadSettings(lookup);
  PosixHostSource source(lookup);
  Rows rows(out);
  // What the door would warn of, said last, before any report of the door's.
  std::vector<std::string> warnings = UnknownSettingReports(environ);
  auto warn = [&] {
    for (const std::string& w : source.warnings()) warnings.push_back(w);
    for (const std::string& w : warnings) out << "warning: " << w << '\n';
    return !warnings.empty();
  };
  auto doorFails = [&](const std::string& report) {
    (void)warn();
    // Started from a shell, this program holds none of the descriptors the
    // host passes the door, and its own wake-up pipe takes the first free
    // numbers: say so, or the sysop chases a fault the host would not show.
    if (NamesADescriptor(report))
      out << "note: descriptors are looked at as this program inherited them; to check the "
             "ones the host passes, let the host start zarvo-sysop host in the door's place\n";
    out.flush();
    err << "zarvo: " << report << '\n';
    return 1;
  };

  DropFormat format = DropFormat::kUnknown;
  std::string how;
  const std::string path = DropFileNamed(source, &format, &how);
  rows.Row("drop file", path + " (" + FormatName(format) +
                            (how.empty() ? ", the default" : ", named by " + how) + ")");
  RunFacts facts;
  facts.startTime = static_cast<int32_t>(RoundHalfEven(WallClock().Read().seconds));
  if (Status s = ReadHostFacts(source, &facts); !s.ok) return doorFails(s.message);
  const DropInfo& info = facts.dropInfo;
  RemotePlan plan;
  if (Status s = PlanRemote(info, lookup, settings, &plan); !s.ok) return doorFails(s.message);

  for (const std::string& w : UnusedSettingReports(info, plan, lookup, settings)) source.Warn(w);
  rows.Row("user name", ShownName(info.userName, LocaleIsUtf8()));
  rows.Row("graphics", info.graphicsFlag);
  rows.Row("caller's line", LineText(info, plan, lookup));
  const bool keyboard = plan.kind == RemotePlan::Kind::kKeyboard;
  if (!keyboard) {
    const bool telnet = PlannedTelnet(plan, settings);
    std::string why;
    if (settings.telnet)
      why = " (ZARVO_TELNET)";
    else if (plan.kind == RemotePlan::Kind::kStdio)
      // Said of this program's standard input; the host gives the door its own.
      why = " (on when the host gives standard input as a socket)";
    rows.Row("telnet", std::string(telnet ? "on" : "off") + why);
    std::string page = plan.remoteUtf8 ? "UTF-8" : "CP437";
    if (settings.remoteCharsetSet)
      page += " (ZARVO_REMOTE_CHARSET)";
    else if (info.charsetUtf8 >= 0)
      page += " (the drop file)";
    else if (settings.screen.charsetAuto)
      page = IsAnsi(info) ? "asked: UTF-8 when a zero-width character moves nothing, else CP437 "
                            "(ZARVO_REMOTE_CHARSET=auto)"
                          : "CP437 (ZARVO_REMOTE_CHARSET=auto, but no ANSI to ask with)";
    rows.Row("caller's code page", page);
    // Shown once the sysop sets it: without it the door asks nothing.
    if (settings.screen.autoSize || settings.screen.width)
      rows.Row("caller's screen", ScreenSource(info, settings.screen, telnet));
  }
  const bool stdio = PlanOnStandardStreams(plan);
  std::string screen = stdio ? (settings.console.empty() ? "none (the caller is on standard output)"
                                                         : settings.console + " (ZARVO_CONSOLE)")
                             : "standard output";
  rows.Row("local screen", screen);
  rows.Row("screen code page", settings.consoleUtf8 ? (*settings.consoleUtf8 ? "UTF-8" : "CP437")
                                                    : "as the terminal's locale says");
  const int64_t left = static_cast<int64_t>(info.deadline) - facts.startTime;
  rows.Row("deadline", Clock(info.deadline) + " (" + std::to_string(left / 60) + " minutes from now)");
  rows.Row("node", facts.node ? std::to_string(facts.node) : "none");
  rows.Row("answer file", facts.answerPath);
  rows.Row("register", kRegisterName);
  rows.Row("script", kScriptName);
  // The door stops at a script it cannot open, before the first question.
  std::unique_ptr<LineFile> script;
  if (Status s = source.OpenForReading(kScriptName, &script); !s.ok)
    return doorFails(std::string(kScriptName) + " cannot be opened: " + s.message);
  return warn() ? 1 : 0;
}

}  // namespace zarvo::sysop
