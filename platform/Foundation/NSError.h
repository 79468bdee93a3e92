#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// An error as the platform reports it: a domain, a code and its texts.
struct NSError {
  std::string domain;
  std::int64_t code = 0;
  std::string localizedDescription;
  std::optional<std::string> localizedFailureReason;
  std::optional<std::string> localizedRecoverySuggestion;

  static std::shared_ptr<NSError> make(
      std::string domain, std::int64_t code, std::string description,
      std::optional<std::string> failureReason = std::nullopt,
      std::optional<std::string> recoverySuggestion = std::nullopt) {
    return std::make_shared<NSError>(NSError{std::move(domain), code, std::move(description),
                                             std::move(failureReason),
                                             std::move(recoverySuggestion)});
  }

  // The error as the platform describes it in logs:
  // Error Domain=<domain> Code=<code> "<localized description>"
  std::string description() const {
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" +
           localizedDescription + "\"";
  }
};

using NSErrorPtr = std::shared_ptr<NSError>;
