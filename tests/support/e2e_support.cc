#include "e2e_support.h"

#include <pty.h>
#include <unistd.h>

#include <algorithm>

namespace zarvo::test {

bool SameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

termios FreshPtySettings() {
  int master, slave;
  termios t{};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return t;
  tcgetattr(slave, &t);
  close(slave);
  close(master);
  return t;
}

std::string NodeDir::Answers() const {
  const std::string file = dir.Read("ZARVO.ANS");
  const std::string start = " \r\n" + std::string(80, '-') + "\r\nCALLER ONE ";
  EXPECT_TRUE(file.starts_with(start)) << file;
  const size_t end = start.size() + std::string("05-17-2026 10:00:00\r\n").size();
  if (file.size() < end || file.compare(end - 2, 2, "\r\n") != 0) return "<no header>";
  return file.substr(end);
}

bool NodeDir::Registered() const {
  return dir.Read("zarvo.dat").find("CALLER ONE") != std::string::npos;
}

}  // namespace zarvo::test
