/*
 * Swaps the process-wide home directory for a new one on construction and restores the earlier
 * choice, or the default, on destruction.
 */
#include "tests/support/TemporaryHome.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Foundation/NSFileManager.h"

TemporaryHome::TemporaryHome() : previous_(NSFileManager::homeDirectory()) {
  // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X's.
  char pattern[] = "/tmp/kavri-home-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("TemporaryHome: mkdtemp");
    std::abort();
  }
  path_ = pattern;
  NSFileManager::setHomeDirectory(path_);
}

TemporaryHome::~TemporaryHome() {
  // With an error code, remove_all reports a failed removal here and does not throw it out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  if (previous_) {
    NSFileManager::setHomeDirectory(*previous_);
  } else {
    NSFileManager::resetHomeDirectory();
  }
}
