/*
 * Builds, from nested ValueShape calls, descriptions of the maps and lists the script passes.
 * Inner shapes are made first and placed in the outer one, and each function returns a newly built
 * shape with no shared state. Nothing here reads a script value, so a changed key or kind must be
 * matched in the record that reads it.
 */
#include "ios/Video/RCTVideoPropertyMaps.h"

namespace {

using S = ValueShape;

S::Field optional(std::string key, S shape, std::string doc = {}) {
  return S::optionalField(std::move(key), std::move(shape), std::move(doc));
}

}  // namespace

S RCTVideoPropertyMaps::src() {
  // Unlike the other maps, a header entry uses plain fields, so an entry without its key or value
  // does not fit. The value may be of any kind.
  const S header =
      S::object({S::field("key", S::string()), S::field("value", S::any())}).named("RequestHeader");
  const S metadata =
      S::object({optional("title", S::string()), optional("subtitle", S::string()),
                 optional("artist", S::string()), optional("description", S::string()),
                 optional("imageUri", S::string(), "URL of the artwork image.")})
          .named("SourceMetadata");
  // Positions are in milliseconds: a cropStart of 5000 becomes CMTimeMake(5000, 1000), five
  // seconds, when progress is reported.
  return S::object(
             {optional("uri", S::string(),
                       "A URL, a file path, a bundle resource's name or a \"ph://\" reference."),
              optional("type", S::string(), "The file extension (of a bundle resource)."),
              optional("isNetwork", S::boolean(),
                       "The uri is a network URL: request headers and cookies apply. Without "
                       "either flag, "
                       "Kavri.setProperty gives it to http and https URIs."),
              optional("isAsset", S::boolean(),
                       "The uri is a URL (of a local file), not a bundle resource's name. Without "
                       "either "
                       "flag, Kavri.setProperty gives it to URIs of other schemes (ph: aside)."),
              optional("shouldCache", S::boolean()),
              optional("requestHeaders", S::arrayOf(header),
                       "Header fields of every request for a network source."),
              optional("startPosition", S::number(), "Milliseconds."),
              optional("cropStart", S::number(), "Milliseconds."),
              optional("cropEnd", S::number(), "Milliseconds."), optional("metadata", metadata)})
      .named("VideoSourceMap", "The src property.");
}

// The name goes to the element's shape, not to the list around it.
S RCTVideoPropertyMaps::textTracks() {
  return S::arrayOf(
      S::object({optional("type", S::string(), "MIME type, such as \"text/vtt\"."),
                 optional("language", S::string()), optional("title", S::string()),
                 optional("uri", S::string(),
                          "A network URL, a file URL, or a name in the documents directory.")})
          .named("TextTrackSource", "One sideloaded subtitle file."));
}

// Times are in seconds, unlike those of src: a minute and a half is 90 here but 90000 as a
// cropStart.
S RCTVideoPropertyMaps::chapters() {
  return S::arrayOf(S::object({optional("title", S::string()),
                               optional("uri", S::string(), "URL of the chapter's thumbnail."),
                               optional("startTime", S::number(), "Seconds."),
                               optional("endTime", S::number(), "Seconds.")})
                        .named("ChapterMap", "One chapter marker."));
}

// The value is a string even for an index: the third track, counting from zero, is "2", not the
// number 2.
S RCTVideoPropertyMaps::selectedTrack() {
  return S::object({optional("type", S::string(),
                             "\"disabled\", \"system\", \"language\", \"title\" or \"index\"."),
                    optional("value", S::string(), "The language, title or index (as digits).")})
      .named("SelectedTrack");
}

// The range is only in the description; the shape itself accepts any number.
S RCTVideoPropertyMaps::subtitleStyle() {
  return S::object({optional("opacity", S::number(), "From 0 to 1.")}).named("SubtitleStyle");
}
