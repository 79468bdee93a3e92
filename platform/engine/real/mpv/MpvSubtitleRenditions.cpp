#include "platform/engine/real/mpv/MpvSubtitleRenditions.h"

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

std::vector<std::string> MpvSubtitleRenditions::documentsOf(
    const std::vector<std::vector<std::string>>& renditions, double mediaStart) {
  std::vector<std::string> documents;
  for (const auto& segments : renditions) {
    documents.push_back(HlsSubtitleDocument::assemble(segments, mediaStart));
    cues_.push_back(HlsSubtitleDocument::cues(segments, mediaStart));
  }
  return documents;
}

void MpvSubtitleRenditions::added() {
  if (loading_ > 0) --loading_;
}

const std::vector<MpvSubtitleRenditions::Cue>* MpvSubtitleRenditions::cues(
    std::size_t index) const {
  return index < cues_.size() ? &cues_[index] : nullptr;
}

std::vector<std::string> MpvSubtitleRenditions::advance(const std::vector<Cue>& cues,
                                                        double position) {
  std::vector<std::string> texts;
  if (clock_ && position < *clock_) return texts;
  if (clock_) {
    for (const auto& cue : cues) {
      if (cue.start <= *clock_ || cue.start > position) continue;
      texts.push_back(cue.text);
      if (cue.end <= position) texts.emplace_back();
    }
  }
  clock_ = position;
  // The text of the moment: the cues under way, in order, one line after another.
  std::string text;
  for (const auto& cue : cues) {
    if (cue.start > position || cue.end <= position) continue;
    text += (text.empty() ? "" : "\n") + cue.text;
  }
  texts.push_back(std::move(text));
  return texts;
}
