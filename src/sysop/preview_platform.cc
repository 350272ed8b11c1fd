// SPDX-License-Identifier: MIT
#include "sysop/preview_platform.h"

#include "posix/files.h"

namespace zarvo::sysop {

/// The script through the door's reader, telling the listener where each
/// line starts.
class PreviewScriptFile : public LineFile {
 public:
  PreviewScriptFile(PreviewPlatform& platform, std::unique_ptr<LineFile> file)
      : platform_(platform), file_(std::move(file)) {}

  Status ReadLine(std::string* line, bool* end, size_t keep, bool* longer) override {
    Status s = file_->ReadLine(line, end, keep, longer);
    if (!s.ok) platform_.failure_ = s.message;
    if (s.ok && !*end) platform_.listener_.LineStarts(*line);
    return s;
  }

  Status ReadPiece(std::string* piece, bool* end, size_t most, bool* more) override {
    Status s = file_->ReadPiece(piece, end, most, more);
    if (!s.ok) platform_.failure_ = s.message;
    if (!s.ok || *end) return s;
    if (inLine_) platform_.listener_.LineGoesOn(*piece);
    else platform_.listener_.LineStarts(*piece);
    inLine_ = *more;
    return s;
  }

 private:
  PreviewPlatform& platform_;
  std::unique_ptr<LineFile> file_;
  bool inLine_ = false;
};

namespace {

/// Takes every byte and keeps none.
class DiscardedFile : public AppendFile {
 public:
  Status Append(std::string_view) override { return Status::Ok(); }
};

}  // namespace

Status PreviewPlatform::OpenForReading(const std::string&, std::unique_ptr<LineFile>* file) {
  std::unique_ptr<LineFile> script;
  Status s = OpenLineFile(scriptPath_, &script);
  if (!s.ok) {
    failure_ = s.message;
    return s;
  }
  *file = std::make_unique<PreviewScriptFile>(*this, std::move(script));
  return s;
}

Status PreviewPlatform::OpenForAppending(const std::string&, std::unique_ptr<AppendFile>* file) {
  *file = std::make_unique<DiscardedFile>();
  return Status::Ok();
}

ClockReading PreviewPlatform::ReadClock() { return {0, "01-01-2000", "00:00:00"}; }

Status PreviewPlatform::RemoteWrite(std::string_view bytes, size_t* sent, int) {
  listener_.Sent(bytes);
  *sent = bytes.size();
  return Status::Ok();
}

Status PreviewPlatform::ReadRemote(int, int* byte) {
  unsigned char key = 0;
  if (!listener_.Key(&key)) {
    *byte = -1;
    return Status::RemoteLost("the preview has no key for this wait");
  }
  *byte = key;
  return Status::Ok();
}

}  // namespace zarvo::sysop
