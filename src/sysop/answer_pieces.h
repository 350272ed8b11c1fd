// SPDX-License-Identifier: MIT
// Where large answer files are cut so that their pieces can be read and
// paired on several threads: at caller headers, at one header date and time
// for every file, so that each piece's blocks merge as they would whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo::sysop {

/// Where one file is cut: the piece after the cut begins with the first
/// header whose date and time are at least the cut's, and the block before
/// that header ends the piece before.
struct FileCut {
  bool atEnd = true;  // no such header: every block of the file comes before the cut
  uint64_t offset = 0, line = 0;  // that header's first line (lines from 1)
  bool hasLead = false;           // a block comes before it
  uint64_t leadOffset = 0, leadLine = 0;  // where that block begins
};

/// The cuts of a set of files: `keys[i]` ("yyyy-mm-dd hh:mm:ss", rising) and
/// each file's cut there, `cuts[i][file]`.
struct PiecePlan {
  std::vector<std::string> keys;
  std::vector<uint64_t> stamps;  // the keys as StampNumber has them
  std::vector<std::vector<FileCut>> cuts;
};

/// Plans pieces of about `pieceBytes` for `files`; false when they cannot be
/// cut (together under `smallest` bytes, unreadable, no headers to cut at):
/// then they are read whole.
/// A cut is only a guess at what the reader will find there; the pieces'
/// readers check every cut, and a file they do not agree with is read from
/// the last sound cut on in one piece.
bool PlanPieces(const std::vector<std::string>& files, uint64_t pieceBytes, uint64_t smallest,
                unsigned threads, PiecePlan* plan);

/// The number of LF bytes in `size` bytes.
uint64_t CountLineEnds(const char* data, size_t size);

}  // namespace zarvo::sysop
