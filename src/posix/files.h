// SPDX-License-Identifier: MIT
// Text files in the current directory, through plain descriptors: lines are
// read in large blocks, and every append is one write() on a descriptor
// opened with O_APPEND under an exclusive lock, whole or not at all, so
// doors on other nodes never tear a line.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace zarvo {

/// The name to open: the exact name when it exists, else an entry of the
/// current directory that matches it ignoring case, else the name itself.
std::string ResolveFileName(const std::string& name);

/// Bytes read ahead, kept without zero-filling room before a read.
class ReadBuffer {
 public:
  /// Never null, so the memory functions may be given it with no bytes.
  const char* data() const { return data_ ? data_.get() + offset_ : &empty_; }
  size_t size() const { return size_; }
  /// Drops the first n bytes.
  void Consume(size_t n);
  /// Drops the n bytes at `at`; those after them move up.
  void Erase(size_t at, size_t n);
  /// Room for `n` more bytes after the end, to read into.
  char* Room(size_t n);
  void Grow(size_t n) { size_ += n; }

 private:
  std::unique_ptr<char[]> data_;
  size_t offset_ = 0;  // where the bytes start in data_
  size_t size_ = 0;
  size_t capacity_ = 0;
  static constexpr char empty_ = 0;
};

/// Reads lines from a descriptor it owns, a large block at a time. Both
/// programs read through it: the door line by line, the register search and
/// the sysop's reader over its blocks.
class AppendFiles;

class FdLineFile : public LineFile, public LineBlocks {
 public:
  /// `appends`, when given, are let go of before a read waits.
  explicit FdLineFile(int fd, AppendFiles* appends = nullptr);
  /// Reads of `block` bytes, searches of `searchBlock`: small ones let a
  /// small file cross many block ends.
  FdLineFile(int fd, size_t block, size_t searchBlock, AppendFiles* appends = nullptr);
  ~FdLineFile() override;
  FdLineFile(const FdLineFile&) = delete;
  FdLineFile& operator=(const FdLineFile&) = delete;
  Status ReadLine(std::string* line, bool* end, size_t keep, bool* longer) override;
  /// Holds at most `most` + 1 bytes of a line at a time.
  Status ReadPiece(std::string* piece, bool* end, size_t most, bool* more) override;
  LineBlocks* Blocks() override { return this; }

  std::string_view Ahead() const override {
    return std::string_view(buffer_.data() + start_, buffer_.size() - start_);
  }
  void Pass(size_t n) override { start_ += n; }
  bool AtEnd() const override { return end_; }
  /// Reads a search block: larger than a line read's, fewer reads for a
  /// large file.
  Status ReadBlock() override { return end_ ? Status::Ok() : Fill(searchBlock_); }
  /// Reads up to `block` more bytes behind Ahead() (nothing once AtEnd()).
  Status ReadBlock(size_t block) { return end_ ? Status::Ok() : Fill(block); }
  /// Drops n bytes of Ahead() from `at` on: a reader that skips the rest of
  /// a line keeps only what follows it.
  void Drop(size_t at, size_t n) { buffer_.Erase(start_ + at, n); }
  /// No byte past the first `size` is read.
  void StopAt(uint64_t size) {
    bounded_ = true;
    left_ = size;
  }

 private:
  /// Reads up to `block` more bytes.
  Status Fill(size_t block);
  int fd_;
  AppendFiles* appends_;
  // How much one read asks for: less for a small file, so a short script
  // or drop file takes a page or two of memory, not a whole block.
  size_t block_;
  size_t searchBlock_;
  ReadBuffer buffer_;
  bool waits_ = false;  // not a regular file: reads may have to wait
  bool bounded_ = false;
  uint64_t left_ = 0;   // bytes still to read when bounded_
  size_t start_ = 0;
  bool end_ = false;
};

/// The system calls of the append path behind one interface, so tests can
/// make a lock, a write, a sync or a close fail as a file system would.
/// These are the C library's.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual int Lock(int fd, int command, struct flock* lock);  // fcntl F_SETLK/F_SETLKW
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual int Sync(int fd);  // fdatasync
  virtual int Close(int fd);
  virtual int Link(const char* from, const char* to);
};

/// How appends wait for another node.
struct AppendBounds {
  int lockTimeoutMs = 30000;  // then the append fails, naming the lock
  // A lock file older than this was left by a door that died holding it.
  int staleLockFileMs = 20000;
};

class FdAppendFile;

/// The door's appends: the calls they make and the files whose sync is
/// owed (one at a time in the door). Outlives every file it opened.
class AppendFiles {
 public:
  AppendFiles() : calls_(&system_) {}
  /// Appends through `calls`, which outlive this.
  explicit AppendFiles(FileCalls& calls) : calls_(&calls) {}
  AppendFiles(const AppendFiles&) = delete;
  AppendFiles& operator=(const AppendFiles&) = delete;

  /// Opens `name` for appending without waiting; a FIFO, a socket or a
  /// block device is refused (kNotRegularFile). A character device such as
  /// /dev/full is taken: its writes do not wait either.
  Status Open(const std::string& name, std::unique_ptr<AppendFile>* file, AppendBounds bounds = {});
  /// Settles every append still owed its sync (FdAppendFile::LetGo), so that
  /// no other node waits for a lock while this door waits for something
  /// that may take long: the remote line, another node's lock.
  void LetGo();
  FileCalls& calls() { return *calls_; }

 private:
  friend class FdAppendFile;
  FileCalls system_;
  FileCalls* calls_;
  std::vector<FdAppendFile*> owing_;
};

/// Appends under an exclusive lock: fcntl's, or where the file system
/// refuses those (NFS without its lock service), a lock file beside the
/// target created with link(). An append to a regular file returns with
/// the lock still held and its sync owed; Settle syncs and lets the lock
/// go, so the door can show the caller the next prompt first.
class FdAppendFile : public AppendFile {
 public:
  FdAppendFile(AppendFiles& files, int fd, std::string path, AppendBounds bounds)
      : files_(files), fd_(fd), path_(std::move(path)), bounds_(bounds) {}
  ~FdAppendFile() override;
  Status Append(std::string_view bytes) override;
  bool Unsettled() const override { return owed_; }
  Status Settle() override;
  Status Close() override;
  /// Settles now, before a wait of the door's; a failure is kept for the
  /// next Settle, Append or Close to return.
  void LetGo();

 private:
  /// Takes the lock, within the bound; *fileLock tells which kind.
  Status Lock(bool* fileLock);
  Status TakeLockFile();
  void Unlock(bool fileLock);
  FileCalls& calls() { return files_.calls(); }
  AppendFiles& files_;
  int fd_;
  std::string path_;
  AppendBounds bounds_;
  bool fcntlRefused_ = false;  // learned once: the lock file from then on
  // The append whose sync is owed: the lock it holds and where it began.
  bool owed_ = false;
  bool owedFileLock_ = false;
  off_t owedStart_ = 0;
  Status kept_;  // a failure LetGo found, not yet returned
};

/// What a file of the door's own that is no plain file is refused with.
inline constexpr char kNotRegularFile[] = "is not a regular file";

/// Opens `name` for reading without waiting (a FIFO's open would wait for a
/// writer). `regularOnly`: anything but a regular file is refused
/// (kNotRegularFile), and the file is read no further than its size at
/// open, however it grows meanwhile. `appends`, when given, are let go of
/// before a read waits.
Status OpenLineFile(const std::string& name, std::unique_ptr<LineFile>* file,
                    bool regularOnly = false, AppendFiles* appends = nullptr);

/// Writes all bytes, retrying after interruptions; false with errno set.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace zarvo
