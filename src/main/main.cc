// SPDX-License-Identifier: MIT
// zarvo: a questionnaire door for bulletin-board hosts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "dropfile/host_drop_files.h"
#include "format/about.h"
#include "format/text_case.h"
#include "main/door.h"
#include "posix/known_settings.h"
#include "posix/posix_platform.h"
#include "answers/door_block.h"

namespace {

const char kHelpHead[] =
    "Usage: zarvo [/NOINDENT] [/NONUM] [/O] [/D]\n"
    "       zarvo --help | --version\n"
    "\n"
    "A questionnaire door: run by a board host while a caller is on line, in the\n"
    "node's directory, where the host wrote the drop file (SFDOORS.DAT) and where\n"
    "the question script ZARVO.QUE is. Answers are appended to ZARVO.ANS, every\n"
    "completed run to the register zarvo.dat.\n"
    "\n"
    "  /NOINDENT  answer lines in ZARVO.ANS have no four-space indent\n"
    "  /NONUM     no question numbers in ZARVO.ANS\n"
    "  /O         a caller may answer only once\n"
    "  /D         a caller may answer only once a day\n"
    "\n";

/// The help's last paragraph, the other hosts' drop files from the formats'
/// table, in lines of at most 79 columns.
std::string HelpSettings() {
  const std::string text =
      "Switches may be typed in any case. ZARVO_DROPFILE names another host's drop file (" +
      zarvo::HostDropFileExamples() +
      "); ZARVO_COM<n> says what port COMn is (a device, stdio, fd:<N> or tcp:<host>:<port>). "
      "ZARVO_ON_ANSWERS names a command run after each caller's answers are written. See "
      "zarvo(1) and zarvo(5).";
  std::string out, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && line.size() + 1 + word.size() > 79) {
      out += line + '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + line + "\n\n";
}

/// True when the command line is exactly the one word `option`; a board
/// always passes its switches, so this never takes a caller's run.
bool OnlyArgument(int argc, char** argv, const char* option) {
  return argc == 2 && std::strcmp(argv[1], option) == 0;
}

/// True when some argument asks for the help: no board passes these, and a
/// sysop who types one wants the help, not a run against a missing drop file.
bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (zarvo::EqualNoCase(argv[i], "--help") || zarvo::EqualNoCase(argv[i], "-h") ||
        std::strcmp(argv[i], "/?") == 0)
      return true;
  return false;
}

/// True when `argument` names a file or directory that exists.
bool NamesAPath(const char* argument) {
  struct stat st;
  return stat(argument, &st) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv))
    return std::printf("%s%s%s", kHelpHead, HelpSettings().c_str(), zarvo::kBugReportLine) < 0 ||
           std::fflush(stdout) != 0;
  if (OnlyArgument(argc, argv, "--version"))
    return std::printf("zarvo %s\n%s", zarvo::kVersion, zarvo::kCopyrightLines) < 0 ||
           std::fflush(stdout) != 0;
  zarvo::PosixPlatform platform;
  // A mistyped name is said before any report of what failed for want of it.
  platform.WarnOnceRemoteKnown(zarvo::UnknownSettingReports(environ));
  // A wrong setting ends the run before anything is opened or written.
  if (const zarvo::Status& wrong = platform.SettingsFailure(); !wrong.ok) {
    platform.ReportFailure(wrong.message);
    return zarvo::kExitFailure;
  }
  // The hook reads the caller's block as `zarvo-sysop answers --json` tells
  // it, found again in the answer file by the same reader.
  platform.SetBlockEncoder([](const zarvo::RunEnd& end, const std::string& script,
                              const std::string& answers, std::string* json) {
    return zarvo::answers::FindBlockJson({script, answers, end.userName, end.date, end.time}, json);
  });
  try {
    // Hosts pass paths (the node directory, the drop file): a switch is not
    // looked for inside one, or /opt/bbs/node1 would mean /O.
    std::vector<std::string> paths;
    const std::string tail = zarvo::JoinArguments(argc, argv, NamesAPath, &paths);
    for (const std::string& path : paths)
      platform.Notice("the argument " + path + " names a file or directory: no switch is read from it");
    return zarvo::RunDoor(platform, tail);
  } catch (const std::exception& e) {
    // Outside the run itself (setting the door up, closing its files): the
    // terminals are restored all the same.
    platform.Shutdown();
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    platform.ReportFailure(memory ? "out of memory" : e.what());
    return zarvo::kExitFailure;
  }
}
