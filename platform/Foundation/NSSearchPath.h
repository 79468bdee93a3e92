#pragma once

#include <string>
#include <vector>

// The directories of the user domain that the application may look in, with the device's codes.
enum NSSearchPathDirectory : int {
  NSDocumentDirectory = 9,
  NSCachesDirectory = 13,
};

// The paths of `directory` in the user domain (one here: below the application home, made
// when missing), tilde already expanded. Aborts without a home directory, as the file
// manager does.
std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory);
