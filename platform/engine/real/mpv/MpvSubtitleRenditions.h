#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/real/hls/HlsSubtitleDocument.h"

// An HLS source's subtitle renditions, as MpvRenditionTracks gives them to mpv, and the cue
// clock of the one shown.
//
// mpv's own reader drops the cues of renditions not chosen from the start, and reads a
// chosen one's segments late for its first cue: each rendition is read whole instead, on a
// worker thread, and added to mpv as one WebVTT document on the item's timeline, a subtitle
// track of its own. mpv adds the documents on threads of its own and numbers each track as
// it finishes it, in no set order, after however many subtitle streams its reader has found:
// each rendition's track is added under a title of its own (titleOf) and found in mpv's track
// list by it (trackIds), never by its document, which runs to megabytes. The documents' URLs are
// made on the worker that assembles them. The item is ready once the last is added.
//
//   item file loaded ──> request ──> read, assemble (workers) ──> documentsOf ──> added ×N
//                                                                                 ──> ready
//
// mpv tells only the text of the moment, as it shows frames: a cue it passed between two
// reports, or showed no frame of, would be lost. So the shown rendition's cues are delivered
// from its document as the position passes them (advance): every change of text since the
// position last delivered (a cue's start or end), in order, then the text of the moment. Only a
// seek takes the clock back (restartClock); a position told late changes nothing. Main queue only,
// but for read.
class MpvSubtitleRenditions {
 public:
  using Cue = HlsSubtitleDocument::Cue;
  // One rendition assembled: the document to add to mpv (a "memory://" URL) and its cues.
  struct Assembled {
    std::string url;
    std::vector<Cue> cues;
  };
  // A subtitle track as mpv lists it, read property by property.
  struct ListedTrack {
    std::optional<int> id;
    std::string type;
    bool external = false;
    std::string title;
  };

  // Every rendition's WebVTT segments, read whole, in the order of `playlists` (URLs of the
  // process's HTTP layer, or files); a rendition that cannot be read has none. Blocking:
  // worker threads only.
  static std::vector<std::vector<std::string>> read(const std::vector<std::string>& playlists);

  // The renditions' documents and cues on the item's timeline (`mediaStart`: the media's
  // first presentation time), in linear time. Pure: worker threads.
  static std::vector<Assembled> assemble(
      const std::vector<std::vector<std::string>>& renditions, double mediaStart);

  // True the first time: the renditions are to be read now (`count` of them).
  bool request(std::size_t count);
  // The renditions read: the documents to add to mpv ("memory://" URLs), in order; their
  // cues are kept. A rendition that could not be read is an empty track.
  std::vector<std::string> documentsOf(std::vector<Assembled> renditions);
  // The title the `index`th rendition's track is added under.
  static std::string titleOf(std::size_t index);
  // One rendition's track was added (or could not be).
  void added();
  // The `index`th document of documentsOf could not be given to mpv: it has no track.
  void notAdded(std::size_t index);
  // mpv's id of each rendition's track, in order, from the tracks mpv lists (absent for a
  // rendition that has none): the external subtitle track with the rendition's title.
  std::vector<std::optional<int>> trackIds(const std::vector<ListedTrack>& tracks) const;
  // Renditions requested and not yet added.
  bool loading() const { return loading_ > 0; }
  // Whether the source has renditions whose cues are known.
  bool any() const { return !cues_.empty(); }
  // The cues of the `index`th rendition; null when there is no such rendition.
  const std::vector<Cue>* cues(std::size_t index) const;

  // The texts to deliver, in order, as the shown rendition's `cues` reach `position`.
  std::vector<std::string> advance(const std::vector<Cue>& cues, double position);
  // The item moved (a seek, another rendition): the clock starts again at the next position.
  void restartClock() { clock_.reset(); }

 private:
  bool requested_ = false;
  std::size_t loading_ = 0;
  std::vector<std::vector<Cue>> cues_;
  // Whether each rendition was given to mpv.
  std::vector<bool> given_;
  // The position up to which the shown rendition's cues have been delivered.
  std::optional<double> clock_;
};
