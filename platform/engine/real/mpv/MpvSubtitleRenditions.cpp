/*
 * Turns the subtitle playlists of an HLS source into documents mpv can load from memory, and picks
 * the texts to show as playback moves. The data goes through read, assemble and documentsOf in
 * turn; the first two keep no state. documentsOf then stores the cues and one flag per rendition,
 * which trackIds and cues look up by the same index. advance works apart from these, on the cues
 * it is handed and on the clock it moves forward.
 */
#include "platform/engine/real/mpv/MpvSubtitleRenditions.h"

#include <algorithm>
#include <string_view>

#include "platform/engine/real/hls/HlsSubtitleSegments.h"

std::vector<std::vector<std::string>> MpvSubtitleRenditions::read(
    const std::vector<std::string>& playlists) {
  std::vector<std::vector<std::string>> renditions;
  for (const auto& playlist : playlists) {
    renditions.push_back(HlsSubtitleSegments::read(playlist, &HlsSubtitleSegments::readLocal));
  }
  return renditions;
}

bool MpvSubtitleRenditions::request(std::size_t count) {
  if (requested_) return false;
  requested_ = true;
  loading_ = count;
  return true;
}

std::vector<MpvSubtitleRenditions::Assembled> MpvSubtitleRenditions::assemble(
    const std::vector<std::vector<std::string>>& renditions, double mediaStart) {
  static constexpr std::string_view kScheme = "memory://";
  std::vector<Assembled> assembled;
  for (const auto& segments : renditions) {
    auto read = HlsSubtitleDocument::read(segments, mediaStart);
    Assembled rendition;
    // The document can run to megabytes, so the exact final size is reserved and the text is
    // copied once.
    rendition.url.reserve(kScheme.size() + read.document.size());
    rendition.url.append(kScheme).append(read.document);
    rendition.cues = std::move(read.cues);
    assembled.push_back(std::move(rendition));
  }
  return assembled;
}

std::vector<std::string> MpvSubtitleRenditions::documentsOf(std::vector<Assembled> renditions) {
  std::vector<std::string> documents;
  for (auto& rendition : renditions) {
    documents.push_back(std::move(rendition.url));
    cues_.push_back(std::move(rendition.cues));
  }
  // Every rendition starts as given; notAdded clears single flags, so it has to come after this
  // call, which would set them again.
  given_.assign(documents.size(), true);
  return documents;
}

std::string MpvSubtitleRenditions::titleOf(std::size_t index) {
  return "rendition " + std::to_string(index + 1);
}

void MpvSubtitleRenditions::added() {
  // The count is unsigned: without the guard a surplus call would wrap it around and loading()
  // would stay true.
  if (loading_ > 0) --loading_;
}

// A failed rendition still counts as finished, or loading() would never turn false.
void MpvSubtitleRenditions::notAdded(std::size_t index) {
  if (index < given_.size()) given_[index] = false;
  added();
}

std::vector<std::optional<int>> MpvSubtitleRenditions::trackIds(
    const std::vector<ListedTrack>& tracks) const {
  std::vector<std::optional<int>> ids;
  // One entry is pushed per rendition even without a match, so positions in the result stay
  // rendition indexes.
  for (std::size_t index = 0; index < given_.size(); ++index) {
    std::optional<int> id;
    const std::string title = titleOf(index);
    for (const auto& track : tracks) {
      if (!given_[index] || !track.id || track.type != "sub" || !track.external ||
          track.title != title) {
        continue;
      }
      id = track.id;
      break;
    }
    ids.push_back(id);
  }
  return ids;
}

const std::vector<MpvSubtitleRenditions::Cue>* MpvSubtitleRenditions::cues(
    std::size_t index) const {
  return index < cues_.size() ? &cues_[index] : nullptr;
}

std::vector<std::string> MpvSubtitleRenditions::advance(const std::vector<Cue>& cues,
                                                        double position) {
  std::vector<std::string> texts;
  // An equal position passes and delivers the current text again.
  if (clock_ && position < *clock_) return texts;
  // The text of a moment: the cues under way, in order, one line after another.
  const auto textAt = [&cues](double time) {
    std::string text;
    for (const auto& cue : cues) {
      if (cue.start > time || cue.end <= time) continue;
      text += (text.empty() ? "" : "\n") + cue.text;
    }
    return text;
  };
  if (clock_) {
    // Every change of text since the clock, in order: an item played faster than real time
    // can pass cues, and the gaps between them, between two of its reports.
    std::vector<double> changes;
    // With a clock at 0, a position of 5 and cues A from 1 to 3 and B from 2 to 4, the changes are
    // 1, 2, 3 and 4: the texts are A, A over B, B and an empty one, then the empty text of 5.
    // Without a clock, only the text at the position is returned.
    for (const auto& cue : cues) {
      if (cue.start > *clock_ && cue.start <= position) changes.push_back(cue.start);
      if (cue.end > *clock_ && cue.end <= position) changes.push_back(cue.end);
    }
    std::sort(changes.begin(), changes.end());
    for (double time : changes) texts.push_back(textAt(time));
  }
  clock_ = position;
  texts.push_back(textAt(position));
  return texts;
}
