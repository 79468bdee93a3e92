#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <mpv/client.h>

#include "platform/AVFoundation/AVAsset.h"
#include "platform/AVFoundation/AVAssetContents.h"
#include "platform/Foundation/NSError.h"
#include "platform/engine/real/hls/HlsMasterPlaylist.h"
#include "platform/engine/real/mpv/MpvMediaDescription.h"

class AVURLAsset;
class HttpLayerLoad;

// The description of the asset an item plays, told by the mpv core that opens it (the media
// is opened once), with the FFmpeg probe's part.
//
//   offer: the engine holds the describer ──> the asset's description is asked (describe)
//   mpv opened the file and waits at its stop ──> opened: reads (track list, duration,
//     metadata, format) asked all at once ──> read ×N ──> described: answered from the core
//     (the playback lets mpv go on) ──> the description is answered once both happened
//   an MPEG-4 file's track names, which mpv does not show: read from the file's header on a
//     worker (for a local file, from the offer on), and mpv waits at its stop until they are
//   a master playlist's variants (their bit rates and sizes) and renditions (their names and
//   playlists) come from its text as the playback read it, over what the core opened.
//   The probe answers instead for what the core does not tell: a cover picture's bytes, and
//   a master playlist whose text is not at hand; also when mpv cannot open the file (the
//   probe explains a bad source the same way every time) and when the playback goes with the
//   description still asked. A network source is probed through the playback's own load of
//   the HTTP layer.
//
// Main queue only, like the playback that owns it; the describer must not outlive it (the
// engine holds it weakly).
class MpvAssetDescription {
 public:
  using DescriptionDone = std::function<void(AVAssetContents, NSErrorPtr)>;
  using Describer = std::function<void(DescriptionDone)>;
  // What the playback knows of the stream when the description is answered.
  struct StreamFacts {
    // Whether the source's own playlist, as the HTTP layer passed it on, is a master
    // playlist; absent before it passed one (a local playlist may be either).
    std::optional<bool> masterPlaylist;
    // A live playlist's window, without its end tag: the stream has no known end, whatever
    // mpv makes of what it has read so far.
    bool liveWindowOpen = false;
    // The load a network source is read through, which the probe shares.
    std::shared_ptr<HttpLayerLoad> load;
    // That master playlist as read, which names the variants and renditions of what the core
    // opened; absent when its text is not at hand (the probe then reads it).
    std::optional<HlsMasterPlaylist> master{};
  };
  using Probe = std::function<void(const std::shared_ptr<AVURLAsset>&, DescriptionDone,
                                   std::shared_ptr<HttpLayerLoad>)>;
  // What mpv is asked at its stop: each reply carries its own id.
  struct Read {
    std::uint64_t id;
    const char* name;
    mpv_format format;
  };

  // `facts` is asked when the description is answered, with the file's format as mpv told it
  // (empty when the probe answers); `probe` is FfmpegProbe::probe but in tests.
  using Facts = std::function<StreamFacts(const std::string& fileFormat)>;
  explicit MpvAssetDescription(Facts facts, Probe probe = {});
  MpvAssetDescription(const MpvAssetDescription&) = delete;
  MpvAssetDescription& operator=(const MpvAssetDescription&) = delete;

  // The describer of `asset` for the engine to hold: asked for the asset's description, it
  // answers it from the core (or the probe).
  std::weak_ptr<Describer> offer(const std::shared_ptr<AVURLAsset>& asset);
  // The asset has loaded: its description is no longer to be asked.
  void withdraw() { describer_.reset(); }

  static const std::vector<Read>& reads();
  // mpv stopped at the file it opened; `asked` of the reads were sent. True when every read
  // has answered (none was sent): the file is described.
  bool opened(int asked);
  // A reply to a read (null `property` for a failed one). True once the last has answered.
  bool read(std::uint64_t id, const mpv_event_property* property);
  // Every read answered: the description is answered, when asked. False when it waits for
  // the track names of an MPEG-4 file (mpv is to wait at its stop): `resume` runs once they
  // are read and the description answered.
  bool described(std::function<void()> resume = {});
  // mpv could not open the file: the probe answers the description, when asked.
  void openFailed();
  // The playback goes: a description still asked is handed to the probe (while the run loop
  // lives), so that whoever else waits for the asset still gets it.
  void leave();

  // What mpv tells of the file later (its "track-list" and "metadata").
  void trackListChanged(const mpv_node& trackList) { core_.readTracks(trackList); }
  void metadataChanged(const mpv_node* metadata) { core_.readMetadata(metadata); }
  const MpvMediaDescription& core() const { return core_; }
  // Whether the core described the asset (the probe did not open it).
  bool describedByCore() const { return describedByCore_; }

 private:
  void answerIfReady();
  void answerWithProbe();
  // A local file's path for the FFmpeg libraries; empty for any other source.
  std::string localPath() const;
  void readTrackNames();

  const Facts facts_;
  const Probe probe_;
  std::shared_ptr<Describer> describer_;
  std::weak_ptr<AVAsset> asset_;
  DescriptionDone done_;
  MpvMediaDescription core_;
  // mpv's name for the file's format ("hls" for a playlist), once told.
  std::string fileFormat_;
  int readsPending_ = 0;
  bool fileOpened_ = false;  // mpv opened the file and told what it holds
  bool describedByCore_ = false;
  // The names of a local MPEG-4 file's tracks, by stream index.
  enum class NamesRead { NotAsked, Reading, Read };
  NamesRead namesRead_ = NamesRead::NotAsked;
  std::map<int, std::string> trackNames_;
  bool awaitingNames_ = false;
  std::function<void()> resume_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
