// The least a program can do to echo a caller's keys: open the terminal,
// make it raw, then read one byte and write it back until the line ends.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDWR | O_NOCTTY);
  if (fd < 0) return 1;
  termios t;
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  unsigned char c;
  while (read(fd, &c, 1) == 1)
    if (write(fd, &c, 1) != 1) return 1;
  return 0;
}
