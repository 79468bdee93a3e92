#pragma once

#include <array>
#include <cstdint>
#include <string>

// A universally unique identifier: 128 bits, randomly generated (version 4, RFC 4122).
class NSUUID {
 public:
  // A new random identifier. Safe to call from any thread.
  static NSUUID UUID();

  // "XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX": 36 characters, uppercase hex, Y one of 8, 9, A, B.
  std::string UUIDString() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  bool operator==(const NSUUID& other) const = default;

 private:
  explicit NSUUID(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}
  std::array<std::uint8_t, 16> bytes_;
};
