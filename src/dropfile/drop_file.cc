// SPDX-License-Identifier: MIT
#include "dropfile/drop_file.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "dropfile/host_drop_files.h"
#include "format/base_name.h"

namespace zarvo {

bool StartsWithNumber(std::string_view line) {
  size_t i = line.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (line[i] == '+' || line[i] == '-') ++i;
  if (i < line.size() && line[i] == '.') ++i;
  return i < line.size() && line[i] >= '0' && line[i] <= '9';
}

namespace {

// A drop file's lines are short; a longer one is no drop file line. Reading
// stops there, so a file that never ends a line (/dev/zero) cannot hold
// the node.
constexpr size_t kLongest = 64 * 1024;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// A drop file's lines, however an editor or a host wrote it: a UTF-8
/// byte-order mark before the first line is no part of it, and a file whose
/// first line holds a lone CR ends its lines with CR alone.
class DropLines {
 public:
  explicit DropLines(LineFile& file) : file_(file) {}

  /// The next line, read no further than kLongest bytes and one more;
  /// *tooLong when the line goes on past kLongest.
  Status Next(std::string* line, bool* end, bool* tooLong) {
    *end = *tooLong = false;
    if (!held_.empty()) {
      *line = std::move(held_.front());
      held_.erase(held_.begin());
      return Status::Ok();
    }
    bool more = false;
    Status s = file_.ReadPiece(line, end, kLongest + 1, &more);
    *tooLong = s.ok && !*end && (more || line->size() > kLongest);
    if (!s.ok || *end || *tooLong) return s;
    if (first_) {
      first_ = false;
      if (line->starts_with(kByteOrderMark)) line->erase(0, kByteOrderMark.size());
      crOnly_ = line->find('\r') != std::string::npos;
    }
    if (crOnly_) Split(line);
    return s;
  }

 private:
  /// Keeps what follows the line's first CR as the lines to come; a CR at
  /// the very end only ends the last of them.
  void Split(std::string* line) {
    const size_t cr = line->find('\r');
    if (cr == std::string::npos) return;
    std::string rest = line->substr(cr + 1);
    line->resize(cr);
    for (size_t from = 0; from < rest.size();) {
      const size_t next = rest.find('\r', from);
      const size_t to = next == std::string::npos ? rest.size() : next;
      held_.push_back(rest.substr(from, to - from));
      if (next == std::string::npos) break;
      from = next + 1;
    }
  }

  LineFile& file_;
  bool first_ = true;
  bool crOnly_ = false;
  std::vector<std::string> held_;
};

std::string TooLong(const std::string& name, size_t number) {
  return name + " line " + std::to_string(number) + ": longer than " + std::to_string(kLongest) +
         " bytes";
}

/// SFDOORS.DAT, opened as `path`.
Status ReadSfDoors(DropFileSource& source, const std::string& path, int32_t startTime,
                   DropInfo* info) {
  std::unique_ptr<LineFile> file;
  Status s = source.OpenForReading(path, &file);
  if (!s.ok) return Status::Fail("cannot open " + path + ": " + s.message);
  double minutes = 0;
  DropLines lines(*file);
  for (int number = 1; number <= 16; ++number) {
    std::string line;
    bool end = false, tooLong = false;
    s = lines.Next(&line, &end, &tooLong);
    if (!s.ok) return Status::Fail("cannot read " + path + ": " + s.message);
    if (tooLong) return Status::Fail(TooLong(std::string(BaseName(path)), static_cast<size_t>(number)));
    if (end)
      return Status::Fail(std::string(kDropFileName) + " has only " +
                          std::to_string(number - 1) + " lines; 16 are needed");
    switch (number) {
      case 2: info->userName = std::move(line); break;
      case 5: info->baudText = std::move(line); break;
      case 6: info->portText = std::move(line); break;
      case 7:
        minutes = ParseMinutes(line);
        // The door counts it as no time left; the sysop should hear why.
        if (!StartsWithNumber(line))
          info->findings.push_back(std::string(kDropFileName) + " line 7: " +
                                   (line.empty() ? std::string("no logon time")
                                                 : "not a number of minutes: " + line) +
                                   " (taken as 0 minutes)");
        break;
      case 10: info->graphicsFlag = std::move(line); break;
      default: break;
    }
  }
  auto deadline = ComputeDeadline(startTime, minutes);
  if (!deadline)
    return Status::Fail(std::string(kDropFileName) + ": the logon time on line 7 is out of range");
  info->deadline = *deadline;
  info->localMode = info->baudText == "0";
  info->portSource =
      std::string(kDropFileName) + " line " + std::to_string(PortLine(DropFormat::kSfDoors));
  return Status::Ok();
}


Status ReadHostFile(DropFileSource& source, const std::string& path, DropFormat format,
                    int32_t startTime, DropInfo* info) {
  const DropFormatKind& kind = *FindDropFormat(format);
  const std::string name = kind.pathSetting ? std::string(kind.name) : std::string(BaseName(path));
  std::vector<std::string> lines;
  {
    std::unique_ptr<LineFile> file;
    Status s = source.OpenForReading(path, &file);
    if (!s.ok) return Status::Fail("cannot open " + path + ": " + s.message);
    DropLines reader(*file);
    for (size_t number = 1; number <= LinesRead(format); ++number) {
      std::string line;
      bool end = false, tooLong = false;
      s = reader.Next(&line, &end, &tooLong);
      if (!s.ok) return Status::Fail("cannot read " + path + ": " + s.message);
      if (end) break;
      if (tooLong) return Status::Fail(TooLong(name, number));
      lines.push_back(std::move(line));
    }
  }  // closed before the descriptors are looked at
  HostDropValues values;
  if (Status s = ParseHostDropFile(format, name, lines, &values); !s.ok) return s;
  if (values.logoffGiven)
    values.minutes = static_cast<double>(values.logoffUnix - source.UnixSeconds()) / 60.0;
  int32_t deadline = 0;
  if (Status s = HostDeadline(values, name, startTime, &deadline); !s.ok) return s;
  std::string choice;
  if (kind.chooseRemote) {
    if (Status s = kind.chooseRemote(source, name, &values, &choice); !s.ok) return s;
  }
  // Local mode reads the keyboard on standard input and shows the local
  // screen on standard output: a caller's socket there would see it all.
  if (values.localMode &&
      source.InheritedDescriptor(0) == DropFileSource::DescriptorKind::kSocket)
    return Status::Fail(name + " line " + std::to_string(ConnectionLine(format)) +
                        ": local mode, but standard input is a socket");
  static_cast<CallerDescription&>(*info) = std::move(values);
  info->deadline = deadline;
  info->localMode = values.localMode;
  info->remoteFd = values.remote == RemoteKind::kFd ? values.remoteFd : -1;
  info->remoteIsTelnet = values.remoteIsTelnet;
  info->remoteIsStdio = values.remote == RemoteKind::kStdio;
  info->remotePath = values.remote == RemoteKind::kDevice ? values.remotePath : "";
  info->charsetUtf8 = values.charsetUtf8;
  info->screenWidth = values.screenWidth;
  info->screenHeight = values.screenHeight;
  info->node = values.node;
  info->lineChoice = std::move(choice);
  if (const int port = PortLine(format); port > 0 && values.remote == RemoteKind::kPort)
    info->portSource = name + " line " + std::to_string(port);
  return Status::Ok();
}

/// ZARVO_ANSWERS with %N as the node and %% as one %.
Status AnswerPath(const std::string& setting, int node, std::string* path) {
  const std::string shown = "ZARVO_ANSWERS=" + setting;
  path->clear();
  for (size_t i = 0; i < setting.size(); ++i) {
    if (setting[i] != '%') {
      *path += setting[i];
      continue;
    }
    const char next = i + 1 < setting.size() ? setting[i + 1] : '\0';
    if (next == '%') {
      *path += '%';
    } else if (next == 'N') {
      if (node == 0)
        return Status::Fail(shown + ": %N, but no node number is known (the drop file gives "
                                    "none and ZARVO_NODE is not set)");
      *path += std::to_string(node);
    } else {
      return Status::Fail(shown + ": % stands only in %N (the node number) or %% (a %)");
    }
    ++i;
  }
  if (path->back() == '/') return Status::Fail(shown + ": names a directory, not a file");
  return Status::Ok();
}

}  // namespace

std::string DropFileNamed(DropFileSource& source, DropFormat* format, std::string* how) {
  std::string path = source.DropFilePath();
  if (!path.empty()) {
    *format = DropFormatForFileName(path);
    *how = "ZARVO_DROPFILE";
    return path;
  }
  for (const DropFormatKind& kind : DropFormatKinds()) {
    if (!kind.pathSetting) continue;
    path = source.HostSetting(kind.pathSetting);
    if (!path.empty()) {
      // The host names the file; its name need not say what it is.
      *format = kind.format;
      *how = kind.pathSetting;
      return path;
    }
  }
  *format = DropFormat::kSfDoors;
  *how = "";
  return kDropFileName;
}

Status ReadDropFile(DropFileSource& source, int32_t startTime, DropInfo* info) {
  DropFormat format = DropFormat::kUnknown;
  std::string how;
  const std::string path = DropFileNamed(source, &format, &how);
  const DropFormatKind* kind = FindDropFormat(format);
  if (!kind)
    return Status::Fail("ZARVO_DROPFILE=" + path + ": the file name names no drop file (" +
                        DropFormatNames(false, " or ") + ")");
  if (!kind->parse) return ReadSfDoors(source, path, startTime, info);
  return ReadHostFile(source, path, format, startTime, info);
}

Status ReadHostFacts(DropFileSource& source, RunFacts* facts) {
  if (Status s = ReadDropFile(source, facts->startTime, &facts->dropInfo); !s.ok) return s;
  source.RemoteKnown(facts->dropInfo);
  const std::string nodeSetting = source.HostSetting("ZARVO_NODE");
  int node = 0;
  if (!nodeSetting.empty() && !ParseNodeNumber(nodeSetting, &node))
    return Status::Fail("ZARVO_NODE=" + nodeSetting + ": not a node number (1 to 65535)");
  facts->node = facts->dropInfo.node ? facts->dropInfo.node : node;
  const std::string answers = source.HostSetting("ZARVO_ANSWERS");
  if (!answers.empty()) {
    if (Status s = AnswerPath(answers, facts->node, &facts->answerPath); !s.ok) return s;
  }
  if (!facts->dropInfo.lineChoice.empty())
    source.Notice("the caller's line is " + facts->dropInfo.lineChoice);
  for (const std::string& finding : facts->dropInfo.findings) source.Warn(finding);
  return Status::Ok();
}

}  // namespace zarvo
