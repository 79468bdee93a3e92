/*
 * Fills in the fields inherited from AVMetadataItem through plain setters; each one overwrites the
 * earlier value, and an empty optional clears it.
 */
#pragma once

#include <memory>

#include "platform/AVFoundation/AVMetadataItem.h"

// A metadata item being built; copy() hands out an immutable snapshot.
class AVMutableMetadataItem : public AVMetadataItem {
 public:
  static std::shared_ptr<AVMutableMetadataItem> metadataItem() {
    return std::make_shared<AVMutableMetadataItem>();
  }

  void setIdentifier(std::optional<AVMetadataIdentifier> identifier) {
    identifier_ = std::move(identifier);
  }
  void setValue(std::optional<AVMetadataValue> value) { value_ = std::move(value); }
  void setExtendedLanguageTag(std::optional<std::string> tag) {
    extendedLanguageTag_ = std::move(tag);
  }
  void setTime(CMTime time) { time_ = time; }
  void setDuration(CMTime duration) { duration_ = duration; }

  // The cast picks the base class's copy constructor, so the result is a plain AVMetadataItem
  // without setters, and later setter calls on this item leave its fields alone.
  std::shared_ptr<AVMetadataItem> copy() const {
    return std::make_shared<AVMetadataItem>(static_cast<const AVMetadataItem&>(*this));
  }
};
