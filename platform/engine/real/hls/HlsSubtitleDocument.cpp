/*
 * Merges the WebVTT segments of a subtitle track into one list of cues on the media's timeline.
 * cuesOf runs readSegment over the segments with a shared list and a shared set of cues already
 * seen, then sorts the list by start. The public functions differ in what they make of that list:
 * a rebuilt WebVTT document, cues in seconds with plain text, or both from one reading. Times stay
 * in whole milliseconds until the output.
 */
#include "platform/engine/real/hls/HlsSubtitleDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <tuple>
#include <unordered_set>

namespace {

// Two cues are the same when times, settings and text all match. The times compared are the
// shifted ones, and as integers they compare exactly, which finding repeats across segments relies
// on.
struct ReadCue {
  std::int64_t start = 0;  // milliseconds
  std::int64_t end = 0;
  std::string settings;
  std::string text;
  bool operator==(const ReadCue&) const = default;
};

// Lines with CRLF and CR line ends read as LF, without NUL bytes.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      line.clear();
      // CRLF counts as one line end; taken as two, it would add a blank line and break up the cue
      // blocks.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c != '\0') {
      line.push_back(c);
    }
  }
  // Pushed even when empty, so the result has at least one line.
  lines.push_back(std::move(line));
  return lines;
}

// A WebVTT timestamp ("mm:ss.ttt" or "h...h:mm:ss.ttt") at the start of `text`, in
// milliseconds; `used` is how many characters it took.
std::optional<std::int64_t> timestampOf(const std::string& text, std::size_t& used) {
  std::int64_t parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t i = 0;
  for (;;) {
    const std::size_t from = i;
    std::int64_t value = 0;
    // Ten digits at most keep the hours' conversion to milliseconds well inside 64 bits. An
    // eleventh digit stays unread and fails the check for ":" or "." that follows.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - from < 10) {
      value = value * 10 + (text[i++] - '0');
    }
    if (i == from || count == 3) return std::nullopt;
    parts[count++] = value;
    if (i < text.size() && text[i] == ':') {
      ++i;
      continue;
    }
    break;
  }
  if (count < 2 || i >= text.size() || text[i] != '.') return std::nullopt;
  ++i;
  std::int64_t millis = 0;
  for (int digit = 0; digit < 3; ++digit, ++i) {
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
      return std::nullopt;
    }
    millis = millis * 10 + (text[i] - '0');
  }
  const std::int64_t hours = count == 3 ? parts[0] : 0;
  // Counted from the end, so both forms work: "01:02.500" has parts 1 and 2 and gives 62500.
  const std::int64_t minutes = parts[count - 2];
  const std::int64_t seconds = parts[count - 1];
  if (minutes > 59 || seconds > 59) return std::nullopt;
  // Set on success alone; a failed call leaves the caller's value as it was.
  used = i;
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
}

// The shift (milliseconds) that an "X-TIMESTAMP-MAP=..." header line gives its segment's cues.
std::int64_t shiftOf(const std::string& value) {
  // The shift is the MPEGTS time less the LOCAL time, in whichever order they come:
  // "MPEGTS:900000,LOCAL:00:00:04.000" gives 10000 - 4000 = 6000. A part that is missing or
  // malformed counts as 0.
  std::optional<std::int64_t> ticks;
  std::optional<std::int64_t> local;
  std::istringstream fields(value);
  std::string field;
  while (std::getline(fields, field, ',')) {
    if (field.rfind("MPEGTS:", 0) == 0) {
      const std::string digits = field.substr(7);
      // The checks on digits and length keep stoll from throwing; a longer value is ignored.
      if (!digits.empty() && digits.size() <= 12 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        ticks = std::stoll(digits);
      }
    } else if (field.rfind("LOCAL:", 0) == 0) {
      std::size_t used = 0;
      local = timestampOf(field.substr(6), used);
    }
  }
  // 90 000 ticks a second.
  return (ticks ? *ticks / 90 : 0) - local.value_or(0);
}

// Expects a time that is not negative, which readSegment ensures for the cues it keeps. Hours are
// not wrapped and may take more than two digits: 360000000 gives "100:00:00.000".
std::string timestampText(std::int64_t millis) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld",
                static_cast<long long>(millis / 3600000),
                static_cast<long long>(millis / 60000 % 60),
                static_cast<long long>(millis / 1000 % 60), static_cast<long long>(millis % 1000));
  return text;
}

// Covers the same fields as ReadCue's equality, so equal cues hash alike; a field added to one has
// to suit the other.
struct ReadCueHash {
  std::size_t operator()(const ReadCue& cue) const {
    const std::hash<std::string> text;
    std::size_t h = std::hash<std::int64_t>()(cue.start);
    for (std::size_t part :
         {std::hash<std::int64_t>()(cue.end), text(cue.settings), text(cue.text)}) {
      h ^= part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    }
    return h;
  }
};
// The cues read so far, each once (a cue that spans segments is repeated in each).
using SeenCues = std::unordered_set<ReadCue, ReadCueHash>;

void readSegment(const std::string& segment, std::int64_t mediaStart, std::vector<ReadCue>& cues,
                 SeenCues& seen) {
  std::vector<std::string> lines = linesOf(segment);
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
  // "WEBVTT" must stand alone or be followed by a space or tab. A segment that starts otherwise
  // adds no cues and does not stop the others from being read.
  if (lines.empty() || lines[0].rfind("WEBVTT", 0) != 0 ||
      (lines[0].size() > 6 && lines[0][6] != ' ' && lines[0][6] != '\t')) {
    return;
  }
  std::size_t i = 1;
  std::int64_t shift = 0;
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    if (lines[i].rfind("X-TIMESTAMP-MAP=", 0) == 0) shift = shiftOf(lines[i].substr(16));
  }
  // From here the shift leads straight to the media's timeline: with a map shift of 10000 and a
  // media start of 8000, a cue at 00:01.000 lands at 3000.
  shift -= mediaStart;
  while (i < lines.size()) {
    // One block: the lines up to the next blank one.
    while (i < lines.size() && lines[i].empty()) ++i;
    std::vector<std::string> block;
    while (i < lines.size() && !lines[i].empty()) block.push_back(lines[i++]);
    if (block.empty()) break;
    // The timing line may follow an identifier line, so the first two lines are tried. A block
    // with no arrow in either, such as a one-line comment, is skipped.
    std::size_t timing = block[0].find("-->") != std::string::npos ? 0 : 1;
    if (timing >= block.size() || block[timing].find("-->") == std::string::npos) continue;
    const std::string& line = block[timing];
    std::size_t used = 0;
    auto start = timestampOf(line, used);
    if (!start) continue;
    std::size_t at = line.find_first_not_of(" \t", used);
    if (at == std::string::npos || line.compare(at, 3, "-->") != 0) continue;
    at = line.find_first_not_of(" \t", at + 3);
    if (at == std::string::npos) continue;
    const std::string rest = line.substr(at);
    // `used` now counts characters of `rest`, no longer of `line`; the settings are looked up with
    // it below.
    auto end = timestampOf(rest, used);
    if (!end) continue;
    ReadCue cue;
    // The start is held at zero but the end is not. With a shift of -5000, a cue from 3 s to 7 s
    // becomes 0 to 2 s, while one from 1 s to 4 s would end at -1 s and is dropped.
    cue.start = std::max<std::int64_t>(*start + shift, 0);
    cue.end = *end + shift;
    if (cue.end <= cue.start) continue;
    const std::size_t settings = rest.find_first_not_of(" \t", used);
    // Settings must be set off by a space or tab; characters stuck to the end time are ignored,
    // and the cue is kept.
    if (settings != std::string::npos && used < rest.size() &&
        (rest[used] == ' ' || rest[used] == '\t')) {
      cue.settings = rest.substr(settings);
    }
    for (std::size_t k = timing + 1; k < block.size(); ++k) {
      // A line with "-->" would end the cue's text.
      if (block[k].find("-->") != std::string::npos) break;
      if (!cue.text.empty()) cue.text += '\n';
      cue.text += block[k];
    }
    // The set takes a copy first, so moving the cue into the list afterwards leaves the set's
    // entry intact.
    if (seen.insert(cue).second) cues.push_back(std::move(cue));
  }
}

// The cues of every segment, in order of their start.
std::vector<ReadCue> cuesOf(const std::vector<std::string>& segments, double mediaStart) {
  // A start no media has (not finite, or beyond a million hours) counts as zero.
  const bool sensible = std::isfinite(mediaStart) && std::fabs(mediaStart) < 3.6e9;
  // The range is checked before rounding because llround has no defined result for values that do
  // not fit; within the limit the product stays below 3.6e12.
  const auto start = sensible ? static_cast<std::int64_t>(std::llround(mediaStart * 1000)) : 0;
  std::vector<ReadCue> cues;
  SeenCues seen;
  for (const auto& segment : segments) readSegment(segment, start, cues, seen);
  // A stable sort keeps cues with the same start in the order they were read.
  std::stable_sort(cues.begin(), cues.end(),
                   [](const ReadCue& a, const ReadCue& b) { return a.start < b.start; });
  return cues;
}

// A cue's text as a viewer reads it.
std::string plainText(const std::string& text) {
  static const std::pair<const char*, const char*> kReferences[] = {{"&amp;", "&"},
                                                                    {"&lt;", "<"},
                                                                    {"&gt;", ">"},
                                                                    {"&nbsp;", "\xC2\xA0"},
                                                                    {"&lrm;", "\xE2\x80\x8E"},
                                                                    {"&rlm;", "\xE2\x80\x8F"}};
  std::string plain;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const std::size_t close = text.find('>', i);
      // A tag that is never closed drops the rest of the text.
      if (close == std::string::npos) break;
      i = close + 1;
      continue;
    }
    // Reading resumes after a replaced reference, so nothing is decoded twice: "&amp;lt;" becomes
    // "&lt;", not "<". An unknown reference is copied as it stands.
    bool read = false;
    if (text[i] == '&') {
      for (const auto& [reference, character] : kReferences) {
        if (text.compare(i, std::strlen(reference), reference) == 0) {
          plain += character;
          i += std::strlen(reference);
          read = true;
          break;
        }
      }
    }
    if (!read) plain += text[i++];
  }
  return plain;
}

}  // namespace

HlsSubtitleDocument::Read HlsSubtitleDocument::read(const std::vector<std::string>& segments,
                                                    double mediaStart) {
  Read read;
  read.document = "WEBVTT\n\n";
  for (const auto& cue : cuesOf(segments, mediaStart)) {
    read.document += timestampText(cue.start) + " --> " + timestampText(cue.end);
    if (!cue.settings.empty()) read.document += " " + cue.settings;
    // The blank line ends the cue. The text cannot hold one itself, since readSegment splits
    // blocks at blank lines. Markup and references stay in the document; the cue list below gets
    // plain text.
    read.document += "\n" + cue.text + "\n\n";
    read.cues.push_back({static_cast<double>(cue.start) / 1000, static_cast<double>(cue.end) / 1000,
                         plainText(cue.text)});
  }
  return read;
}

// Gives the same cues as read() without building the document.
std::vector<HlsSubtitleDocument::Cue> HlsSubtitleDocument::cues(
    const std::vector<std::string>& segments, double mediaStart) {
  std::vector<HlsSubtitleDocument::Cue> cues;
  for (const auto& cue : cuesOf(segments, mediaStart)) {
    cues.push_back({static_cast<double>(cue.start) / 1000, static_cast<double>(cue.end) / 1000,
                    plainText(cue.text)});
  }
  return cues;
}

// Gives the same document as read(); with no readable cues it is just the header.
std::string HlsSubtitleDocument::assemble(const std::vector<std::string>& segments,
                                          double mediaStart) {
  std::string document = "WEBVTT\n\n";
  for (const auto& cue : cuesOf(segments, mediaStart)) {
    document += timestampText(cue.start) + " --> " + timestampText(cue.end);
    if (!cue.settings.empty()) document += " " + cue.settings;
    document += "\n" + cue.text + "\n\n";
  }
  return document;
}
