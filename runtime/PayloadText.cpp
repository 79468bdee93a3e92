/*
 * Writes a value as JSON by walking it recursively and appending to a single UTF-16 string.
 * Numbers and punctuation are plain ASCII that is widened unit by unit, while strings and object
 * keys are decoded from UTF-8 one code point at a time and escaped where JSON demands it.
 * Malformed bytes never stop the walk; they are replaced and the output stays well-formed UTF-16.
 */
#include "runtime/PayloadText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void appendAscii(std::u16string& out, const char* begin, const char* end) {
  for (const char* c = begin; c != end; ++c) out.push_back(static_cast<char16_t>(*c));
}

template <typename Number>
void appendNumber(std::u16string& out, Number number) {
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, number);
  appendAscii(out, digits, written.ptr);
}

void appendCodePoint(std::u16string& out, std::uint32_t point) {
  if (point < 0x10000) {
    out.push_back(static_cast<char16_t>(point));
    return;
  }
  // Above the 16-bit range a code point takes a surrogate pair. U+1F600 leaves 0xF600, whose upper
  // bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
  point -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
}

// The code point of the well-formed UTF-8 sequence at `text[at]` and its length; a length
// of 0 when the bytes there are not one.
std::pair<std::uint32_t, std::size_t> decodeSequence(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t point = 0;
  std::uint32_t lowest = 0;
  // 0xC0 and 0xC1 could only start overlong forms, bytes from 0xF5 up would pass U+10FFFF, and
  // 0x80 to 0xBF only continue a sequence, so none of them is accepted as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, point = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07, lowest = 0x10000;
  } else {
    return {0, 0};
  }
  // Must come before the loop, which would otherwise read past the end of a string cut off inside
  // a sequence.
  if (at + length > text.size()) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
    // sign.
    point = (point << 6) | (byte(i) & 0x3F);
  }
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  // The lead byte alone does not rule out every bad form: E0 80 80 decodes to 0, below the 0x800 a
  // three-byte form must reach, ED A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives
  // 0x110000.
  if (point < lowest || point > 0x10FFFF || surrogate) return {0, 0};
  return {point, length};
}

void appendString(std::u16string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back(u'"');
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      const auto [point, length] = decodeSequence(text, at);
      appendCodePoint(out, length ? point : kReplacement);
      // After a bad sequence only one byte is skipped, so that a valid character right behind it
      // is kept: E2 82 61 becomes two U+FFFD and then "a".
      at += length ? length : 1;
      continue;
    }
    ++at;
    // The characters with an escape of two characters, and the second of each.
    static constexpr std::string_view kEscaped = "\"\\\n\r\t\b\f";
    // Must stay in step with kEscaped, since the position found in one indexes the other: a line
    // feed is at 2 in both and gives "n".
    static constexpr std::u16string_view kSecond = u"\"\\nrtbf";
    if (const auto escaped = kEscaped.find(static_cast<char>(c)); escaped != kEscaped.npos) {
      out.push_back(u'\\');
      out.push_back(kSecond[escaped]);
    } else if (c < 0x20) {
      out.append(u"\\u00");
      out.push_back(static_cast<char16_t>(kHex[c >> 4]));
      out.push_back(static_cast<char16_t>(kHex[c & 0xF]));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  out.push_back(u'"');
}

void append(std::u16string& out, const Value& value) {
  switch (value.type()) {
    case Value::value_t::boolean:
      out.append(value.get<bool>() ? u"true" : u"false");
      return;
    case Value::value_t::number_integer:
      appendNumber(out, value.get<std::int64_t>());
      return;
    case Value::value_t::number_unsigned:
      appendNumber(out, value.get<std::uint64_t>());
      return;
    case Value::value_t::number_float: {
      const double number = value.get<double>();
      if (std::isfinite(number)) {
        appendNumber(out, number);
      } else {
        out.append(u"null");
      }
      return;
    }
    case Value::value_t::string:
      appendString(out, value.get_ref<const std::string&>());
      return;
    case Value::value_t::array: {
      out.push_back(u'[');
      bool first = true;
      for (const auto& entry : value) {
        if (!first) out.push_back(u',');
        first = false;
        append(out, entry);
      }
      out.push_back(u']');
      return;
    }
    case Value::value_t::object: {
      out.push_back(u'{');
      bool first = true;
      for (const auto& [key, entry] : value.get_ref<const Value::object_t&>()) {
        if (!first) out.push_back(u',');
        first = false;
        appendString(out, key);
        out.push_back(u':');
        append(out, entry);
      }
      out.push_back(u'}');
      return;
    }
    case Value::value_t::binary: {
      // As the values' own JSON writer has it: the bytes and their subtype.
      out.append(u"{\"bytes\":[");
      bool first = true;
      for (const std::uint8_t byte : value.get_binary()) {
        if (!first) out.push_back(u',');
        first = false;
        appendNumber(out, static_cast<unsigned>(byte));
      }
      out.append(u"],\"subtype\":");
      if (value.get_binary().has_subtype()) {
        appendNumber(out, static_cast<unsigned>(value.get_binary().subtype()));
      } else {
        out.append(u"null");
      }
      out.push_back(u'}');
      return;
    }
    case Value::value_t::null:
    case Value::value_t::discarded:
      out.append(u"null");
      return;
  }
}

}  // namespace

std::u16string payloadText(const Value& value) {
  std::u16string out;
  out.reserve(128);
  append(out, value);
  return out;
}
