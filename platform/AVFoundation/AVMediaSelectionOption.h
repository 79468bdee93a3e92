#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AVFoundation/AVMediaFormat.h"
#include "platform/AVFoundation/AVMetadataItem.h"

// One choice of a media selection group (an audio language, a subtitle track). Immutable;
// identity is pointer identity, as the group hands out the same options every time.
class AVMediaSelectionOption {
 public:
  struct Description {
    AVMediaType mediaType;
    std::optional<std::string> extendedLanguageTag;
    std::string displayName;
    std::vector<std::shared_ptr<AVMetadataItem>> commonMetadata;
    std::vector<AVMediaCharacteristic> mediaCharacteristics;
    // The asset track this option plays (engine bookkeeping; 0 when none).
    std::int32_t trackID = 0;
  };

  explicit AVMediaSelectionOption(Description description) : description_(std::move(description)) {}
  static std::shared_ptr<AVMediaSelectionOption> make(Description description) {
    return std::make_shared<AVMediaSelectionOption>(std::move(description));
  }

  const AVMediaType& mediaType() const { return description_.mediaType; }
  // A BCP 47 tag such as "en" or "pt-BR"; absent when the media names no language.
  const std::optional<std::string>& extendedLanguageTag() const {
    return description_.extendedLanguageTag;
  }
  const std::string& displayName() const { return description_.displayName; }
  const std::vector<std::shared_ptr<AVMetadataItem>>& commonMetadata() const {
    return description_.commonMetadata;
  }
  bool hasMediaCharacteristic(const AVMediaCharacteristic& characteristic) const {
    const auto& list = description_.mediaCharacteristics;
    return std::find(list.begin(), list.end(), characteristic) != list.end();
  }
  std::int32_t trackID() const { return description_.trackID; }

 private:
  Description description_;
};
