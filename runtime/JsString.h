#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <utility>

// A JavaScriptCore string owned by the native side: made from UTF-8 or UTF-16, released
// when it goes out of scope.
class JsString {
 public:
  explicit JsString(const char* text) : ref_(JSStringCreateWithUTF8CString(text)) {}
  explicit JsString(const std::string& text) : JsString(text.c_str()) {}
  explicit JsString(const std::u16string& text)
      : ref_(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.data()),
                                          text.size())) {}
  // Takes over a string the engine handed out with a "Copy" or "Create" call.
  static JsString adopt(JSStringRef ref) { return JsString(ref); }
  ~JsString() {
    if (ref_) JSStringRelease(ref_);
  }
  JsString(JsString&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  JsString(const JsString&) = delete;
  JsString& operator=(const JsString&) = delete;
  JsString& operator=(JsString&&) = delete;

  JSStringRef get() const { return ref_; }
  std::string utf8() const {
    if (!ref_) return {};
    std::string text(JSStringGetMaximumUTF8CStringSize(ref_), '\0');
    const std::size_t written = JSStringGetUTF8CString(ref_, text.data(), text.size());
    text.resize(written > 0 ? written - 1 : 0);
    return text;
  }

 private:
  explicit JsString(JSStringRef ref) : ref_(ref) {}
  JSStringRef ref_;
};
