// SPDX-License-Identifier: MIT
#include "posix/known_settings.h"

#include <algorithm>
#include <cstring>

#include "format/nearest_word.h"

namespace zarvo {

namespace {
constexpr std::string_view kPrefix = "ZARVO_";
constexpr std::string_view kPortPrefix = "ZARVO_COM";
constexpr std::string_view kPortRow = "COM";
}  // namespace

const std::vector<KnownSetting>& KnownSettings() {
  static const std::vector<KnownSetting> kTable = {
      {"DROPFILE", "the host's drop file"},
      {"COM", "what port COMn of the drop file is"},
      {"CONSOLE", "the local screen when the caller is on standard output"},
      {"TELNET", "telnet on the caller's line"},
      {"REMOTE_CHARSET", "the caller's code page"},
      {"CONSOLE_CHARSET", "the local screen's code page"},
      {"LINE_TIMEOUT", "seconds before a line that takes nothing is lost"},
      {"IDLE", "seconds a caller may press no key"},
      {"CONNECT_TIMEOUT", "seconds a tcp: connection may take"},
      {"LOCK_TIMEOUT", "seconds to wait for another node's lock"},
      {"MAX_ANSWER_BYTES", "the most bytes one run adds to the answer file"},
      {"NODE", "the node number"},
      {"ANSWERS", "the answer file"},
      {"ON_ANSWERS", "the command run after each caller's answers"},
      {"HOOK_TIMEOUT", "seconds that command may run"},
      {"SENDMAIL", "the mail transport of zarvo-sysop mail"},
      {"PACKET_PASSWORD", "the packet password of zarvo-sysop post"},
      {"SCREEN", "the caller's screen size"},
      {"PROBE_MS", "how long to wait for the caller's terminal's answer"},
      {"LETTERS", "the letters the caller's screen shows"},
      {"PLAIN", "plain text for the caller"},
      {"RESULTS", "results shown to callers"},
      {"RESULTS_FROM", "the answer files the results are counted from"},
      {"RESULTS_SECONDS", "the longest the reading of the results may take"},
      {"RESUME", "a caller may go on where a run ended early"},
      {"RESUME_DAYS", "how many days a run may be gone on with"},
      // Set by the door for its hook's command, which may start a door again.
      {"EVENT", "for the hook: how the run ended"},
      {"REASON", "for the hook: why it ended early"},
      {"USER", "for the hook: the caller's name"},
      {"ANSWER_FILE", "for the hook: the answer file"},
      {"EXIT_STATUS", "for the hook: the door's exit status"},
  };
  return kTable;
}

namespace {

/// ZARVO_COM1 to ZARVO_COM<kMaxMappedPorts>, no leading zero.
bool IsPortSetting(std::string_view name) {
  if (!name.starts_with(kPortPrefix)) return false;
  const std::string_view digits = name.substr(kPortPrefix.size());
  if (digits.empty() || digits.size() > 2 || digits[0] == '0') return false;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= kMaxMappedPorts;
}

}  // namespace

bool IsKnownSetting(std::string_view name) {
  if (IsPortSetting(name)) return true;
  if (!name.starts_with(kPrefix)) return false;
  const std::string_view rest = name.substr(kPrefix.size());
  for (const KnownSetting& s : KnownSettings())
    if (rest == s.name && rest != kPortRow) return true;
  return false;
}

std::string ClosestKnownSetting(std::string_view name) {
  std::vector<std::string> candidates;
  for (const KnownSetting& s : KnownSettings()) {
    const std::string candidate = std::string(kPrefix) + s.name;
    if (candidate != kPortPrefix) {
      candidates.push_back(candidate);
      continue;
    }
    for (int port = 1; port <= kMaxMappedPorts; ++port)
      candidates.push_back(candidate + std::to_string(port));
  }
  return NearestWord(name, candidates);
}

std::vector<std::string> UnknownSettingReports(const char* const* environment) {
  std::vector<std::string> reports;
  for (const char* const* entry = environment; entry && *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (!equals) continue;
    const std::string_view name(*entry, static_cast<size_t>(equals - *entry));
    if (!name.starts_with(kPrefix) || IsKnownSetting(name)) continue;
    reports.push_back(std::string(name) + " is not a setting of the door (did you mean " +
                      ClosestKnownSetting(name) + "?)");
  }
  return reports;
}

std::vector<std::string> UnusedSettingReports(const CallerDescription& caller,
                                              const RemotePlan& plan, const SettingLookup& lookup,
                                              const Settings& settings) {
  std::vector<std::string> reports;
  auto unused = [&](const std::string& name, const std::string& why) {
    const char* value = lookup(name.c_str());
    if (value && *value) reports.push_back(name + "=" + value + " is not used: " + why);
  };
  const std::string local = "the drop file says the caller is at the local keyboard";
  if (caller.localMode) {
    for (const char* name : {"ZARVO_TELNET", "ZARVO_REMOTE_CHARSET"})
      unused(name, local);
  }
  // The port the drop file names goes unused at a local logon.
  if (const int port = PortNumber(caller.portText); caller.localMode && port > 0)
    unused(std::string(kPortPrefix) + std::to_string(port), local);
  if (!settings.console.empty() && (caller.localMode || !PlanOnStandardStreams(plan)))
    unused("ZARVO_CONSOLE", "the caller is not on standard input and output, so the local screen is "
                            "standard output");
  return reports;
}

}  // namespace zarvo
