// zarvo: a questionnaire door for bulletin-board hosts.
#include <exception>
#include <new>

#include "main/door.h"
#include "posix/posix_platform.h"

int main(int argc, char** argv) {
  zarvo::PosixPlatform platform;
  try {
    return zarvo::RunDoor(platform, zarvo::JoinArguments(argc, argv));
  } catch (const std::exception& e) {
    // Outside the run itself (setting the door up, closing its files): the
    // terminals are restored all the same.
    platform.Shutdown();
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    platform.ReportFailure(memory ? "out of memory" : e.what());
    return zarvo::kExitFailure;
  }
}
