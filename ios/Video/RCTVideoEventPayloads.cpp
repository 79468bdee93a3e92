/*
 * Describes, as data, what each event of the video element hands to the script. Every function
 * builds its ValueShape anew and keeps no state, so they can be called in any order. Small local
 * helpers assemble objects and the recurring target field, while target, trackEntry and
 * textTrackMap are parts embedded in larger payloads. The values themselves are built elsewhere,
 * for example in RCTVideo::setSeek and audioRouteChanged, so a key added, dropped or retyped there
 * must change here too. The event functions are declared through RCT_VIDEO_EVENTS, so a new entry
 * in that list needs a definition here.
 */
#include "ios/Video/RCTVideoEventPayloads.h"

namespace {

using S = ValueShape;

S object(std::vector<S::Field> fields) {
  return S::object(std::move(fields));
}

S::Field field(std::string key, S shape, std::string doc = {}) {
  return S::field(std::move(key), std::move(shape), std::move(doc));
}

// Payloads that carry the tag take it from here, so its key and nullable type are spelled once.
// The ones without it are picture in picture, the track lists, the subtitle text, the ad record
// and the plain string form of an error.
S::Field targetField() {
  return field("target", RCTVideoEventPayloads::target());
}

// A payload that carries only the view tag.
S targetOnly(std::string name) {
  return object({targetField()}).named(std::move(name));
}

// Serves both resume and rate change, which also pass the same name: a field added for one appears
// in the other.
S playbackRate(std::string name) {
  return object({field("playbackRate", S::number()), targetField()}).named(std::move(name));
}

// One shape for all four fullscreen events; a handler tells them apart by the event, not by the
// payload.
S fullscreenTransition() {
  return targetOnly("FullscreenTransitionPayload");
}

}  // namespace

S RCTVideoEventPayloads::target() {
  return S::oneOf({S::integer(), S::null()}).named("ViewTagOrNull", "The element's view tag.");
}

S RCTVideoEventPayloads::trackEntry() {
  return object({field("index", S::integer(), "Position in the item's list, from 0."),
                 field("title", S::string(), "\"\" when the track has none."),
                 field("language", S::string(), "Language tag; \"\" when unknown."),
                 field("selected", S::boolean())})
      .named("TrackEntry", "One audio or text track of the item.");
}

// A record rather than an object with listed fields, because the keys are whatever the script put
// in its map.
S RCTVideoEventPayloads::textTrackMap() {
  return S::record().named("TextTrackMap",
                           "A map of the textTracks property, handed back as the script gave it.");
}

// Both uri and type may be null, but the keys are still listed, and isNetwork has no null form.
S RCTVideoEventPayloads::onVideoLoadStart() {
  return object({field("src", object({field("uri", S::oneOf({S::string(), S::null()})),
                                      field("type", S::oneOf({S::string(), S::null()})),
                                      field("isNetwork", S::boolean())})),
                 targetField()})
      .named("VideoLoadStartPayload");
}

S RCTVideoEventPayloads::onVideoLoad() {
  // Orientation is a closed set of three strings; a sender that reports another value needs a
  // literal added here.
  const S naturalSize =
      object({field("width", S::number()), field("height", S::number()),
              field("orientation", S::oneOf({S::literal("landscape"), S::literal("portrait"),
                                             S::literal("square")}))})
          .named("NaturalSize");
  return object({field("duration", S::number(), "Seconds."),
                 field("currentTime", S::number(), "Seconds."),
                 field("canPlayReverse", S::boolean()), field("canPlayFastForward", S::boolean()),
                 field("canPlaySlowForward", S::boolean()),
                 field("canPlaySlowReverse", S::boolean()), field("canStepBackward", S::boolean()),
                 field("canStepForward", S::boolean()), field("naturalSize", naturalSize),
                 field("audioTracks", S::arrayOf(trackEntry())),
                 field("textTracks", S::arrayOf(textTrackMap()),
                       "The sideloaded tracks' maps when textTracks is set, else the item's."),
                 targetField()})
      .named("VideoLoadPayload");
}

S RCTVideoEventPayloads::onVideoBuffer() {
  return object({field("isBuffering", S::boolean()), targetField()}).named("VideoBufferPayload");
}

S RCTVideoEventPayloads::onVideoError() {
  const S detail =
      object({field("code", S::integer()), field("localizedDescription", S::string()),
              field("localizedFailureReason", S::string()),
              field("localizedRecoverySuggestion", S::string()), field("domain", S::string())})
          .named("VideoErrorDetail", "A loading or playback failure.");
  // Two forms under one name: error is either a bare string, with no target beside it, or the
  // detail object with the target. A handler has to check the type of error before reading code or
  // domain.
  return S::oneOf(
             {object({field("error", S::string(), "The source could not be turned into an item.")}),
              object({field("error", detail), targetField()})})
      .named("VideoErrorPayload");
}

S RCTVideoEventPayloads::onVideoProgress() {
  return object({field("currentTime", S::number(), "Seconds."),
                 field("playableDuration", S::number(), "Seconds."),
                 field("atValue", S::integer(), "The position's time value."),
                 field("currentPlaybackTime", S::integer(),
                       "The stream's date at the position, in seconds since 1970; 0 without one."),
                 targetField(), field("seekableDuration", S::number(), "Seconds.")})
      .named("VideoProgressPayload");
}

S RCTVideoEventPayloads::onVideoBandwidthUpdate() {
  return object({field("bitrate", S::number(), "Bits per second."), targetField()})
      .named("VideoBandwidthPayload");
}

// Both times come from the completion in setSeek, which also runs for an interrupted seek, so they
// can differ: a seek to 30 cut short at 12 reports currentTime 12 and seekTime 30.
S RCTVideoEventPayloads::onVideoSeek() {
  return object({field("currentTime", S::number(), "Seconds, where the seek ended."),
                 field("seekTime", S::number(), "Seconds, as asked."), targetField()})
      .named("VideoSeekPayload");
}

S RCTVideoEventPayloads::onVideoEnd() {
  return targetOnly("VideoEndPayload");
}

// An entry's identifier may be null, while its value is a string in every case.
S RCTVideoEventPayloads::onTimedMetadata() {
  const S entry =
      object({field("value", S::string()), field("identifier", S::oneOf({S::string(), S::null()}))})
          .named("TimedMetadataEntry");
  return object({targetField(), field("metadata", S::arrayOf(entry))})
      .named("TimedMetadataPayload");
}

S RCTVideoEventPayloads::onVideoAudioBecomingNoisy() {
  return targetOnly("AudioBecomingNoisyPayload");
}

// Sent for a requested presentation and also when the embedded controller fills the window on its
// own; the payload does not say which.
S RCTVideoEventPayloads::onVideoFullscreenPlayerWillPresent() {
  return fullscreenTransition();
}

S RCTVideoEventPayloads::onVideoFullscreenPlayerDidPresent() {
  return fullscreenTransition();
}

S RCTVideoEventPayloads::onVideoFullscreenPlayerWillDismiss() {
  return fullscreenTransition();
}

S RCTVideoEventPayloads::onVideoFullscreenPlayerDidDismiss() {
  return fullscreenTransition();
}

S RCTVideoEventPayloads::onReadyForDisplay() {
  return targetOnly("ReadyForDisplayPayload");
}

S RCTVideoEventPayloads::onPlaybackStalled() {
  return targetOnly("PlaybackStalledPayload");
}

S RCTVideoEventPayloads::onPlaybackResume() {
  return playbackRate("PlaybackRatePayload");
}

S RCTVideoEventPayloads::onPlaybackRateChange() {
  return playbackRate("PlaybackRatePayload");
}

S RCTVideoEventPayloads::onVolumeChange() {
  return object({field("volume", S::number()), targetField()}).named("VolumeChangePayload");
}

S RCTVideoEventPayloads::onVideoPlaybackStateChanged() {
  return object({field("isPlaying", S::boolean()), field("isSeeking", S::boolean()), targetField()})
      .named("PlaybackStatePayload");
}

S RCTVideoEventPayloads::onVideoExternalPlaybackChange() {
  return object({field("isExternalPlaybackActive", S::boolean()), targetField()})
      .named("ExternalPlaybackPayload");
}

// No target here: handlePictureInPictureEnter and handlePictureInPictureExit send isActive alone.
S RCTVideoEventPayloads::onPictureInPictureStatusChanged() {
  return object({field("isActive", S::boolean())}).named("PictureInPicturePayload");
}

// An object with no fields, matching the empty Value::object() that the view sends.
S RCTVideoEventPayloads::onRestoreUserInterfaceForPictureInPictureStop() {
  return object({}).named("RestoreUserInterfacePayload");
}

S RCTVideoEventPayloads::onReceiveAdEvent() {
  return S::record().named("AdEventPayload", "Accepted for compatibility; never sent.");
}

S RCTVideoEventPayloads::onTextTracks() {
  return object({field("textTracks", S::arrayOf(textTrackMap()))}).named("TextTracksPayload");
}

S RCTVideoEventPayloads::onAudioTracks() {
  return object({field("audioTracks", S::arrayOf(trackEntry()))}).named("AudioTracksPayload");
}

// Despite the plural key, this is a single string and not an array of tracks.
S RCTVideoEventPayloads::onTextTrackDataChanged() {
  return object({field("subtitleTracks", S::string(), "The text of the subtitle on screen.")})
      .named("TextTrackDataPayload");
}
