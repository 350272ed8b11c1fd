// SPDX-License-Identifier: MIT
// Writes zarvo-sysop's bash completion, made from its command table, to the
// file named on the command line (the build runs it).
#include <fstream>
#include <iostream>

#include "sysop/command_line.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zarvo-sysop-completion FILE\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << zarvo::sysop::CommandLine().BashCompletion();
  out.close();
  if (!out) {
    std::cerr << "zarvo-sysop-completion: " << argv[1] << " cannot be written\n";
    return 1;
  }
  return 0;
}
