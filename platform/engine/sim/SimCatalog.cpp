/*
 * Fills a simulated engine with media described in JSON, reporting the first mistake as a message
 * rather than an exception. loadFile parses the text and hands it to load, which has readMedia
 * turn each entry into a SimMedia through small typed readers. These readers check a value before
 * converting it and throw CatalogError with the path of the bad value, which load catches. The
 * engine is touched only once every entry has been read.
 */
#include "platform/engine/sim/SimCatalog.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/Foundation/NSBundle.h"
#include "platform/Foundation/NSURL.h"
#include "platform/engine/sim/SimulatedEngine.h"

namespace {

// Thrown while reading one entry; caught by load(), which answers its message.
struct CatalogError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The type is tested before get because load() catches CatalogError only: the JSON library's own
// type exception would pass through it. The other readers follow the same rule.
double number(const Value& value, const std::string& where) {
  if (!value.is_number()) throw CatalogError(where + " must be a number");
  return value.get<double>();
}

// An error code: a whole number that fits.
std::int64_t code(const Value& value, const std::string& where) {
  if (!value.is_number_integer()) throw CatalogError(where + " must be a whole number");
  // The parser keeps large positive numbers as unsigned 64-bit values. 9223372036854775808, one
  // above the signed maximum, would turn negative in the conversion below, so it is refused first.
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
    throw CatalogError(where + " is out of range");
  }
  return value.get<std::int64_t>();
}

std::string text(const Value& value, const std::string& where) {
  if (!value.is_string()) throw CatalogError(where + " must be a string");
  return value.get<std::string>();
}

// An optional true/false of a map, false when absent.
bool flag(const Value& map, const char* key, const std::string& where) {
  // Indexing a const JSON map with a key it lacks is undefined, so presence is tested before the
  // lookup.
  if (!map.contains(key)) return false;
  const Value& value = map[key];
  if (!value.is_boolean()) throw CatalogError(where + "." + key + " must be true or false");
  return value.get<bool>();
}

// Returns its own argument, checked but not copied, so that callers can loop over it directly; the
// value passed in must outlive the loop.
const Value& list(const Value& value, const std::string& where) {
  if (!value.is_array()) throw CatalogError(where + " must be a list");
  return value;
}

std::vector<std::shared_ptr<AVMetadataItem>> metadataItems(const Value& value,
                                                           const std::string& where) {
  if (!value.is_object()) throw CatalogError(where + " must be a map of identifier to value");
  std::vector<std::shared_ptr<AVMetadataItem>> items;
  for (const auto& [identifier, item] : value.items()) {
    // A number is stored as a double and anything else must be a string, so true, null or a nested
    // list is refused by text().
    AVMetadataValue itemValue = item.is_number()
                                    ? AVMetadataValue(item.get<double>())
                                    : AVMetadataValue(text(item, where + "." + identifier));
    items.push_back(AVMetadataItem::make(identifier, itemValue));
  }
  return items;
}

// Reads both "text" and "subtitles" lists, which share one format and differ only in the SimMedia
// call that adds the track.
void addTextTracks(SimMedia& media, const Value& tracks, const std::string& where, bool subtitles) {
  for (const auto& track : list(tracks, where)) {
    if (!track.is_object()) throw CatalogError(where + " holds maps");
    std::optional<std::string> language;
    std::string name;
    // Language and name are gathered before the track is added, since the call that adds it takes
    // both. "default" and "cues" are let through here and read after it.
    for (const auto& [key, value] : track.items()) {
      if (key == "language") {
        language = text(value, where + ".language");
      } else if (key == "name") {
        name = text(value, where + ".name");
      } else if (key != "default" && key != "cues") {
        throw CatalogError(where + " has an unknown key \"" + key + "\"");
      }
    }
    if (subtitles) {
      media.subtitle(language, name);
    } else {
      media.text(language, name);
    }
    // defaultTrack and cue name no track, so they have to follow the call that adds the track they
    // are meant for, before the next one is added.
    if (flag(track, "default", where)) media.defaultTrack();
    if (track.contains("cues")) {
      for (const auto& cue : list(track["cues"], where + ".cues")) {
        if (!cue.is_array() || cue.size() != 3) {
          throw CatalogError(where + ".cues holds [start, end, text] lists");
        }
        media.cue(number(cue[0], where + ".cues start"), number(cue[1], where + ".cues end"),
                  text(cue[2], where + ".cues text"));
      }
    }
  }
}

// An error of a "fail" or "failToPlayToEndAt" map: "code" (required), "description",
// "domain" (AVFoundationErrorDomain when absent), "reason" (its failure reason); "time", when
// `timed`, is read by the caller.
SimFailure readFailure(const Value& value, const std::string& where,
                       const std::string& defaultDescription, bool timed) {
  if (!value.is_object()) throw CatalogError(where + " must be a map");
  SimFailure failure{"AVFoundationErrorDomain", 0, defaultDescription, std::nullopt};
  // A missing "code" becomes a null value, which code() refuses: this is what makes the key
  // required.
  failure.code = code(value.value("code", Value()), where + ".code");
  for (const auto& [key, item] : value.items()) {
    if (key == "description") {
      failure.description = text(item, where + ".description");
    } else if (key == "domain") {
      failure.domain = text(item, where + ".domain");
    } else if (key == "reason") {
      failure.reason = text(item, where + ".reason");
    } else if (key != "code" && !(timed && key == "time")) {
      // "time" passes only when `timed` is set, so it is an unknown key in a "fail" map but not in
      // a "failToPlayToEndAt" one.
      throw CatalogError(where + " has an unknown key \"" + key + "\"");
    }
  }
  return failure;
}

// Applies each key of an entry to the media as it is met. An unknown key is an error, so a
// misspelt one is reported instead of being silently ignored.
SimMedia readMedia(const Value& entry, const std::string& where) {
  if (!entry.is_object()) throw CatalogError(where + " must be a map");
  SimMedia media;
  for (const auto& [key, value] : entry.items()) {
    // The path grows with the nesting: a bad duration of "a.mp4" is reported as "a.mp4".duration
    // must be a number, with the quotes kept around the URL.
    const std::string at = where + "." + key;
    if (key == "duration") {
      media.duration(number(value, at));
    } else if (key == "live") {
      if (value.is_object()) {
        // An absent "window" reads as null and fails the list test below, so a live map has to
        // have one.
        const Value& window = value.value("window", Value());
        if (!window.is_array() || window.size() != 2)
          throw CatalogError(at + ".window must be [start, end]");
        for (const auto& [name, ignored] : value.items()) {
          if (name != "window" && name != "segment" && name != "endsAt") {
            throw CatalogError(at + " has an unknown key \"" + name + "\"");
          }
        }
        std::optional<double> endsAt;
        if (value.contains("endsAt")) endsAt = number(value["endsAt"], at + ".endsAt");
        // The segment is 1 when not given, and endsAt stays empty rather than taking a number that
        // could be mistaken for a time.
        media.liveWindow(number(window[0], at + ".window"), number(window[1], at + ".window"),
                         value.contains("segment") ? number(value["segment"], at + ".segment") : 1,
                         endsAt);
      } else if (value == true) {
        media.live();
      }
    } else if (key == "video") {
      if (!value.is_array() || value.size() != 2)
        throw CatalogError(at + " must be [width, height]");
      media.video(number(value[0], at), number(value[1], at));
    } else if (key == "variants") {
      for (const auto& variant : list(value, at)) {
        // The pointer stays null unless the variant is a map with a "video" key, so the test below
        // can cover every malformed shape with one message. Its order matters: `size` is checked
        // for null before it is followed.
        const Value* size =
            variant.is_object() && variant.contains("video") ? &variant["video"] : nullptr;
        if (!variant.is_object() || !variant.contains("bitrate") || !size || !size->is_array() ||
            size->size() != 2) {
          throw CatalogError(at + " holds {\"bitrate\", \"video\": [width, height]} maps");
        }
        for (const auto& [name, ignored] : variant.items()) {
          if (name != "bitrate" && name != "video") {
            throw CatalogError(at + " has an unknown key \"" + name + "\"");
          }
        }
        media.variant(number(variant["bitrate"], at + ".bitrate"), number((*size)[0], at),
                      number((*size)[1], at));
      }
    } else if (key == "audio") {
      for (const auto& track : list(value, at)) {
        if (!track.is_object()) throw CatalogError(at + " holds maps");
        std::optional<std::string> language;
        if (track.contains("language")) language = text(track["language"], at + ".language");
        media.audio(language, track.contains("name") ? text(track["name"], at + ".name") : "");
        if (flag(track, "default", at)) media.defaultTrack();
      }
    } else if (key == "text" || key == "subtitles") {
      addTextTracks(media, value, at, key == "subtitles");
    } else if (key == "metadata") {
      media.commonMetadata(metadataItems(value, at));
    } else if (key == "timedMetadata") {
      for (const auto& entryAt : list(value, at)) {
        if (!entryAt.is_object() || !entryAt.contains("time") || !entryAt.contains("items")) {
          throw CatalogError(at + " holds {\"time\", \"items\"} maps");
        }
        // Each group's items use the same identifier-to-value map as "metadata"; its duration is 0
        // when left out.
        media.timedMetadata(number(entryAt["time"], at + ".time"),
                            metadataItems(entryAt["items"], at + ".items"),
                            entryAt.contains("duration") ? number(entryAt["duration"], at) : 0);
      }
    } else if (key == "accessLog") {
      for (const auto& row : list(value, at)) {
        if (!row.is_array() || row.size() < 2) throw CatalogError(at + " holds [time, bitrate]");
        // A third element is optional: [10, 800000] passes -1 in its place.
        media.accessLog(number(row[0], at), number(row[1], at),
                        row.size() > 2 ? number(row[2], at) : -1);
      }
    } else if (key == "loadDelayMs") {
      // The catalog gives milliseconds and secondsToDuration takes seconds: 250 becomes 0.25.
      media.loadDelay(secondsToDuration(number(value, at) / 1000));
    } else if (key == "seekDelayMs") {
      media.seekDelay(secondsToDuration(number(value, at) / 1000));
    } else if (key == "canPlayReverse") {
      if (!value.is_boolean()) throw CatalogError(at + " must be true or false");
      media.canPlayReverse(value.get<bool>());
    } else if (key == "keyframeInterval") {
      media.keyframeInterval(number(value, at));
    } else if (key == "discontinuities") {
      for (const auto& join : list(value, at)) media.discontinuity(number(join, at));
    } else if (key == "fail") {
      const SimFailure failure =
          readFailure(value, at, "The operation could not be completed", false);
      media.failWith(failure.code, failure.description, failure.domain, failure.reason);
    } else if (key == "failToPlayToEndAt") {
      const SimFailure failure = readFailure(value, at, "Playback failed", true);
      // readFailure has already made sure that the value is a map, which value() needs in order
      // not to throw an exception of its own. A missing "time" becomes null and is refused by
      // number().
      media.failToPlayToEndAt(number(value.value("time", Value()), at + ".time"), failure.code,
                              failure.description, failure.domain, failure.reason);
    } else {
      throw CatalogError(where + " has an unknown key \"" + key + "\"");
    }
  }
  return media;
}

// A key with a scheme is the URL itself; a bare file name ("sample.mp4") names a resource
// of the application's bundle, so one catalog describes the bundle wherever it is installed.
std::string catalogURL(const std::string& key) {
  // A slash is enough to leave the key alone: "media/a.mp4" is returned unchanged, while "a.mp4"
  // becomes a file URL inside the bundle's resource directory.
  if (key.find(':') != std::string::npos || key.find('/') != std::string::npos) return key;
  return NSURL::fileURLWithPath(NSBundle::mainBundle().resourcePath() + "/" + key).absoluteString();
}

}  // namespace

std::optional<std::string> SimCatalog::load(SimulatedEngine& engine, const Value& catalog) {
  if (!catalog.is_object()) return "a media catalog is a map of URL to media";
  // Entries are collected first and added after the loop, so a mistake in the last one leaves the
  // engine as it was instead of half filled.
  std::vector<std::pair<std::string, SimMedia>> entries;
  try {
    for (const auto& [url, entry] : catalog.items()) {
      entries.emplace_back(url, readMedia(entry, "\"" + url + "\""));
    }
  } catch (const CatalogError& error) {
    return error.what();
  }
  for (auto& [key, media] : entries) engine.add(catalogURL(key), std::move(media));
  return std::nullopt;
}

// Returns nothing on success, otherwise a message naming the file, whether it could not be opened,
// is not JSON or holds a bad entry.
std::optional<std::string> SimCatalog::loadFile(SimulatedEngine& engine, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read the media catalog " + path;
  std::ostringstream content;
  content << file.rdbuf();
  Value catalog;
  try {
    // An empty file fails here too, since empty text is not valid JSON.
    catalog = Value::parse(content.str());
  } catch (const std::exception& error) {
    return "the media catalog " + path + " is not JSON: " + error.what();
  }
  auto problem = load(engine, catalog);
  // load() knows only the entry, so the path is put in front of its message here.
  if (problem) return "media catalog " + path + ": " + *problem;
  return std::nullopt;
}
