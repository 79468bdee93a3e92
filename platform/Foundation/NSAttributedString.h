#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

// Text with attributes, as the legible output delivers subtitle lines. The component reads
// only the plain text; the attributes (styling keys to their textual values) travel along.
class NSAttributedString {
 public:
  explicit NSAttributedString(std::string string,
                              std::map<std::string, std::string> attributes = {})
      : string_(std::move(string)), attributes_(std::move(attributes)) {}

  static std::shared_ptr<NSAttributedString> make(std::string string) {
    return std::make_shared<NSAttributedString>(std::move(string));
  }

  const std::string& string() const { return string_; }
  const std::map<std::string, std::string>& attributes() const { return attributes_; }

 private:
  std::string string_;
  std::map<std::string, std::string> attributes_;
};
