// SPDX-License-Identifier: MIT
// The roles of the door's platform that its questionnaire uses, simulated
// for a preview: the script is read from its file with the door's own line
// reader, the answer file is thrown away, the clock stands still, and the
// remote line is a listener that hears every byte and gives the keys.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/platform.h"

namespace zarvo::sysop {

/// What a preview learns while the door plays, and the keys it gives.
class PreviewListener {
 public:
  virtual ~PreviewListener() = default;
  /// The door has read a new script line; `first` is its first piece (the
  /// line kind's character leads it).
  virtual void LineStarts(std::string_view first) = 0;
  /// The rest of the line the door reads on.
  virtual void LineGoesOn(std::string_view piece) = 0;
  /// Bytes the door sent the caller.
  virtual void Sent(std::string_view bytes) = 0;
  /// The door waits for a key: true with *key set, or false to end the play.
  virtual bool Key(unsigned char* key) = 0;
};

class PreviewPlatform : public Files, public Clock, public Screens {
 public:
  /// `scriptPath` is opened whatever name the door asks for; the clock
  /// stands at the start day's midnight.
  PreviewPlatform(std::string scriptPath, PreviewListener& listener)
      : scriptPath_(std::move(scriptPath)), listener_(listener) {}

  /// Why the script could not be read, when it could not.
  const std::string& failure() const { return failure_; }

  Status OpenForReading(const std::string& name, std::unique_ptr<LineFile>* file) override;
  Status OpenForAppending(const std::string& name, std::unique_ptr<AppendFile>* file) override;

  ClockReading ReadClock() override;
  int64_t MonotonicMs() override { return 0; }

  Status OpenLocal(const CallerDescription&) override { return Status::Ok(); }
  Status LocalWrite(std::string_view) override { return Status::Ok(); }
  Status CloseLocal() override { return Status::Ok(); }
  Status OpenRemote(const CallerDescription&) override { return Status::Ok(); }
  Status RemoteWrite(std::string_view bytes, size_t* sent, int stallMs) override;
  Status ReadRemote(int timeoutMs, int* byte) override;
  void CloseRemote(int) override {}

 private:
  friend class PreviewScriptFile;
  std::string scriptPath_;
  PreviewListener& listener_;
  std::string failure_;
};

}  // namespace zarvo::sysop
