// SPDX-License-Identifier: MIT
// zarvo-sysop: the sysop's look at the door's files: checks and previews the
// question script, reads the answers, looks into the register.
#include <iostream>

#include "sysop/command_line.h"

int main(int argc, char** argv) {
  // The outputs go through std::cout alone: its own buffer, not stdio's.
  std::ios::sync_with_stdio(false);
  zarvo::sysop::CommandLine commandLine;
  return commandLine.Run(argc, argv, std::cout, std::cerr);
}
