#include "driver/command_line.h"
#include "platform/image_library.h"

int main(int argc, char** argv) {
  const int status = runCommandLine(argc, argv);
  platform::finishImageLibraryLoad();
  return status;
}
