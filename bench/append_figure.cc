// SPDX-License-Identifier: MIT
// Durable appends: the cost of one answer line as the door writes it (the
// lock, one write, fdatasync, the unlock) beside a plain write() of the
// same bytes, which the page cache takes without touching the disk.
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "figures.h"
#include "posix/files.h"
#include "proc_sample.h"
#include "pty_harness.h"
#include "table.h"

namespace zarvo::bench {

void AppendFigure(const Options& o) {
  test::ScratchDir dir;
  const std::string line = "3.     a typical answer of some forty characters\r\n";
  const int lines = o.quick ? 50 : 400;
  std::vector<double> durable, plain;
  AppendFiles appends;
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<AppendFile> file;
    if (!appends.Open(dir.path() + "/ZARVO.ANS", &file).ok) Die("cannot open the answer file");
    double t0 = Now();
    for (int i = 0; i < lines; ++i)
      if (!file->Append(line).ok || !file->Settle().ok) Die("an append failed");
    durable.push_back((Now() - t0) / lines);
    if (!file->Close().ok) Die("the close failed");
    const int fd = open((dir.path() + "/plain").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) Die("cannot open the plain file");
    t0 = Now();
    for (int i = 0; i < lines; ++i)
      if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) Die("write");
    plain.push_back((Now() - t0) / lines);
    close(fd);
  }
  const double d = Median(durable), p = Median(plain);
  // A caller types a line in seconds; even a slow disk's sync is far below.
  AddRow("answer line: locked, synced append", Fmt("%.1f us", d * 1e6),
         Fmt("%.1f us", p * 1e6) + " (write() alone)", Ratio(d, p), "<= 20 ms a line",
         d <= 0.020);
}

}  // namespace zarvo::bench
