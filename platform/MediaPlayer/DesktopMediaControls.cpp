/*
 * Presents the application's now-playing info on the D-Bus session bus as an MPRIS player and
 * turns desktop requests into remote commands. Info enters through publishedInfoChanged, which
 * stores it in info_ with its time of arrival; the property getters compute their answers from
 * that pair, and emitChangedProperties announces what differs from the last values recorded.
 * Requests arrive in handleMethod and setProperty and go to the handlers of MPRemoteCommandCenter.
 * The bus name is claimed only while remote control events are received, over a connection made on
 * first need. Artwork is encoded in the background and picked up on the main queue.
 */
#include "platform/MediaPlayer/DesktopMediaControls.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/Foundation/NSFileManager.h"
#include "platform/Foundation/NSURL.h"
#include "platform/MediaPlayer/DesktopMediaControlsUnreachableNotification.h"
#include "platform/MediaPlayer/MPNowPlayingInfoCenter.h"
#include "platform/MediaPlayer/MPRemoteCommandCenter.h"
#include "platform/MediaPlayer/MPSkipIntervalCommandEvent.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIApplicationRemoteControlReception.h"
#include "platform/UIKit/UIImage.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr const char* kIdentity = "Kavri";
// How far a published position may stray from where the last one and the rate put it
// before it counts as a jump (published positions are whole seconds).
constexpr std::int64_t kJumpMicroseconds = 1'500'000;
// The published info counts in seconds, the bus interface in microseconds; this factor converts
// between them.
constexpr double kMicroseconds = 1e6;

// The two interfaces as the desktop's media player interface defines them, without what
// the application cannot do (track lists, playlists, loop and shuffle).
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" type="x" name="Offset"/></method>
    <method name="SetPosition">
      <arg direction="in" type="o" name="TrackId"/>
      <arg direction="in" type="x" name="Position"/>
    </method>
    <method name="OpenUri"><arg direction="in" type="s" name="Uri"/></method>
    <signal name="Seeked"><arg type="x" name="Position"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
  </interface>
</node>)";

// The player properties that PropertiesChanged carries (Position never does: the desktop
// reads it when it needs it, and hears of jumps through Seeked).
const std::vector<std::string>& changingPlayerProperties() {
  // Each name must be one that property() answers for the player interface, because
  // emitChangedProperties takes a reference to the result without a null check. CanGoNext,
  // CanGoPrevious and CanControl are constant and need no announcement.
  static const std::vector<std::string> names = {"PlaybackStatus", "Rate",    "Metadata", "CanPlay",
                                                 "CanPause",       "CanSeek", "Volume"};
  return names;
}

// Copies the value out of the dictionary, so a caller can use value_or for a missing key and keep
// the result after the dictionary changes.
template <class T>
std::optional<T> infoValue(const MPNowPlayingInfo& info, const std::string& key) {
  const T* value = MPNowPlayingInfoValue<T>(info, key);
  return value ? std::optional<T>(*value) : std::nullopt;
}

// Without a target nobody would carry the command out, so being enabled is not enough.
bool isAvailable(const MPRemoteCommand& command) {
  return command.isEnabled() && command.targetCount() > 0;
}

// The session bus's address, when the user has one. GLib would otherwise start a bus of
// its own through the X11 autolaunch; a media player must not start desktop services.
std::optional<std::string> sessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // An address in the environment wins; an empty variable counts as unset.
  if (address != nullptr && *address != '\0') return std::string(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return std::nullopt;
  std::error_code error;
  const std::string socket = std::string(runtime) + "/bus";
  // The overload with an error code returns false instead of throwing, so a missing or unreadable
  // path simply means no bus.
  if (!std::filesystem::is_socket(socket, error)) return std::nullopt;
  // Some characters have a meaning of their own in a D-Bus address and must be escaped. A runtime
  // folder of /run/user/1000 gives "unix:path=/run/user/1000/bus". The escaped string belongs to
  // this function until g_free.
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string found = std::string("unix:path=") + escaped;
  g_free(escaped);
  return found;
}

}  // namespace

// Static functions with the signatures GIO expects. Each gets the DesktopMediaControls back from
// the user data given at registration and forwards to it, so the objects have to be unregistered
// before that instance goes; dropConnection does this.
struct DesktopMediaControlsCallbacks {
  static void methodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                         const gchar* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation, gpointer self) {
    static_cast<DesktopMediaControls*>(self)->handleMethod(interface, method, parameters,
                                                           invocation);
  }
  static GVariant* getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                               const gchar* name, GError** error, gpointer self) {
    GVariant* value = static_cast<DesktopMediaControls*>(self)->property(interface, name);
    // GIO needs the error set whenever a getter returns null, since it becomes the reply to the
    // caller.
    if (value == nullptr) {
      g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
    }
    return value;
  }
  static gboolean setProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                              const gchar* name, GVariant* value, GError** error, gpointer self) {
    if (static_cast<DesktopMediaControls*>(self)->setProperty(interface, name, value)) return TRUE;
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s cannot be set", name);
    return FALSE;
  }
};

// Besides installing the two listeners, it reads the current info and reception state itself, so
// what was published or begun before construction counts too. The process id in the bus name lets
// several running instances each claim their own.
DesktopMediaControls::DesktopMediaControls(Options options)
    : options_(std::move(options)),
      busName_("org.mpris.MediaPlayer2.kavri.instance" + std::to_string(getpid())),
      self_(std::make_shared<DesktopMediaControls*>(this)) {
  assertMainQueue();
  introspection_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  cancellable_ = g_cancellable_new();
  UIApplicationSetRemoteControlReceptionListener(
      [this](bool receiving) { setReceiving(receiving); });
  MPNowPlayingInfoCenter::defaultCenter().setPublishListener([this] { publishedInfoChanged(); });
  // No connection exists yet, so this fills info_ and sentProperties_ without sending a signal.
  publishedInfoChanged();
  if (UIApplication::sharedApplication().isReceivingRemoteControlEvents()) setReceiving(true);
}

// The order matters. The listeners go first so that no new work comes in; then the slot behind
// self_ is emptied, which tells pending artwork jobs and a late connection that the object is
// going away; only then are the name and the connection given up.
DesktopMediaControls::~DesktopMediaControls() {
  UIApplicationSetRemoteControlReceptionListener(nullptr);
  MPNowPlayingInfoCenter::defaultCenter().setPublishListener(nullptr);
  *self_ = nullptr;
  pump_.stopWatching();
  releaseName();
  // A connection attempt under way now ends with a cancelled error, and connected() clears
  // connecting_, which the loop below waits for.
  g_cancellable_cancel(cancellable_);
  // What GIO still has to report (the cancelled connection attempt, the name given back)
  // arrives through the pump; it is let in for a bounded time so nothing is left half done.
  for (int round = 0; round < 200 && connecting_; ++round) {
    pump_.waitForActivity(std::chrono::milliseconds(10));
  }
  pump_.dispatchPending();
  // Closing gives the name back on the bus's side, whatever is still queued.
  if (connection_ != nullptr) {
    // The close callback clears this flag through a raw pointer to the object, so the destructor
    // pumps for up to 200 rounds to let it arrive. GIO keeps the connection alive for the running
    // close, so dropConnection can release its own reference meanwhile.
    closing_ = true;
    pump_.withContext([&] {
      g_dbus_connection_close(
          connection_, nullptr,
          [](GObject*, GAsyncResult*, gpointer data) {
            static_cast<DesktopMediaControls*>(data)->closing_ = false;
          },
          this);
    });
  }
  dropConnection();
  for (int round = 0; round < 200 && closing_; ++round) {
    pump_.waitForActivity(std::chrono::milliseconds(10));
  }
  pump_.dispatchPending();
  // The map owns one reference to each value, taken in emitChangedProperties.
  for (auto& [name, value] : sentProperties_) g_variant_unref(value);
  g_object_unref(cancellable_);
  g_dbus_node_info_unref(introspection_);
  removeArtworkFile();
}

// The number grows with each new track, so a SetPosition that names an earlier track no longer
// matches. Track number 3 gives a path ending in "/track/3"; without info it is the path MPRIS
// reserves for no track.
std::string DesktopMediaControls::trackId() const {
  if (info_.empty()) return kNoTrack;
  return "/org/mpris/MediaPlayer2/kavri/track/" + std::to_string(trackNumber_);
}

// When reception ends only the name is given back. The connection stays, so the next begin just
// claims the name again. If an attempt is still running, connect() returns at once and connected()
// acts on the value receiving_ has by then.
void DesktopMediaControls::setReceiving(bool receiving) {
  receiving_ = receiving;
  if (!receiving) {
    releaseName();
    return;
  }
  if (connection_ != nullptr) {
    ownName();
  } else {
    connect();
  }
}

void DesktopMediaControls::reportUnreachable(const std::string& reason) {
  // Posted at most once in the life of this object, however many attempts fail or connections
  // close.
  if (unreachableReported_) return;
  unreachableReported_ = true;
  NotificationCenter::defaultCenter().post(
      Notification{DesktopMediaControlsUnreachableNotification, nullptr, {{"reason", reason}}});
}

// Starts an asynchronous attempt whose outcome arrives in connected(). Nothing here retries on a
// timer: after a failure, the next setReceiving(true) tries again.
void DesktopMediaControls::connect() {
  if (connecting_) return;
  // An address given in the options takes precedence over the environment.
  const auto address = options_.busAddress ? options_.busAddress : sessionBusAddress();
  if (!address) {
    reportUnreachable("no session bus");
    return;
  }
  connecting_ = true;
  pump_.withContext([&] {
    // The two flags make this side authenticate as a client and introduce itself to a message bus,
    // which is needed before a name can be claimed.
    g_dbus_connection_new_for_address(
        address->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable_,
        [](GObject*, GAsyncResult* result, gpointer data) {
          // The error stays owned by this callback; connected() only reads it.
          GError* error = nullptr;
          GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
          auto* self = static_cast<DesktopMediaControls*>(data);
          self->connected(connection, error);
          if (error != nullptr) g_error_free(error);
        },
        this);
  });
}

// Takes over the reference to the new connection, or handles the failure. connecting_ is cleared
// on every path, since connect() refuses to start while it is set and the destructor waits on it.
void DesktopMediaControls::connected(GDBusConnection* connection, GError* error) {
  connecting_ = false;
  if (connection == nullptr) {
    // Cancelling is the destructor's own doing and no sign of an unreachable bus, so it is not
    // reported.
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      reportUnreachable(error != nullptr ? error->message : "the bus did not answer");
    }
    return;
  }
  // The attempt may succeed just before the destructor cancels it. Nobody will use the connection
  // then, so its reference is given back here.
  if (*self_ == nullptr) {  // going away
    g_object_unref(connection);
    return;
  }
  connection_ = connection;
  static const GDBusInterfaceVTable vtable = {&DesktopMediaControlsCallbacks::methodCall,
                                              &DesktopMediaControlsCallbacks::getProperty,
                                              &DesktopMediaControlsCallbacks::setProperty,
                                              {}};
  // GIO delivers calls to an object in the context that is the thread's default at registration,
  // hence withContext. Both objects are registered before the name is claimed below, so a desktop
  // that sees the name appear finds them in place.
  pump_.withContext([&] {
    rootRegistration_ = g_dbus_connection_register_object(
        connection_, kObjectPath, g_dbus_node_info_lookup_interface(introspection_, kRootInterface),
        &vtable, this, nullptr, nullptr);
    playerRegistration_ = g_dbus_connection_register_object(
        connection_, kObjectPath,
        g_dbus_node_info_lookup_interface(introspection_, kPlayerInterface), &vtable, this, nullptr,
        nullptr);
  });
  // The bus went away (it ended, or the desktop session did): the next begin of remote
  // control connects again.
  g_signal_connect(connection_, "closed",
                   G_CALLBACK(+[](GDBusConnection*, gboolean, GError* error, gpointer data) {
                     auto* self = static_cast<DesktopMediaControls*>(data);
                     self->dropConnection();
                     self->reportUnreachable(error != nullptr ? error->message
                                                              : "the bus closed the connection");
                   }),
                   this);
  // Reception may have ended while the attempt was running; the connection is then kept without a
  // name.
  if (receiving_) ownName();
}

// Undoes connected(): handler, name, objects, then the reference. Both the "closed" handler and
// the destructor come here, so a second call has to find connection_ null and return.
void DesktopMediaControls::dropConnection() {
  if (connection_ == nullptr) return;
  // Comes first so that a close the destructor asked for does not come back as a lost bus and get
  // reported.
  g_signal_handlers_disconnect_by_data(connection_, this);
  releaseName();
  if (rootRegistration_ != 0) g_dbus_connection_unregister_object(connection_, rootRegistration_);
  if (playerRegistration_ != 0) {
    g_dbus_connection_unregister_object(connection_, playerRegistration_);
  }
  // Zero stands for "not registered", as GIO gives zero only when a registration fails.
  rootRegistration_ = playerRegistration_ = 0;
  g_object_unref(connection_);
  connection_ = nullptr;
}

void DesktopMediaControls::ownName() {
  // A non-zero ownerId_ means a claim already stands, so repeated begins do not claim the name
  // twice.
  if (connection_ == nullptr || ownerId_ != 0) return;
  pump_.withContext([&] {
    // Without queueing, a name that another connection holds is reported through the second
    // callback rather than waited for. ownerId_ says that a claim was made, ownsName_ whether the
    // bus granted it.
    ownerId_ = g_bus_own_name_on_connection(
        connection_, busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, const gchar*, gpointer data) {
          static_cast<DesktopMediaControls*>(data)->ownsName_ = true;
        },
        [](GDBusConnection*, const gchar*, gpointer data) {
          static_cast<DesktopMediaControls*>(data)->ownsName_ = false;
        },
        this, nullptr);
  });
}

void DesktopMediaControls::releaseName() {
  if (ownerId_ == 0) return;
  pump_.withContext([&] { g_bus_unown_name(ownerId_); });
  ownerId_ = 0;
  // Cleared here directly, not left to the callback for a lost name.
  ownsName_ = false;
}

// Compares the newly published info with the stored one to decide three things: whether this is a
// new track, whether the artwork has to be written again, and whether the position jumped. An
// absent dictionary is treated like an empty one, which shows as a stopped player.
void DesktopMediaControls::publishedInfoChanged() {
  const auto& published = MPNowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
  MPNowPlayingInfo info = published.value_or(MPNowPlayingInfo{});
  // Must be computed before info_ and publishedAt_ are replaced below, because it is the position
  // the old info predicts for this moment.
  const std::int64_t expected = position();
  const bool wasEmpty = info_.empty();

  // A new item is a new track: what describes it changed, or nothing was published between.
  auto text = [&info](const std::string& key) {
    return infoValue<std::string>(info, key).value_or("");
  };
  auto artwork = infoValue<std::shared_ptr<MPMediaItemArtwork>>(info, MPMediaItemPropertyArtwork)
                     .value_or(nullptr);
  const double duration =
      infoValue<double>(info, MPMediaItemPropertyPlaybackDuration).value_or(NAN);
  // The line breaks keep neighbouring fields apart, so title "ab" with artist "c" differs from "a"
  // with "bc". Artwork is compared by address, so an equal image in a new object counts as a new
  // track. A missing or non-finite duration adds nothing, and one that becomes known later changes
  // the key.
  std::string key = text(MPMediaItemPropertyTitle) + '\n' + text(MPMediaItemPropertyArtist) + '\n' +
                    text(MPMediaItemPropertyAlbumTitle) + '\n' +
                    std::to_string(reinterpret_cast<std::uintptr_t>(artwork.get())) + '\n' +
                    (std::isfinite(duration) ? std::to_string(duration) : "");
  const bool newTrack = !info.empty() && (wasEmpty || key != trackKey_);
  if (newTrack) ++trackNumber_;
  trackKey_ = info.empty() ? "" : key;

  info_ = std::move(info);
  publishedAt_ = RunLoop::current().now();
  // Runs before the signal so that Metadata no longer names the previous artwork's file.
  if (artwork != artwork_) writeArtwork(artwork);
  emitChangedProperties();
  // With 60 s published at rate 1, five seconds later 65 s is expected. A new elapsed time of 66 s
  // is 1 s off and passes as ordinary; 70 s is 5 s off and is announced. A new track needs no
  // Seeked, since its changed track id goes out in Metadata.
  if (!newTrack && !info_.empty() && std::llabs(position() - expected) > kJumpMicroseconds) {
    emitSeeked();
  }
}

void DesktopMediaControls::writeArtwork(const std::shared_ptr<MPMediaItemArtwork>& artwork) {
  // Set before the background work starts: it marks which image is wanted, and the result is
  // checked against it on return.
  artwork_ = artwork;
  // Until the new file is ready artworkPath_ is empty, and Metadata carries no artwork URL.
  removeArtworkFile();
  if (!artwork || artwork->bounds().size.width <= 0 || artwork->bounds().size.height <= 0) return;
  if (!NSFileManager::homeDirectory()) return;
  const std::string folder = NSFileManager::defaultManager().cachesDirectory().path();
  // The process id and the serial number give each image its own path, so two jobs in flight do
  // not write to the same file and a new image shows up as a changed URL.
  const std::string path = folder + "/now-playing-artwork-" + std::to_string(getpid()) + "-" +
                           std::to_string(++artworkSerial_) + ".png";
  // Points weakly at the slot that holds the object's address, not at the object. After
  // destruction the lock fails; while the destructor runs the lock works but the slot is null.
  std::weak_ptr<DesktopMediaControls*> weakSelf = self_;
  // Encoding and writing may take a while for a large image: not on the main queue.
  DispatchQueue::global().async([weakSelf, artwork, path] {
    auto image = artwork->imageWithSize(artwork->bounds().size);
    auto png = image ? UIImagePNGRepresentation(*image) : std::nullopt;
    const bool written = png && NSFileManager::defaultManager().writeData(
                                    std::string(png->begin(), png->end()), path, nullptr);
    // Members are touched only back on the main queue, so they need no lock.
    DispatchQueue::main().async([weakSelf, artwork, path, written] {
      auto self = weakSelf.lock();
      DesktopMediaControls* controls = self ? *self : nullptr;
      // The object is gone or another image has replaced this one in the meantime. artworkPath_
      // will never name this file, so it is removed here.
      if (controls == nullptr || controls->artwork_ != artwork) {
        if (written) NSFileManager::defaultManager().removeItemAtPath(path, nullptr);
        return;
      }
      // After a failed encoding or write the track is shown without a picture.
      if (!written) return;
      controls->artworkPath_ = path;
      // The track was announced before its picture was ready, so Metadata now changes a second
      // time.
      controls->emitChangedProperties();
    });
  });
}

void DesktopMediaControls::removeArtworkFile() {
  // An empty path means there is no file, so calling this twice does nothing more.
  if (artworkPath_.empty()) return;
  NSFileManager::defaultManager().removeItemAtPath(artworkPath_, nullptr);
  artworkPath_.clear();
}

// The position now, in microseconds, extrapolated from the last published one. With 60 s elapsed
// at rate 1.5, ten seconds later it is 75 s, or 75,000,000; in an item of 70 s it stops at
// 70,000,000. A missing rate counts as 0, so the position stands still, and a result below zero
// becomes 0.
std::int64_t DesktopMediaControls::position() const {
  const auto elapsed = infoValue<double>(info_, MPNowPlayingInfoPropertyElapsedPlaybackTime);
  if (!elapsed || !std::isfinite(*elapsed)) return 0;
  const float rate = infoValue<float>(info_, MPNowPlayingInfoPropertyPlaybackRate).value_or(0.0F);
  const double since = durationToSeconds(RunLoop::current().now() - publishedAt_);
  double seconds = *elapsed + static_cast<double>(rate) * since;
  if (auto total = length())
    seconds = std::min(seconds, static_cast<double>(*total) / kMicroseconds);
  return std::llround(std::max(seconds, 0.0) * kMicroseconds);
}

// Absent for a live stream even when a duration was published. position() then has no upper end,
// Metadata leaves the length out, and canSeek() is false.
std::optional<std::int64_t> DesktopMediaControls::length() const {
  if (infoValue<bool>(info_, MPNowPlayingInfoPropertyIsLiveStream).value_or(false)) {
    return std::nullopt;
  }
  const auto duration = infoValue<double>(info_, MPMediaItemPropertyPlaybackDuration);
  if (!duration || !std::isfinite(*duration) || *duration <= 0) return std::nullopt;
  return std::llround(*duration * kMicroseconds);
}

bool DesktopMediaControls::isPlaying() const {
  // Any rate other than 0 counts as playing, negative ones included; a missing rate counts as
  // paused.
  return infoValue<float>(info_, MPNowPlayingInfoPropertyPlaybackRate).value_or(0.0F) != 0.0F;
}

bool DesktopMediaControls::canPlay() const {
  return !info_.empty() && isAvailable(MPRemoteCommandCenter::sharedCommandCenter().playCommand());
}

bool DesktopMediaControls::canPause() const {
  return !info_.empty() && isAvailable(MPRemoteCommandCenter::sharedCommandCenter().pauseCommand());
}

// A true result implies that length() has a value, which seekBy and setPosition rely on when they
// dereference it.
bool DesktopMediaControls::canSeek() const {
  return length().has_value() &&
         isAvailable(MPRemoteCommandCenter::sharedCommandCenter().changePlaybackPositionCommand());
}

// Builds the Metadata dictionary. The track id is present even without info; the other entries are
// left out when their text is empty or their value unknown. The result is a floating reference,
// which the receiver has to take over.
GVariant* DesktopMediaControls::metadata() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "mpris:trackid",
                        g_variant_new_object_path(trackId().c_str()));
  if (!info_.empty()) {
    auto text = [this](const std::string& key) {
      return infoValue<std::string>(info_, key).value_or("");
    };
    if (auto title = text(MPMediaItemPropertyTitle); !title.empty()) {
      g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(title.c_str()));
    }
    if (auto artist = text(MPMediaItemPropertyArtist); !artist.empty()) {
      // The standard defines the artist entry as a list of strings, so the single name is wrapped
      // in a list of one.
      const gchar* artists[] = {artist.c_str(), nullptr};
      g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
    }
    if (auto album = text(MPMediaItemPropertyAlbumTitle); !album.empty()) {
      g_variant_builder_add(&builder, "{sv}", "xesam:album", g_variant_new_string(album.c_str()));
    }
    if (auto total = length()) {
      g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(*total));
    }
    if (!artworkPath_.empty()) {
      const std::string url = NSURL::fileURLWithPath(artworkPath_).absoluteString();
      g_variant_builder_add(&builder, "{sv}", "mpris:artUrl", g_variant_new_string(url.c_str()));
    }
  }
  return g_variant_builder_end(&builder);
}

// Answers both GIO's property reads and emitChangedProperties, so a read and a signal show the
// same value. The result is a floating reference, and null means that the name is unknown. Any
// interface other than the root one is treated as the player's.
GVariant* DesktopMediaControls::property(const std::string& interface,
                                         const std::string& name) const {
  if (interface == kRootInterface) {
    if (name == "CanQuit" || name == "CanRaise" || name == "HasTrackList") {
      return g_variant_new_boolean(FALSE);
    }
    if (name == "Identity") return g_variant_new_string(kIdentity);
    if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes") {
      return g_variant_new_strv(nullptr, 0);
    }
    return nullptr;
  }
  if (name == "PlaybackStatus") {
    // Stopped means that nothing is published; a published item is either playing or paused.
    return g_variant_new_string(info_.empty() ? "Stopped" : isPlaying() ? "Playing" : "Paused");
  }
  if (name == "Rate") {
    // The standard has no rate 0: a paused player shows the rate it plays at, 1 by default.
    const float rate = infoValue<float>(info_, MPNowPlayingInfoPropertyPlaybackRate).value_or(0.0F);
    // A negative rate is shown as 1 as well.
    return g_variant_new_double(rate > 0.0F ? static_cast<double>(rate) : 1.0);
  }
  if (name == "Metadata") return metadata();
  if (name == "Position") return g_variant_new_int64(position());
  if (name == "CanGoNext" || name == "CanGoPrevious") return g_variant_new_boolean(FALSE);
  if (name == "CanPlay") return g_variant_new_boolean(canPlay());
  if (name == "CanPause") return g_variant_new_boolean(canPause());
  if (name == "CanSeek") return g_variant_new_boolean(canSeek());
  if (name == "CanControl") return g_variant_new_boolean(TRUE);
  if (name == "Volume") return g_variant_new_double(volume());
  return nullptr;
}

// A missing or non-finite volume reads as 1, and anything else is brought into 0 to 1.
double DesktopMediaControls::volume() const {
  const float volume = infoValue<float>(info_, MPNowPlayingInfoPropertyPlaybackVolume).value_or(1.0F);
  return std::isfinite(volume) ? std::clamp(static_cast<double>(volume), 0.0, 1.0) : 1.0;
}

// False makes the caller's request fail with an error reply. True means only that the request was
// acceptable: with nothing published, or when no handler reports success, the volume stays as it
// was.
bool DesktopMediaControls::setProperty(const std::string& interface, const std::string& name,
                                       GVariant* value) {
  if (interface != kPlayerInterface || name != "Volume") return false;
  if (!g_variant_is_of_type(value, G_VARIANT_TYPE_DOUBLE)) return false;
  const double asked = g_variant_get_double(value);
  // NaN has to be turned away before the clamp, which would let it through.
  if (std::isnan(asked)) return false;
  // The standard lets a player go above 1; this one's gain ends at the recording's level,
  // and below 0 is silence.
  const auto volume = static_cast<float>(std::clamp(asked, 0.0, 1.0));
  if (info_.empty()) return true;
  const auto statuses =
      MPRemoteCommandCenter::sharedCommandCenter().changePlaybackVolumeCommand().sendVolume(volume);
  // One handler that reports success is enough to count the volume as changed.
  if (std::find(statuses.begin(), statuses.end(), MPRemoteCommandHandlerStatusSuccess) ==
      statuses.end()) {
    return true;
  }
  // Shown at once, as the application took it, rather than at its next refresh.
  info_[MPNowPlayingInfoPropertyPlaybackVolume] = volume;
  emitChangedProperties();
  return true;
}

// Compares each listed property with the value recorded last and sends one signal with those that
// differ. Calling it when nothing changed sends nothing, so callers need not check first.
void DesktopMediaControls::emitChangedProperties() {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE_VARDICT);
  bool any = false;
  for (const auto& name : changingPlayerProperties()) {
    // Turns the floating result into a reference owned here. It is dropped if the value is
    // unchanged and otherwise passes to sentProperties_.
    GVariant* value = g_variant_ref_sink(property(kPlayerInterface, name));
    auto sent = sentProperties_.find(name);
    if (sent != sentProperties_.end() && g_variant_equal(sent->second, value)) {
      g_variant_unref(value);
      continue;
    }
    // The value is no longer floating, so the dictionary takes a reference of its own beside the
    // one the map keeps.
    g_variant_builder_add(&changed, "{sv}", name.c_str(), value);
    if (sent != sentProperties_.end()) g_variant_unref(sent->second);
    // Recorded even without a connection. A desktop that appears later reads the current values
    // through getProperty.
    sentProperties_[name] = value;
    any = true;
  }
  // The builder is ended even when nothing changed, because that is what releases its memory. The
  // reference taken here outlives the signal call and is dropped at the end.
  GVariant* dictionary = g_variant_ref_sink(g_variant_builder_end(&changed));
  if (any && connection_ != nullptr) {
    // A null destination broadcasts the signal. The empty list at the end names properties that
    // changed without their values, and there are none.
    g_dbus_connection_emit_signal(
        connection_, nullptr, kObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
        g_variant_new("(s@a{sv}@as)", kPlayerInterface, dictionary, g_variant_new_strv(nullptr, 0)),
        nullptr);
  }
  g_variant_unref(dictionary);
}

// Reads position() at the moment of the call, so info_ and publishedAt_ must already hold the new
// position.
void DesktopMediaControls::emitSeeked() {
  if (connection_ == nullptr) return;
  g_dbus_connection_emit_signal(connection_, nullptr, kObjectPath, kPlayerInterface, "Seeked",
                                g_variant_new("(x)", static_cast<gint64>(position())), nullptr);
}

// Each invocation has to get exactly one reply: OpenUri answers with an error and returns early,
// all other methods reach the empty reply at the end. GIO checks the arguments against the
// introspection data before calling, so the formats used to unpack them fit.
void DesktopMediaControls::handleMethod(const std::string& interface, const std::string& method,
                                        GVariant* parameters, GDBusMethodInvocation* invocation) {
  // The commands run here, on the main queue; the caller hears back at once, as the
  // standard's methods return nothing.
  if (interface == kPlayerInterface) {
    if (method == "Play") {
      play();
    } else if (method == "Pause" || method == "Stop") {
      // Stop is carried out as a pause, so the item stays published and Play can resume it.
      pause();
    } else if (method == "PlayPause") {
      playPause();
    } else if (method == "Seek") {
      gint64 offset = 0;
      g_variant_get(parameters, "(x)", &offset);
      seekBy(offset);
    } else if (method == "SetPosition") {
      const gchar* track = nullptr;
      gint64 where = 0;
      // The "&" borrows the track path from the parameters instead of copying it, so it must not
      // be kept or freed; setPosition receives a string of its own.
      g_variant_get(parameters, "(&ox)", &track, &where);
      setPosition(track, where);
    } else if (method == "OpenUri") {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED,
                                            "This player opens no URIs");
      return;
    }
  }
  // Next and Previous (there is none), Raise and Quit (not possible) change nothing.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Does nothing when canPlay() is false; the caller on the bus still gets the normal reply.
void DesktopMediaControls::play() {
  if (canPlay()) MPRemoteCommandCenter::sharedCommandCenter().playCommand().send();
}

void DesktopMediaControls::pause() {
  if (canPause()) MPRemoteCommandCenter::sharedCommandCenter().pauseCommand().send();
}

// Prefers the application's own toggle command. Without one, the published rate decides between
// pausing and playing.
void DesktopMediaControls::playPause() {
  auto& toggle = MPRemoteCommandCenter::sharedCommandCenter().togglePlayPauseCommand();
  if (!info_.empty() && isAvailable(toggle)) {
    toggle.send();
  } else if (isPlaying()) {
    pause();
  } else {
    play();
  }
}

// Turns a relative seek into a skip command if the offset matches one, and into a scrub otherwise.
// With a preferred interval of 15 s, an offset of 15,000,000 sends a skip event; 7,000,000 at
// position 60 s scrubs to 67 s.
void DesktopMediaControls::seekBy(std::int64_t offset) {
  if (info_.empty() || offset == 0) return;
  auto& center = MPRemoteCommandCenter::sharedCommandCenter();
  // An offset of one of a skip command's intervals is that skip.
  auto& skip = offset > 0 ? center.skipForwardCommand() : center.skipBackwardCommand();
  if (isAvailable(skip)) {
    for (double interval : skip.preferredIntervals()) {
      // Rounding the interval to whole microseconds makes this an exact integer comparison; the
      // sign was already used to pick the command.
      if (std::llround(interval * kMicroseconds) == std::llabs(offset)) {
        skip.sendEvent(MPSkipIntervalCommandEvent(&skip, interval));
        return;
      }
    }
  }
  // Any other offset scrubs to where it leads, kept within the item.
  if (!canSeek()) return;
  const std::int64_t target = std::clamp(position() + offset, std::int64_t{0}, *length());
  scrubTo(target);
}

// Expects a target in microseconds that lies within the item, with canSeek() already checked, as
// both callers do. If no handler reports success, the shown position stays as it was.
void DesktopMediaControls::scrubTo(std::int64_t target) {
  const auto statuses =
      MPRemoteCommandCenter::sharedCommandCenter().changePlaybackPositionCommand().sendPosition(
          static_cast<double>(target) / kMicroseconds);
  if (std::find(statuses.begin(), statuses.end(), MPRemoteCommandHandlerStatusSuccess) ==
      statuses.end()) {
    return;
  }
  // The application took the new position: show it now rather than at its next refresh,
  // which does not come while it is paused.
  info_[MPNowPlayingInfoPropertyElapsedPlaybackTime] = static_cast<double>(target) / kMicroseconds;
  // Has to move together with the elapsed time. If the old time were kept from 20 s ago at rate 1,
  // a scrub to 100 s would show as 120 s.
  publishedAt_ = RunLoop::current().now();
  // The position is not among the properties that PropertiesChanged carries, so this signal is how
  // the desktop learns of it.
  emitSeeked();
}

void DesktopMediaControls::setPosition(const std::string& track, std::int64_t where) {
  // Another track, or a position outside the item, changes nothing.
  if (info_.empty() || track != trackId() || !canSeek()) return;
  if (where < 0 || where > *length()) return;
  scrubTo(where);
}

// Adds the step the constructor leaves out, which is to start the pump watching from its thread;
// the destructor ends that with stopWatching. Call it on the main queue, as the constructor
// asserts.
std::unique_ptr<DesktopMediaControls> DesktopMediaControls::startForApplication() {
  auto controls = std::make_unique<DesktopMediaControls>(Options{});
  controls->pump().watchFromThread();
  return controls;
}
