/*
 * Holds the prose that describes the script API, which cannot be read from the setters: units,
 * defaults, what an event means, and longer topics. Four tables are built on first use and
 * answered by reference. The lookups at the end, property, event and command, search the first
 * three through findNote by owner and name, and answer a pointer into the table or null. Property
 * lookups alone have a second step, the rows shared by every element. The tables are plain text
 * that no setter reads, so a changed default or unit has to be changed here as well.
 */
#include "runtime/ScriptApiNotes.h"

#include <algorithm>

namespace {
// Owner keys of the property and event rows. They are compared exactly with the element name
// passed to a lookup, so a different spelling finds no row. Command rows are keyed by their module
// instead, "VideoManager".
constexpr const char* kVideo = "RCTVideo";
constexpr const char* kLabel = "UILabel";
constexpr const char* kImage = "UIImageView";
// An alias of the constant that property() falls back to, so the shared rows and the fallback
// search cannot drift apart.
constexpr const char* kEvery = ScriptApiNotes::kEveryElement;
}  // namespace

// A row reads: element, property, unit, default, description. A name may occur under several
// owners with different meanings: resizeMode defaults to "cover" for the video and to "contain"
// for the image, which is why a lookup needs the element as well as the name. The label rows
// repeat what LabelElement's setters do, for instance the fallback to natural alignment, and have
// to follow them.
const std::vector<ScriptApiNotes::Property>& ScriptApiNotes::properties() {
  // Built on the first call and kept until the program ends, which lets the lookups hand out
  // pointers to rows. Adjacent string literals are joined with nothing between them: a continued
  // description needs its own space at the break, and a comma forgotten between two fields merges
  // them into one. Defaults that are strings in the script carry escaped quotes, so that "cover"
  // is told apart from words such as absent or black.
  static const std::vector<Property> notes = {
      {kVideo, "src", "", "absent",
       "The source to play: a network URL, a file, a bundle resource or a photo-library item "
       "(keys below). Setting it starts a load; startPosition, cropStart and cropEnd are "
       "milliseconds."},
      {kVideo, "adTagUrl", "", "absent", "Accepted and not used."},
      {kVideo, "maxBitRate", "bits per second", "absent (no cap)",
       "Cap for the bit rate the item chooses among a stream's variants."},
      {kVideo, "resizeMode", "", "\"cover\"",
       "How the picture fits the element: \"cover\" fills it and crops what overflows, "
       "\"contain\" (or \"none\", or any other text) shows all of it with bars, \"stretch\" "
       "fills it out of proportion."},
      {kVideo, "repeat", "", "false", "Play again from the start (of the crop window) at the end."},
      {kVideo, "automaticallyWaitsToMinimizeStalling", "", "true",
       "Wait for enough data before playing (true) or play at once (false)."},
      {kVideo, "allowsExternalPlayback", "", "true",
       "Allow playback on an external screen; false once sideloaded text tracks are added."},
      {kVideo, "textTracks", "", "absent",
       "Sideloaded subtitle files, each {uri, type, language, title}; composed into the item "
       "at its next load."},
      {kVideo, "selectedTextTrack", "", "absent (the system's choice)",
       "Which text track shows: {type: \"disabled\" | \"system\" | \"language\" | \"title\" | "
       "\"index\", value}."},
      {kVideo, "selectedAudioTrack", "", "absent (the system's choice)",
       "Which audio track plays, as for selectedTextTrack."},
      {kVideo, "chapters", "", "absent",
       "Chapter markers, each {title, uri, startTime, endTime} (times in seconds)."},
      {kVideo, "paused", "", "false", "Paused; playback starts on load unless this is true."},
      {kVideo, "muted", "", "false", "No sound, whatever the volume."},
      {kVideo, "controls", "", "false",
       "Show the system's playback controls over the picture (the remote's keys then reach "
       "them first)."},
      {kVideo, "audioOutput", "", "\"speaker\"", "\"speaker\" or \"earpiece\"."},
      {kVideo, "volume", "0 to 1", "1", "The player's volume while not muted."},
      {kVideo, "playInBackground", "", "false",
       "Keep playing while the application is in the background."},
      {kVideo, "preventsDisplaySleepDuringVideoPlayback", "", "true",
       "Keep the display awake while playing."},
      {kVideo, "preferredForwardBufferDuration", "seconds", "0 (the player's choice)",
       "How far ahead the item buffers."},
      {kVideo, "playWhenInactive", "", "false",
       "Keep playing while the application is inactive (the window lost the focus)."},
      {kVideo, "pictureInPicture", "", "false", "Accepted and not used."},
      {kVideo, "ignoreSilentSwitch", "", "\"inherit\"",
       "The audio session's policy: \"inherit\", \"ignore\" or \"obey\"."},
      {kVideo, "mixWithOthers", "", "\"inherit\"",
       "Mixing with other sound: \"inherit\", \"mix\" or \"duck\"."},
      {kVideo, "rate", "times normal speed", "1", "The playback rate while playing."},
      {kVideo, "fullscreen", "", "false", "Present the player fullscreen (with its controls)."},
      {kVideo, "fullscreenAutorotate", "", "true", "Kept for the fullscreen player."},
      {kVideo, "fullscreenOrientation", "", "\"all\"",
       "The fullscreen player's orientation: \"all\", \"landscape\" or \"portrait\"."},
      {kVideo, "filter", "", "absent",
       "The name of a picture filter (see Filters); applied while filterEnabled is true. An "
       "unknown name is a warning and leaves the picture unfiltered."},
      {kVideo, "filterEnabled", "", "false", "Apply the filter."},
      {kVideo, "progressUpdateInterval", "milliseconds", "250",
       "How often onVideoProgress is sent while playing."},
      {kVideo, "restoreUserInterfaceForPIPStopCompletionHandler", "", "false",
       "Accepted and not used."},
      {kVideo, "subtitleStyle", "", "absent", "{opacity} of the subtitles, from 0 to 1."},
      {kVideo, "showNotificationControls", "", "false",
       "Publish the element to the system's now-playing information and the desktop's media "
       "controls."},
      {kLabel, "text", "", "absent (none)",
       "The text, in Unicode; lines wrap at the label's width."},
      {kLabel, "fontSize", "points", "17", "The font's size."},
      {kLabel, "fontWeight", "", "\"regular\"",
       "\"ultraLight\", \"thin\", \"light\", \"regular\", \"medium\", \"semibold\", "
       "\"bold\", \"heavy\" or \"black\"."},
      {kLabel, "textColor", "", "black", "The text's colour."},
      {kLabel, "textAlignment", "", "\"natural\"",
       "\"natural\" (left, or right for text that reads right to left), \"left\", "
       "\"center\", \"right\" or \"justified\"."},
      {kLabel, "numberOfLines", "lines", "1",
       "At most this many lines, the last ending in an ellipsis when the text does not fit; 0: "
       "as many as fit the frame."},
      {kImage, "uri", "", "absent (no image)",
       "A file: URL or absolute path, a data: URL, or an http(s) URL (through the "
       "application's HTTP layer)."},
      {kImage, "resizeMode", "", "\"contain\"",
       "\"contain\" (and any other text) shows the whole image, \"cover\" fills the frame "
       "cropped, \"stretch\" fills it distorted."},
      {kEvery, "backgroundColor", "", "absent (none)", "The element's colour, with its alpha."},
      {kEvery, "borderColor", "", "black", "The border's colour."},
      {kEvery, "borderWidth", "points", "0 (no border)", "The border, drawn inside the frame."},
      {kEvery, "cornerRadius", "points", "0", "Rounds the background and the border."},
      {kEvery, "alpha", "0 to 1", "1", "The element with its children, as one picture."},
      {kEvery, "hidden", "", "false",
       "The element with its children is not drawn (it still plays, loads and sends events)."},
      {kEvery, "clipsToBounds", "", "false", "The children are cut to the element's frame."},
      {kEvery, "zPosition", "", "0",
       "Among siblings a higher one is drawn above a lower one; equal ones in the order they "
       "were created."},
  };
  return notes;
}

// A row reads: element, event, description. Only the video and image elements have rows, as the
// plain view and the label declare no events in their managers. What a payload contains is
// declared by the managers' eventConfig; the text here adds when the event comes and which unit or
// time base its numbers use.
const std::vector<ScriptApiNotes::Event>& ScriptApiNotes::events() {
  static const std::vector<Event> notes = {
      {kVideo, "onVideoLoadStart", "A load of src began."},
      {kVideo, "onVideoLoad",
       "The item is ready: its duration (of the whole media, not of a crop window), size and "
       "tracks."},
      {kVideo, "onVideoBuffer", "Buffering began or ended."},
      {kVideo, "onVideoError",
       "The source failed to load or to play; the error carries the platform's domain and code."},
      {kVideo, "onVideoProgress",
       "Every progressUpdateInterval milliseconds while playing; currentTime counts from the "
       "crop window's start."},
      {kVideo, "onVideoBandwidthUpdate", "A new estimate of the bit rate (bits per second)."},
      {kVideo, "onVideoSeek", "A seek completed; times in seconds of the whole media."},
      {kVideo, "onVideoEnd", "The item played to its end (of the crop window)."},
      {kVideo, "onTimedMetadata", "Timed metadata of a stream arrived."},
      {kVideo, "onVideoAudioBecomingNoisy", "The audio route lost its headphones."},
      {kVideo, "onVideoFullscreenPlayerWillPresent", "The fullscreen player is about to show."},
      {kVideo, "onVideoFullscreenPlayerDidPresent", "The fullscreen player shows."},
      {kVideo, "onVideoFullscreenPlayerWillDismiss", "The fullscreen player is about to go."},
      {kVideo, "onVideoFullscreenPlayerDidDismiss", "The fullscreen player went."},
      {kVideo, "onReadyForDisplay", "The first picture can be shown."},
      {kVideo, "onPlaybackStalled", "Playback stopped for want of data."},
      {kVideo, "onPlaybackResume", "Playback went on after a stall."},
      {kVideo, "onPlaybackRateChange", "The player's rate changed (0 when paused)."},
      {kVideo, "onVolumeChange", "The player's volume changed."},
      {kVideo, "onVideoPlaybackStateChanged", "Playing started or stopped."},
      {kVideo, "onVideoExternalPlaybackChange", "External playback started or ended."},
      {kVideo, "onPictureInPictureStatusChanged", "Picture in picture started or ended."},
      {kVideo, "onRestoreUserInterfaceForPictureInPictureStop",
       "Picture in picture asks the application to restore its screen."},
      {kVideo, "onReceiveAdEvent", "Accepted and never sent."},
      {kVideo, "onTextTracks", "The item's text tracks changed."},
      {kVideo, "onAudioTracks", "The item's audio tracks changed."},
      {kVideo, "onTextTrackDataChanged", "The text of the subtitle showing changed."},
      {kImage, "onImageLoad", "The image of uri shows: its size in pixels."},
      {kImage, "onImageError",
       "The image of uri could not be fetched or decoded (the error as onVideoError's)."},
  };
  return notes;
}

// A row reads: module, command, description, then a list of notes on the arguments. The list
// leaves out the view tag and follows the order of the remaining arguments: in seekCmd(tag, 65,
// 100) the 65 belongs to "seconds" and the 100 to "milliseconds". Reordering a command's arguments
// therefore means reordering its list. The text for save points to the topic titled "Saving", so
// that title and the reference have to change together.
const std::vector<ScriptApiNotes::Command>& ScriptApiNotes::commands() {
  static const std::vector<Command> notes = {
      {"VideoManager",
       "seekCmd",
       "Seeks to `time` of the whole media (not counted from a crop window's start), within "
       "`tolerance` before and after.",
       {"seconds", "milliseconds"}},
      {"VideoManager", "setPlayerPauseStateCmd", "Pauses (true) or plays (false).", {""}},
      {"VideoManager", "setVolumeCmd", "Sets the volume, as the volume property.", {"0 to 1"}},
      {"VideoManager", "setFullScreenCmd", "Presents or dismisses the fullscreen player.", {""}},
      {"VideoManager",
       "save",
       "Saves the item playing, with its filter, as a new MPEG-4 file (see Saving).",
       {"no key is read"}},
      {"VideoManager",
       "getCurrentPosition",
       "The item's current time in seconds of the whole media; rejects until onVideoLoad.",
       {}},
  };
  return notes;
}

// Each topic is a title and a body, for matters that span several properties, events or commands.
// None of the lookups below searches them; a caller takes the whole list, in the order written
// here.
const std::vector<ScriptApiNotes::Topic>& ScriptApiNotes::topics() {
  // The bodies are Markdown, and their line breaks are the escaped ones: a table row that lost its
  // "\n" would run into the next row. The seek example works out as follows: a window starting at
  // 60 s has cropStart 60000, and 5 s into it is 60 + 5 = 65 s of the media, so seekCmd gets 65
  // while onVideoProgress reports 5 at that same place.
  static const std::vector<Topic> notes = {
      {"Units",
       "Event payloads carry seconds. `progressUpdateInterval` and `seekCmd`'s tolerance are "
       "milliseconds, and so are `startPosition`, `cropStart` and `cropEnd` in the `src` map "
       "(rounded to whole milliseconds). `seekCmd`'s time is seconds."},
      {"A crop window's time bases",
       "A source with `cropStart` and/or `cropEnd` (milliseconds) plays only that window of "
       "the media: it starts at `cropStart` and ends at `cropEnd`. Some times count from the "
       "window's start, others from the media's:\n"
       "\n"
       "| Time | Counts from |\n"
       "|---|---|\n"
       "| `onVideoProgress` `currentTime` | the window's start (0 at `cropStart`) |\n"
       "| `onVideoProgress` `playableDuration` | the window's start: with both ends set, the "
       "window's length |\n"
       "| `onVideoLoad` `duration` and `currentTime` | the media's start: `duration` is the "
       "whole media's |\n"
       "| `seekCmd` `time`, `onVideoSeek` `currentTime` and `seekTime` | the media's start |\n"
       "| `getCurrentPosition` | the media's start |\n"
       "| `startPosition` | the media's start |\n"
       "\n"
       "So to seek to 5 s into a window that starts at 60 s, send `seekCmd(tag, 65, 100)`; "
       "`repeat` starts again at `cropStart`."},
      {"Saving",
       "`Kavri.VideoManager.save(tag, options)` exports what the element plays (its whole "
       "media, not the crop window, with the filter when one applies) to a new MPEG-4 file "
       "and answers `{uri}`, the file's URL. No key of `options` is read: pass `{}`. Each "
       "save writes a new file named by a fresh UUID in `Library/Caches/Videos/` under the "
       "application home (`kavri-app --home DIR`, by default "
       "`$HOME/.local/share/kavri-app`); nothing removes them. It rejects with "
       "`ERROR_ASSET_NIL` before a source has loaded, and with "
       "`ERROR_COULD_NOT_EXPORT_VIDEO` (with the platform's error) when the export fails."},
      {"Keys",
       "`Kavri.addKeyListener(fn)` hears every press of the remote; `Kavri.addKeyUpListener(fn)` "
       "hears each button let go. A button held down presses again and again: the first press "
       "has `repeat` false and `repeatCount` 0, each repeat `repeat` true and `repeatCount` 1, "
       "2, ...; its release carries the `repeatCount` the hold reached (0 for a tap), so a "
       "long press is a release with a `repeatCount` above a threshold, or a first press with "
       "no release within a timeout. On a window, the keys are:\n"
       "\n"
       "| Button | Keys | Press | Repeat | Release |\n"
       "|---|---|---|---|---|\n"
       "| `\"upArrow\"` | Up, KP_Up | yes | yes | yes |\n"
       "| `\"downArrow\"` | Down, KP_Down | yes | yes | yes |\n"
       "| `\"leftArrow\"` | Left, KP_Left | yes | yes | yes |\n"
       "| `\"rightArrow\"` | Right, KP_Right | yes | yes | yes |\n"
       "| `\"select\"` | Return, KP_Enter | yes | yes | yes |\n"
       "| `\"menu\"` | Escape, BackSpace | yes | yes | yes |\n"
       "| `\"playPause\"` | space, XF86AudioPlay, XF86AudioPause | yes | yes | yes |\n"
       "\n"
       "The controls of an element (`controls` true) act on a press first: select and "
       "play/pause toggle the pause, the left and right arrows skip. The key f toggles the "
       "window's fullscreen and reaches no listener."},
  };
  return notes;
}

namespace {
// The note of `name` among `all`, whose owner (element or command module) is `owner`.
template <class Note, class Owner>
const Note* findNote(const std::vector<Note>& all, Owner Note::*ownerField,
                     const std::string& owner, const std::string& name) {
  // The owner's field is passed as a pointer to member because the note types name it differently:
  // element in Property and Event, module in Command. The search is linear and stops at the first
  // match, so of two rows with the same owner and name the later one is never found.
  auto it = std::find_if(all.begin(), all.end(), [&](const Note& note) {
    // Both right-hand sides are std::string, so the characters are compared, not addresses, and
    // upper and lower case differ.
    return note.*ownerField == owner && note.name == name;
  });
  // The pointer refers to the element inside `all`, so `all` has to outlive it. That holds for the
  // static tables passed below; a vector built just for the call would leave it dangling.
  return it == all.end() ? nullptr : &*it;
}
}  // namespace

// Answers the element's own note or, failing that, the shared one. property("UILabel", "fontSize")
// is found in the first search; property("UILabel", "alpha") misses there and is found among the
// shared rows. A name in neither place gives null, which the caller has to check for. An element
// with no rows of its own, such as "UIView", still gets the shared notes.
const ScriptApiNotes::Property* ScriptApiNotes::property(const std::string& element,
                                                         const std::string& name) {
  const auto* own = findNote(properties(), &Property::element, element, name);
  // The element's own row comes first, so an element can describe a shared property in its own
  // words by adding a row under its name. A shared row is found for whatever element is asked
  // about, even an unknown one: the answer does not prove that the element exists.
  return own ? own : findNote(properties(), &Property::element, std::string(kEveryElement), name);
}

// Unlike property(), this has no shared rows to fall back to: onImageLoad is found for
// "UIImageView" only, and the same name asked of another element gives null.
const ScriptApiNotes::Event* ScriptApiNotes::event(const std::string& element,
                                                   const std::string& name) {
  return findNote(events(), &Event::element, element, name);
}

// The first argument is the command module, not the element: "VideoManager" with "seekCmd" finds a
// row, while "RCTVideo" with "seekCmd" gives null. The pointer stays valid as long as the table
// does, so it can be kept without copying the note.
const ScriptApiNotes::Command* ScriptApiNotes::command(const std::string& module,
                                                       const std::string& name) {
  return findNote(commands(), &Command::module, module, name);
}
