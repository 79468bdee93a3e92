#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A block of bytes (downloaded data, encoded images, artwork).
using NSData = std::vector<std::uint8_t>;

inline NSData NSDataFromString(const std::string& bytes) {
  return NSData(bytes.begin(), bytes.end());
}
