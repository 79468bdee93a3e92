// Serves the HLS rendition media (tests/support/HlsRenditionMedia.h) on 127.0.0.1 for the
// screen tests: prints the master playlist's URL on a line of its own, then serves until its
// standard input closes (the test's end).
#include <iostream>
#include <string>

#include "tests/support/FolderHttpServer.h"
#include "tests/support/HlsRenditionMedia.h"

int main() {
  const std::string folder = sharedHlsRenditionMedia();
  if (folder.empty()) {
    std::cerr << "serve-renditions: the media could not be made with ffmpeg\n";
    return 1;
  }
  FolderHttpServer server(folder);
  std::cout << server.urlFor("master.m3u8") << std::endl;
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}
