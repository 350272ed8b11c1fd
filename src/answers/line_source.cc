// SPDX-License-Identifier: MIT
#include "answers/line_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "posix/files.h"
#include "answers/line_ends.h"

namespace zarvo::answers {

LineSource::LineSource(std::string path, std::string what, size_t block)
    : path_(std::move(path)), what_(std::move(what)), block_(std::max<size_t>(block, 1)),
      nul_(std::string::npos) {}

LineSource::~LineSource() = default;

bool LineSource::Open(std::string* error) {
  const int fd = open(ResolveFileName(path_).c_str(), O_RDONLY | O_CLOEXEC);
  int failure = fd < 0 ? errno : 0;
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    failure = EISDIR;
  }
  if (failure) {
    *error = path_ + ": cannot read the " + what_ + ": " + std::strerror(failure);
    return false;
  }
  device_ = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
  pipe_ = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  if (base_ > 0 && lseek(fd, static_cast<off_t>(base_), SEEK_SET) < 0) {
    *error = path_ + ": cannot read the " + what_ + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  file_ = std::make_unique<FdLineFile>(fd);
  return true;
}

bool LineSource::Fill(std::string* error) {
  // Pass what is neither kept nor the line being looked for.
  const uint64_t keep = std::min(keep_, position());
  const size_t drop = keep > base_ ? static_cast<size_t>(keep - base_) : 0;
  if (drop > 0) {
    file_->Pass(drop);
    size_ -= drop;
    start_ -= drop;
    base_ += drop;
    if (nul_ != std::string::npos) nul_ -= drop;
  }
  ends_.erase(ends_.begin(), ends_.begin() + static_cast<long>(nextEnd_));
  nextEnd_ = 0;
  if (Status s = file_->ReadBlock(block_); !s.ok) {
    *error = path_ + ": cannot read the " + what_ + ": " + s.message;
    return false;
  }
  data_ = file_->Ahead().data();
  size_t n = file_->Ahead().size() - size_;
  if (n == 0) eof_ = true;
  if (device_ && base_ + size_ + skipped_ + n > kLongestDevice) {
    *error = path_ + ": no end in the first " + std::to_string(kLongestDevice) +
             " bytes of this device: this is no " + what_;
    return false;
  }
  if (n > 0 && skipping_) {
    // The rest of a cut line is dropped as it is read: only what follows
    // its LF stays.
    const void* lf = std::memchr(data_ + size_, '\n', n);
    const size_t skipped = lf ? static_cast<size_t>(static_cast<const char*>(lf) - (data_ + size_)) + 1 : n;
    // Offsets count the bytes kept: the skipped ones have none.
    file_->Drop(size_, skipped);
    n -= skipped;
    skipped_ += skipped;
    if (!lf && pipe_ && skipped_ > kLongestPipeSkip) {
      *error = path_ + " line " + std::to_string(number_) + ": no line end in " +
               std::to_string(kLongestPipeSkip) + " bytes from a pipe: this is no " + what_;
      return false;
    }
    if (!lf) return true;
    skipping_ = false;
  }
  // One pass over the block finds its lines and a binary file's NUL.
  if (n > 0) {
    const size_t nul = FindLineEnds(data_ + size_, n, base_ + size_, &ends_);
    if (nul_ == std::string::npos && nul < n) nul_ = size_ + nul;
  }
  size_ += n;
  return true;
}

LineSource::Result LineSource::Refuse(const std::string& why, std::string* error) const {
  *error = path_ + " line " + std::to_string(number_) + why + what_;
  return kError;
}

LineSource::Result LineSource::NextSlowly(std::string_view* line, std::string* error) {
  const std::string tooLong = " is longer than " + std::to_string(longest_) + " bytes: this is no ";
  for (;;) {
    const char* begin = data_ + start_;
    const size_t available = size_ - start_;
    if (skipping_) {
      // Nothing of the cut line's rest is in the buffer.
      if (eof_) {
        unterminated_ = true;
        return kEnd;
      }
      if (!Fill(error)) return kError;
      continue;
    }
    const char* lf =
        nextEnd_ < ends_.size() ? data_ + (ends_[nextEnd_++] - base_) : nullptr;
    size_t length, used;
    if (lf) {
      used = static_cast<size_t>(lf - begin) + 1;
      length = used - 1;
      if (length > 0 && begin[length - 1] == '\r') --length;
    } else if (eof_) {
      if (available == 0) return kEnd;
      // The last line has no line end: it is the rest of the file as it is.
      used = length = available;
      unterminated_ = true;
    } else if (available > longest_ + 1) {
      ++number_;
      if (!tolerant_) return Refuse(tooLong, error);
      if (const void* nul = std::memchr(begin, 0, longest_)) {
        // Binary bytes and no line end: refused at the NUL, not read to an
        // end that may never come.
        const uint64_t at = base_ + start_ + static_cast<uint64_t>(static_cast<const char*>(nul) - begin);
        *error = path_ + " line " + std::to_string(number_) + ": a NUL byte at offset " +
                 std::to_string(at) + " and no line end in " + std::to_string(longest_) +
                 " bytes: a binary file, no " + what_;
        return kError;
      }
      // The line's head is handed out; the buffer ends there, and the rest
      // is skipped as it is read.
      skipped_ = 0;
      lineOffset_ = base_ + start_;
      start_ += longest_;
      file_->Drop(start_, size_ - start_);
      size_ = start_;
      nul_ = std::string::npos;
      skipping_ = true;
      lastCut_ = true;
      lastNul_ = std::memchr(begin, 0, longest_) != nullptr;
      *line = std::string_view(begin, longest_);
      return kLine;
    } else {
      if (!Fill(error)) return kError;
      continue;
    }
    ++number_;
    lastCut_ = length > longest_;
    if (lastCut_ && !tolerant_) return Refuse(tooLong, error);
    const size_t shown = lastCut_ ? longest_ : length;
    lastNul_ = nul_ < start_ + shown;
    if (nul_ < start_ + length && !tolerant_)
      return Refuse(" holds a NUL byte: a binary file, no ", error);
    lineOffset_ = base_ + start_;
    start_ += used;
    if (nul_ < start_) {
      // The next NUL not yet reached, if the buffer holds one.
      const void* next = std::memchr(data_ + start_, 0, size_ - start_);
      nul_ = next ? static_cast<size_t>(static_cast<const char*>(next) - data_)
                  : std::string::npos;
    }
    *line = std::string_view(begin, shown);
    return kLine;
  }
}

LineSource::Result LineSource::Next(std::string* line, std::string* error) {
  std::string_view view;
  const Result r = Next(&view, error);
  if (r == kLine) line->assign(view);
  return r;
}

}  // namespace zarvo::answers
