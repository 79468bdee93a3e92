// kavri-describe: prints the simulated engine's media catalog for real media, so a script's
// scenario can run on the simulated engine against the media it plays on the real one.
//
//   kavri-describe FILE_OR_URL...
//
// Writes one JSON catalog (a map of URL to media entry, see SimCatalog.h) to standard output:
// a path becomes its absolute file URL, a URL stays as written. Media that cannot be read
// still gets an entry: the failure the real engine reports for it.
#include <clocale>
#include <cstdio>
#include <string>

#include "tools/describe/MediaDescriber.h"

int main(int argc, char* argv[]) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    std::fprintf(argc < 2 ? stderr : stdout,
                 "usage: kavri-describe FILE_OR_URL...\n"
                 "Prints the media catalog of the simulated engine (JSON) for each file or\n"
                 "file, http or https URL.\n");
    return argc < 2 ? 2 : 0;
  }
  std::setlocale(LC_NUMERIC, "C");
  Value catalog = Value::object();
  for (int i = 1; i < argc; ++i) {
    catalog[MediaDescriber::catalogKey(argv[i])] = MediaDescriber::describe(argv[i]);
  }
  std::printf("%s\n", catalog.dump(2).c_str());
  return 0;
}
