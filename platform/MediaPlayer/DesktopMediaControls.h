#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/MediaPlayer/MPMediaItemArtwork.h"
#include "platform/MediaPlayer/MPNowPlayingInfoKeys.h"
#include "platform/core/MainContextPump.h"
#include "platform/core/RunLoop.h"

// GLib's own declarations, so that this header does not bring GLib's in.
typedef struct _GCancellable GCancellable;                    // NOLINT(modernize-use-using)
typedef struct _GDBusConnection GDBusConnection;              // NOLINT(modernize-use-using)
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;  // NOLINT(modernize-use-using)
typedef struct _GDBusNodeInfo GDBusNodeInfo;                  // NOLINT(modernize-use-using)
typedef struct _GVariant GVariant;                            // NOLINT(modernize-use-using)
typedef struct _GError GError;                                // NOLINT(modernize-use-using)

// The Linux desktop's media controls, playing the system's part for the now-playing
// information and the remote commands. While the application receives remote-control
// events it is a media player on the session bus, as the desktop's media player interface
// (MPRIS 2) defines it: the name org.mpris.MediaPlayer2.kavri.instance<pid> and the object
// /org/mpris/MediaPlayer2 with the org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player
// interfaces. What MPNowPlayingInfoCenter holds becomes the player's properties, with
// PropertiesChanged as it changes; the desktop's requests (play, pause, seek, position, a
// new Volume) become the commands of MPRemoteCommandCenter, sent on the main queue. When reception ends
// the name is released. When the bus cannot be reached, the application hears it once through
// DesktopMediaControlsUnreachableNotification and everything else works as before.
//
//   not receiving --begin--> connecting --connected--> owning the name --end--> connected
//                               |                                                   |
//                               +--no bus: the unreachable notification, once       +--begin-->
//                               owning
//
// All bus traffic runs on GIO's own thread; what it reports is dispatched on the main queue
// through the pump, and nothing here waits for the bus. Making one installs it as the
// listener of UIApplication's remote-control reception and of the now-playing centre;
// destroying it removes it, leaves the bus and drops the artwork file. Main queue only.
class DesktopMediaControls {
 public:
  struct Options {
    // The bus to join; absent: the user's session bus, when there is one. A bus is never
    // started for the application.
    std::optional<std::string> busAddress;
  };

  explicit DesktopMediaControls(Options options);
  // The application's controls: the session bus, the pump watched from a thread. Needs the
  // application run loop (posts from any thread).
  static std::unique_ptr<DesktopMediaControls> startForApplication();
  ~DesktopMediaControls();
  DesktopMediaControls(const DesktopMediaControls&) = delete;
  DesktopMediaControls& operator=(const DesktopMediaControls&) = delete;

  // org.mpris.MediaPlayer2.kavri.instance<pid>.
  const std::string& busName() const { return busName_; }
  // True while the bus has given us the name.
  bool ownsName() const { return ownsName_; }
  // The track id of the published item, an object path; the standard's "no track" path
  // while nothing is published.
  std::string trackId() const;

  // What dispatches the bus's reports on the main queue; the application watches it from a
  // thread, tests drive it themselves.
  MainContextPump& pump() { return pump_; }

 private:
  void setReceiving(bool receiving);
  void connect();
  void connected(GDBusConnection* connection, GError* error);
  void ownName();
  void releaseName();
  // Forgets the connection with its name and objects (closing it is the caller's part).
  void dropConnection();
  void reportUnreachable(const std::string& reason);

  // The now-playing information was written: refresh the properties and tell the bus.
  void publishedInfoChanged();
  void writeArtwork(const std::shared_ptr<MPMediaItemArtwork>& artwork);
  void removeArtworkFile();
  // The properties of `interface` as they stand now.
  GVariant* metadata() const;
  GVariant* property(const std::string& interface, const std::string& name) const;
  // Sends PropertiesChanged for the player properties that changed since the last time.
  void emitChangedProperties();
  void emitSeeked();

  // The desktop's requests.
  void handleMethod(const std::string& interface, const std::string& method, GVariant* parameters,
                    GDBusMethodInvocation* invocation);
  void play();
  void pause();
  void playPause();
  void seekBy(std::int64_t offsetMicroseconds);
  // The desktop writing a property (only Volume can be written); false for any other.
  bool setProperty(const std::string& interface, const std::string& name, GVariant* value);
  void setPosition(const std::string& trackId, std::int64_t positionMicroseconds);
  // Sends the scrubbing command to `target` microseconds.
  void scrubTo(std::int64_t target);

  // Where the item stands, in microseconds, from the last published elapsed time moved on
  // by the rate since then.
  std::int64_t position() const;
  std::optional<std::int64_t> length() const;
  bool isPlaying() const;
  // The published volume, 1 when none is published.
  double volume() const;
  bool canPlay() const;
  bool canPause() const;
  bool canSeek() const;

  // What GIO calls back (defined with the GIO code).
  friend struct DesktopMediaControlsCallbacks;

  Options options_;
  MainContextPump pump_;
  const std::string busName_;
  GDBusNodeInfo* introspection_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  bool connecting_ = false;
  bool closing_ = false;
  bool receiving_ = false;
  bool unreachableReported_ = false;
  unsigned rootRegistration_ = 0;
  unsigned playerRegistration_ = 0;
  unsigned ownerId_ = 0;
  bool ownsName_ = false;

  // What was published, as the bus shows it.
  MPNowPlayingInfo info_;
  TimePoint publishedAt_{};
  std::uint64_t trackNumber_ = 0;
  std::string trackKey_;
  std::shared_ptr<MPMediaItemArtwork> artwork_;
  std::string artworkPath_;
  std::uint64_t artworkSerial_ = 0;
  // The player properties last sent with PropertiesChanged.
  std::map<std::string, GVariant*> sentProperties_;
  // Lets background work find out that the controls are gone.
  std::shared_ptr<DesktopMediaControls*> self_;
};
