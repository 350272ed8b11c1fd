// zarvo: a questionnaire door for bulletin-board hosts.
#include "main/door.h"
#include "posix/posix_platform.h"

int main(int argc, char** argv) {
  zarvo::PosixPlatform platform;
  return zarvo::RunDoor(platform, zarvo::JoinArguments(argc, argv));
}
