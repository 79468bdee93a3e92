/*
 * Derives an item's key space and key from its identifier on each call, reads its value by type,
 * and filters and builds items. No separate key fields are kept, so an identifier that is absent
 * or has no slash yields neither key space nor key.
 */
#include "platform/AVFoundation/AVMetadataItem.h"

namespace {

// Splits "space/key" at the first '/'.
std::optional<std::pair<std::string, std::string>> splitIdentifier(
    const std::optional<AVMetadataIdentifier>& identifier) {
  if (!identifier) return std::nullopt;
  const auto slash = identifier->find('/');
  if (slash == std::string::npos) return std::nullopt;
  // Later slashes stay in the key: "a/b/c" splits into "a" and "b/c".
  return std::make_pair(identifier->substr(0, slash), identifier->substr(slash + 1));
}

}  // namespace

std::optional<AVMetadataKeySpace> AVMetadataItem::keySpace() const {
  auto parts = splitIdentifier(identifier_);
  if (!parts) return std::nullopt;
  // Undoes the spelling used in identifiers, so that the result compares equal to
  // AVMetadataKeySpaceCommon.
  return parts->first == "common" ? AVMetadataKeySpaceCommon : parts->first;
}

std::optional<AVMetadataKey> AVMetadataItem::key() const {
  auto parts = splitIdentifier(identifier_);
  if (!parts) return std::nullopt;
  return parts->second;
}

std::optional<AVMetadataKey> AVMetadataItem::commonKey() const {
  // An absent key space compares unequal to the constant, so items without a usable identifier
  // leave here too.
  if (keySpace() != AVMetadataKeySpaceCommon) return std::nullopt;
  return key();
}

std::optional<std::string> AVMetadataItem::stringValue() const {
  if (!value_) return std::nullopt;
  // Nothing is converted: an item holding the number 3 has no string value.
  if (const auto* text = std::get_if<std::string>(&*value_)) return *text;
  return std::nullopt;
}

std::optional<AVMetadataData> AVMetadataItem::dataValue() const {
  if (!value_) return std::nullopt;
  if (const auto* data = std::get_if<AVMetadataData>(&*value_)) return *data;
  return std::nullopt;
}

std::optional<double> AVMetadataItem::numberValue() const {
  if (!value_) return std::nullopt;
  if (const auto* number = std::get_if<double>(&*value_)) return *number;
  return std::nullopt;
}

std::vector<std::shared_ptr<AVMetadataItem>> AVMetadataItem::metadataItemsFromArray(
    const std::vector<std::shared_ptr<AVMetadataItem>>& items,
    const AVMetadataIdentifier& filteredByIdentifier) {
  std::vector<std::shared_ptr<AVMetadataItem>> result;
  for (const auto& item : items) {
    // Null entries are skipped, and an item without an identifier matches no filter.
    if (item && item->identifier() == filteredByIdentifier) result.push_back(item);
  }
  return result;
}

std::shared_ptr<AVMetadataItem> AVMetadataItem::make(
    std::optional<AVMetadataIdentifier> identifier, std::optional<AVMetadataValue> value,
    std::optional<std::string> extendedLanguageTag) {
  // The time and duration keep their invalid defaults, as this factory takes neither.
  auto item = std::make_shared<AVMetadataItem>();
  item->identifier_ = std::move(identifier);
  item->value_ = std::move(value);
  item->extendedLanguageTag_ = std::move(extendedLanguageTag);
  return item;
}
