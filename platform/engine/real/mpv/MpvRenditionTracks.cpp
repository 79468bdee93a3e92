#include "platform/engine/real/mpv/MpvRenditionTracks.h"

#include <utility>

#include "platform/core/Dispatch.h"
#include "platform/core/Value.h"

MpvRenditionTracks::MpvRenditionTracks(MpvCoreLink& core, Handlers handlers)
    : core_(core), handlers_(std::move(handlers)) {}

bool MpvRenditionTracks::waits(const MpvSource* source, const MpvNetworkLoads& loads) {
  const std::size_t count = source ? source->renditionPlaylists().size() : 0;
  if (renditions_.request(count) && count > 0) {
    std::vector<std::string> playlists;
    for (const auto& playlist : source->renditionPlaylists()) {
      // Through the source's load of the HTTP layer, under its rules.
      playlists.push_back(loads.localURLFor(playlist));
    }
    std::weak_ptr<bool> alive = alive_;
    // The load is held until the reads end: the layer answers its URLs while it lives.
    DispatchQueue::global().async([this, alive, load = loads.media(), playlists] {
      auto renditions = MpvSubtitleRenditions::read(playlists);
      // The item's time zero is the media's first presentation time, which the cues' timestamp
      // maps are measured against: asked of the core on the main queue, then the documents are
      // assembled on a worker (100,000 cues take some 0.4 s), never on the main queue.
      DispatchQueue::main().async([this, alive, renditions = std::move(renditions)]() mutable {
        if (!alive.lock() || !core_) return;
        const double mediaStart = core_->getDouble("demuxer-start-time").value_or(0);
        DispatchQueue::global().async([this, alive, mediaStart, renditions = std::move(renditions)] {
          auto documents = MpvSubtitleRenditions::assemble(renditions, mediaStart);
          DispatchQueue::main().async([this, alive, documents = std::move(documents)]() mutable {
            if (alive.lock()) read(std::move(documents));
          });
        });
      });
    });
  }
  return renditions_.loading();
}

void MpvRenditionTracks::read(std::vector<HlsSubtitleDocument::Read> renditions) {
  if (!core_) return;
  const auto documents = renditions_.documentsOf(std::move(renditions));
  for (std::size_t i = 0; i < documents.size(); ++i) {
    // Added without waiting on the core.
    if (core_->commandAsync(kRenditionAdded, {"sub-add", documents[i], "auto"}) < 0) {
      renditions_.notAdded(i);
    }
  }
  if (!renditions_.loading()) added();
}

bool MpvRenditionTracks::commandReplied(std::uint64_t id) {
  if (id != kRenditionAdded) return false;
  renditions_.added();
  if (!renditions_.loading()) added();
  return true;
}

void MpvRenditionTracks::added() {
  // mpv numbers the renditions' tracks as it finishes adding each: they are found in its
  // track list.
  const Value tracks = Value::parse(core_->getString("track-list").value_or("[]"), nullptr, false);
  handlers_.added(renditions_.trackIds(tracks));
}

const std::vector<MpvRenditionTracks::Cue>* MpvRenditionTracks::shownCues() const {
  if (!renditions_.any()) return nullptr;
  auto index = handlers_.shown();
  return index ? renditions_.cues(*index) : nullptr;
}

void MpvRenditionTracks::deliverCues(double position) {
  const auto* cues = shownCues();
  if (!cues) return;
  for (const auto& text : renditions_.advance(*cues, position)) handlers_.deliver(text);
}
