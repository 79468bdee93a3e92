#include "platform/engine/real/mpv/MpvSubtitleRenditions.h"

#include <algorithm>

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

std::vector<HlsSubtitleDocument::Read> MpvSubtitleRenditions::assemble(
    const std::vector<std::vector<std::string>>& renditions, double mediaStart) {
  std::vector<HlsSubtitleDocument::Read> read;
  for (const auto& segments : renditions)
    read.push_back(HlsSubtitleDocument::read(segments, mediaStart));
  return read;
}

std::vector<std::string> MpvSubtitleRenditions::documentsOf(
    std::vector<HlsSubtitleDocument::Read> renditions) {
  std::vector<std::string> documents;
  for (auto& rendition : renditions) {
    documents.push_back("memory://" + rendition.document);
    cues_.push_back(std::move(rendition.cues));
  }
  urls_ = documents;
  return documents;
}

void MpvSubtitleRenditions::added() {
  if (loading_ > 0) --loading_;
}

void MpvSubtitleRenditions::notAdded(std::size_t index) {
  if (index < urls_.size()) urls_[index].clear();
  added();
}

std::vector<std::optional<int>> MpvSubtitleRenditions::trackIds(const Value& trackList) const {
  std::vector<bool> taken(trackList.is_array() ? trackList.size() : 0, false);
  std::vector<std::optional<int>> ids;
  for (const auto& url : urls_) {
    std::optional<int> id;
    for (std::size_t i = 0; i < taken.size() && !url.empty(); ++i) {
      const Value& track = trackList[i];
      if (taken[i] || !track.is_object() || track.value("type", "") != "sub" ||
          track.value("external-filename", "") != url || !track.contains("id") ||
          !track["id"].is_number_integer()) {
        continue;
      }
      taken[i] = true;
      id = track["id"].get<int>();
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
