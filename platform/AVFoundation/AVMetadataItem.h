#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/AVFoundation/AVMetadataIdentifiers.h"
#include "platform/CoreMedia/CMTime.h"

// What a metadata item can hold: text, bytes (artwork) or a number.
using AVMetadataData = std::vector<std::uint8_t>;
using AVMetadataValue = std::variant<std::string, AVMetadataData, double>;

// One immutable piece of metadata: an identifier, a value and its language. Made by the
// engine (probed or timed metadata) or as a copy of an AVMutableMetadataItem.
class AVMetadataItem {
 public:
  virtual ~AVMetadataItem() = default;

  const std::optional<AVMetadataIdentifier>& identifier() const { return identifier_; }
  const std::optional<AVMetadataValue>& value() const { return value_; }
  const std::optional<std::string>& extendedLanguageTag() const { return extendedLanguageTag_; }
  // The key space and key, derived from the identifier ("common/title": "comn", "title").
  std::optional<AVMetadataKeySpace> keySpace() const;
  std::optional<AVMetadataKey> key() const;
  // The common key when the identifier is in the common key space.
  std::optional<AVMetadataKey> commonKey() const;
  CMTime time() const { return time_; }
  CMTime duration() const { return duration_; }

  // Typed reads of the value; absent when it holds another kind.
  std::optional<std::string> stringValue() const;
  std::optional<AVMetadataData> dataValue() const;
  std::optional<double> numberValue() const;

  // The items of `items` whose identifier is `identifier`, in order.
  static std::vector<std::shared_ptr<AVMetadataItem>> metadataItemsFromArray(
      const std::vector<std::shared_ptr<AVMetadataItem>>& items,
      const AVMetadataIdentifier& filteredByIdentifier);

  // An immutable item, for the engine and for tests.
  static std::shared_ptr<AVMetadataItem> make(std::optional<AVMetadataIdentifier> identifier,
                                              std::optional<AVMetadataValue> value,
                                              std::optional<std::string> extendedLanguageTag = {});

 protected:
  std::optional<AVMetadataIdentifier> identifier_;
  std::optional<AVMetadataValue> value_;
  std::optional<std::string> extendedLanguageTag_;
  CMTime time_ = kCMTimeInvalid;
  CMTime duration_ = kCMTimeInvalid;
};
