#include "platform/image_library.h"
#include "thumbnail/thumbnail_run.h"

int main(int argc, char** argv) {
  const int status = runThumbnail(argc, argv);
  platform::finishImageLibraryLoad();
  return status;
}
