#include "platform/engine/real/mpv/MpvRenditionTracks.h"

#include <utility>

#include "platform/core/Dispatch.h"
#include "platform/engine/real/mpv/MpvNode.h"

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

void MpvRenditionTracks::read(std::vector<MpvSubtitleRenditions::Assembled> renditions) {
  if (!core_) return;
  const auto documents = renditions_.documentsOf(std::move(renditions));
  for (std::size_t i = 0; i < documents.size(); ++i) {
    // Added without waiting on the core.
    if (core_->commandAsync(kRenditionAdded, {"sub-add", documents[i], "auto",
                                              MpvSubtitleRenditions::titleOf(i)}) < 0) {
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
  // track list, asked for without waiting (mpv's core is busy for milliseconds with each
  // document it takes) and read as mpv's own values, not as text: every entry carries the
  // document it was added as.
  if (core_->getAsync(kRenditionsListed, "track-list", MPV_FORMAT_NODE) < 0) {
    handlers_.added(renditions_.trackIds({}));
  }
}

bool MpvRenditionTracks::propertyRead(std::uint64_t id, const mpv_event_property* property) {
  if (id != kRenditionsListed) return false;
  std::vector<MpvSubtitleRenditions::ListedTrack> tracks;
  const mpv_node* list = property && property->format == MPV_FORMAT_NODE
                             ? static_cast<const mpv_node*>(property->data)
                             : nullptr;
  const auto text = [](const mpv_node* node) {
    return node && node->format == MPV_FORMAT_STRING ? std::string(node->u.string) : std::string();
  };
  if (list && list->format == MPV_FORMAT_NODE_ARRAY) {
    for (int i = 0; i < list->u.list->num; ++i) {
      const mpv_node& entry = list->u.list->values[i];
      MpvSubtitleRenditions::ListedTrack track;
      track.type = text(MpvNode::mapValue(entry, "type"));
      const mpv_node* external = MpvNode::mapValue(entry, "external");
      track.external = external && external->format == MPV_FORMAT_FLAG && external->u.flag;
      track.title = text(MpvNode::mapValue(entry, "title"));
      if (auto number = MpvNode::numberOf(MpvNode::mapValue(entry, "id"))) {
        track.id = static_cast<int>(*number);
      }
      tracks.push_back(std::move(track));
    }
  }
  handlers_.added(renditions_.trackIds(tracks));
  return true;
}

bool MpvRenditionTracks::chooseSubtitle(const std::string& sid,
                                        const std::function<std::optional<double>()>& position) {
  if (!core_) return false;
  if (!any()) {
    core_->setString("sid", sid);
    return false;
  }
  if (choices_ == 0) positionWhenChosen_ = position();
  if (core_->setStringAsync("sid", sid, kSubtitleChosen) >= 0) ++choices_;
  return true;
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
