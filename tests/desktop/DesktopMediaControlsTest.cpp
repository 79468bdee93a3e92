// The desktop's media controls seen as the desktop sees them: a private session bus, and
// playerctl and dbus-send (real clients) asking for the player, its metadata and commands
// while the script (the test runtime) plays on the simulated engine.

#include "platform/MediaPlayer/DesktopMediaControls.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ios/Video/Features/NowPlayingInfoCenterManager.h"
#include "ios/Video/RCTVideo.h"
#include "platform/AVFAudio/AVAudioSession.h"
#include "platform/Foundation/NSFileManager.h"
#include "platform/MediaPlayer/MPNowPlayingInfoCenter.h"
#include "platform/MediaPlayer/MPRemoteCommandCenter.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIImage.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SimEngineFixture.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestRuntime.h"

using namespace std::chrono_literals;

namespace {

const std::string kClip = "https://media.example/clip.mp4";
const std::string kLive = "https://media.example/live.m3u8";
const std::string kShort = "https://media.example/short.mp4";
// How long a client may take on this machine before the test gives up on it.
constexpr auto kPatience = 30s;

// A client process started on the private bus; its standard output is collected as it runs.
class Client {
 public:
  Client(const std::vector<std::string>& arguments, const std::string& busAddress) {
    std::vector<gchar*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<gchar*>(argument.c_str()));
    argv.push_back(nullptr);
    gchar** environment =
        g_environ_setenv(g_get_environ(), "DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), TRUE);
    GError* error = nullptr;
    GPid pid = 0;
    gint output = -1;
    if (g_spawn_async_with_pipes(
            nullptr, argv.data(), environment,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                     G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &pid, nullptr, &output, nullptr, &error)) {
      pid_ = pid;
      output_ = output;
      fcntl(output_, F_SETFL, O_NONBLOCK);
    } else {
      ADD_FAILURE() << arguments[0] << " did not start: " << error->message;
      g_error_free(error);
    }
    g_strfreev(environment);
  }
  ~Client() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }

  // Reads what is there to read; answers whether the process has ended.
  bool poll() {
    char buffer[4096];
    ssize_t count = 0;
    while (output_ >= 0 && (count = read(output_, buffer, sizeof buffer)) > 0) {
      text_.append(buffer, static_cast<std::size_t>(count));
    }
    if (pid_ > 0 && !exited_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return exited_ || pid_ <= 0;
  }
  const std::string& text() const { return text_; }
  int status() const { return status_; }

 private:
  GPid pid_ = 0;
  int output_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::string text_;
};

class DesktopMediaControlsTest : public SimEngineFixture {
 protected:
  DesktopMediaControlsTest() {
    resetAll();
    engine->add(kClip, SimMedia().duration(60).video(640, 360).audio("en"));
    engine->add(kLive, SimMedia().live().video(640, 360));
    engine->add(kShort, SimMedia().duration(2).video(640, 360));
  }
  ~DesktopMediaControlsTest() override {
    runtime.reset();
    controls.reset();
    resetAll();
  }
  static void resetAll() {
    NowPlayingInfoCenterManager::resetForTesting();
    MPNowPlayingInfoCenter::resetForTesting();
    MPRemoteCommandCenter::resetForTesting();
    AVAudioSession::resetForTesting();
    UIApplication::sharedApplication().reset();
  }

  // Runs the loop and the bus's reports until `done` holds or the bound passes; waits on the
  // bus between rounds instead of sleeping.
  bool waitFor(const std::function<bool()>& done, std::chrono::seconds bound = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
      loop.runUntilIdle();
      controls->pump().dispatchPending();
      loop.runUntilIdle();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      controls->pump().waitForActivity(20ms);
    }
  }
  // Runs a client to its end, serving the bus meanwhile; answers its output.
  // (Its exit status must be `expectedStatus` when one is given.)
  std::string run(const std::vector<std::string>& arguments,
                  std::optional<int> expectedStatus = 0) {
    Client client(arguments, bus.address());
    EXPECT_TRUE(waitFor([&] { return client.poll(); })) << arguments[0] << " did not end";
    if (expectedStatus) {
      EXPECT_EQ(client.status(), *expectedStatus) << arguments[1] << ": " << client.text();
    }
    return client.text();
  }
  std::string playerctl(const std::vector<std::string>& arguments,
                        std::optional<int> expectedStatus = 0) {
    std::vector<std::string> command = {"playerctl", "--player=kavri"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run(command, expectedStatus);
  }
  // A property of the player interface as dbus-send prints it.
  std::string playerProperty(const std::string& name) {
    return run({"dbus-send", "--session", "--print-reply", "--dest=" + controls->busName(),
                "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
                "string:org.mpris.MediaPlayer2.Player", "string:" + name});
  }

  // A view that plays `uri` with notification controls on, as a script makes it.
  ViewTag playingView(const std::string& uri, Value metadata = Value::object()) {
    ViewTag tag = runtime->createView();
    runtime->listen(tag, "onVideoPlaybackStateChanged");
    runtime->listen(tag, "onVideoProgress");
    runtime->setProperty(tag, "showNotificationControls", true);
    runtime->setProperty(tag, "src",
                         Value{{"uri", uri}, {"isNetwork", true}, {"metadata", metadata}});
    loop.runUntilIdle();
    return tag;
  }
  std::shared_ptr<RCTVideo> view(ViewTag tag) const { return runtime->viewAs<RCTVideo>(tag); }
  double currentTime(ViewTag tag) const {
    return CMTimeGetSeconds(view(tag)->_player->currentTime());
  }
  // The playing states the script heard, in order.
  std::vector<bool> heardPlayingStates() const {
    std::vector<bool> states;
    for (const auto& event : runtime->events()) {
      if (event.name == "onVideoPlaybackStateChanged") states.push_back(event.body["isPlaying"]);
    }
    return states;
  }
  // The last progress time the script heard, once the clock has moved a little.
  double heardTimeAfterATick() {
    loop.advance(250ms);
    double heard = -1;
    for (const auto& event : runtime->events()) {
      if (event.name == "onVideoProgress") heard = event.body["currentTime"];
    }
    return heard;
  }

  PrivateSessionBus bus;
  TemporaryHome home;
  std::unique_ptr<DesktopMediaControls> controls = std::make_unique<DesktopMediaControls>(
      DesktopMediaControls::Options{.busAddress = bus.address()});
  std::shared_ptr<TestRuntime> runtime = TestRuntime::make();
};

TEST_F(DesktopMediaControlsTest, TheDesktopListsThePlayerWithWhatTheScriptSet) {
  ASSERT_TRUE(bus.problem().empty()) << bus.problem();
  const NSData png = *UIImagePNGRepresentation(UIImage(solidBitmap(8, 6, 200, 40, 40)));
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
  const std::string artwork = std::string("data:image/png;base64,") + encoded;
  g_free(encoded);
  playingView(kClip, {{"title", "Evening news"}, {"artist", "Kavri"}, {"imageUri", artwork}});
  ASSERT_TRUE(waitFor([&] { return controls->ownsName(); }));

  EXPECT_NE(playerctl({"--list-all"}).find(controls->busName().substr(23)), std::string::npos);
  const std::string metadata =
      playerctl({"metadata", "--format", "{{xesam:title}}|{{xesam:artist}}|{{mpris:length}}"});
  EXPECT_EQ(metadata, "Evening news|Kavri|60000000\n");
  EXPECT_EQ(playerctl({"status"}), "Playing\n");

  // The artwork is written once, to the application's caches, and named by a file URL.
  auto artUrl = [&] { return playerctl({"metadata", "--format", "{{mpris:artUrl}}"}); };
  ASSERT_TRUE(waitFor([&] { return artUrl() != "\n"; }));
  std::string url = artUrl();
  url.pop_back();
  const std::string caches = NSFileManager::defaultManager().cachesDirectory().path();
  ASSERT_EQ(url.rfind("file://" + caches + "/", 0), 0U) << url;
  auto written = NSFileManager::defaultManager().contentsAtPath(url.substr(7));
  ASSERT_TRUE(written);
  auto image = UIImage::imageWithData(NSData(written->begin(), written->end()));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), CGSizeMake(8, 6));
  loop.advance(1s);  // refreshes republish the same artwork: no second file
  EXPECT_EQ(artUrl(), url + "\n");
}

TEST_F(DesktopMediaControlsTest, TheDesktopsCommandsReachThePlayerAndTheScriptHearsThem) {
  ASSERT_TRUE(bus.problem().empty()) << bus.problem();
  ViewTag tag = playingView(kClip, {{"title", "Clip"}});
  ASSERT_TRUE(waitFor([&] { return controls->ownsName(); }));
  ASSERT_EQ(heardPlayingStates(), std::vector<bool>{true});

  playerctl({"pause"});
  EXPECT_EQ(heardPlayingStates(), (std::vector<bool>{true, false}));
  EXPECT_EQ(playerctl({"status"}), "Paused\n");
  playerctl({"play"});
  EXPECT_EQ(heardPlayingStates(), (std::vector<bool>{true, false, true}));
  playerctl({"play-pause"});
  playerctl({"play-pause"});
  EXPECT_EQ(heardPlayingStates(), (std::vector<bool>{true, false, true, false, true}));
  playerctl({"stop"});  // the player has no stop: it pauses
  EXPECT_EQ(heardPlayingStates(), (std::vector<bool>{true, false, true, false, true, false}));
  playerctl({"play"});

  // Positions and offsets scrub; an offset of the skip interval is the skip command.
  struct Case {
    std::string argument;
    double expected;
  };
  for (const Case& move : {Case{"10", 10.0}, Case{"5+", 15.0}, Case{"3-", 12.0},
                           Case{"15+", 22.25},   // the skip forward: 10 s from where it plays
                           Case{"30-", 0.0}}) {  // kept within the item
    playerctl({"position", move.argument});
    EXPECT_NEAR(currentTime(tag), move.expected, 0.01) << move.argument;
    EXPECT_NEAR(heardTimeAfterATick(), move.expected + 0.25, 0.3) << move.argument;
    EXPECT_NEAR(std::stod(playerctl({"position"})), move.expected + 0.25, 0.6) << move.argument;
  }
  EXPECT_EQ(heardPlayingStates().back(), true);
}

TEST_F(DesktopMediaControlsTest, TheDesktopsVolumeIsThePlayersAndTheViewKeepsIt) {
  ASSERT_TRUE(bus.problem().empty()) << bus.problem();
  ViewTag tag = playingView(kClip, {{"title", "Clip"}});
  runtime->listen(tag, "onVolumeChange");
  runtime->setProperty(tag, "volume", 0.8);
  loop.runUntilIdle();
  ASSERT_TRUE(waitFor([&] { return controls->ownsName(); }));
  loop.advance(250ms);  // the next refresh publishes the script's volume
  EXPECT_NEAR(std::stod(playerctl({"volume"})), 0.8, 1e-6);

  auto heardVolumes = [&] {
    std::vector<double> volumes;
    for (const auto& event : runtime->events()) {
      if (event.name == "onVolumeChange") volumes.push_back(event.body["volume"]);
    }
    return volumes;
  };
  const auto before = heardVolumes().size();
  playerctl({"volume", "0.5"});
  EXPECT_FLOAT_EQ(view(tag)->_player->volume.get(), 0.5F);
  ASSERT_EQ(heardVolumes().size(), before + 1);
  EXPECT_DOUBLE_EQ(heardVolumes().back(), 0.5);
  EXPECT_NEAR(std::stod(playerctl({"volume"})), 0.5, 1e-6);
  // A later property change keeps the person's volume.
  runtime->setProperty(tag, "muted", false);
  loop.advance(250ms);
  EXPECT_FLOAT_EQ(view(tag)->_player->volume.get(), 0.5F);
  EXPECT_NEAR(std::stod(playerctl({"volume"})), 0.5, 1e-6);
  // Beyond the gain's ends: kept within 0 and 1.
  playerctl({"volume", "1.7"});
  EXPECT_FLOAT_EQ(view(tag)->_player->volume.get(), 1.0F);
  playerctl({"volume", "0.25-"});
  EXPECT_FLOAT_EQ(view(tag)->_player->volume.get(), 0.75F);
  run({"dbus-send", "--session", "--print-reply", "--dest=" + controls->busName(),
       "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Set",
       "string:org.mpris.MediaPlayer2.Player", "string:Volume", "variant:double:-3"});
  EXPECT_FLOAT_EQ(view(tag)->_player->volume.get(), 0.0F);
  // The other properties stay read-only.
  run({"dbus-send", "--session", "--print-reply", "--dest=" + controls->busName(),
       "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Set",
       "string:org.mpris.MediaPlayer2.Player", "string:Rate", "variant:double:2"},
      std::nullopt);
  EXPECT_FLOAT_EQ(view(tag)->_player->rate.get(), 1.0F);
}

// The person's play and pause are the element's paused state: the script's next volume or
// mute change keeps them, and the script hears them as it hears its own.
TEST_F(DesktopMediaControlsTest, ThePersonsPauseAndPlaySurviveTheScriptsNextChange) {
  ASSERT_TRUE(bus.problem().empty()) << bus.problem();
  ViewTag tag = playingView(kClip);
  ASSERT_TRUE(waitFor([&] { return controls->ownsName(); }));
  playerctl({"pause"});
  runtime->setProperty(tag, "volume", 0.5);
  loop.advance(250ms);
  EXPECT_TRUE(view(tag)->_paused);
  EXPECT_EQ(view(tag)->_player->rate.get(), 0.0F);
  EXPECT_EQ(playerctl({"status"}), "Paused\n");

  playerctl({"play"});
  runtime->setProperty(tag, "muted", true);
  loop.advance(250ms);
  EXPECT_FALSE(view(tag)->_paused);
  EXPECT_EQ(view(tag)->_player->rate.get(), 1.0F);
  EXPECT_EQ(playerctl({"status"}), "Playing\n");
  EXPECT_EQ(heardPlayingStates(), (std::vector<bool>{true, false, true}));
}

// After the item's end, a position set from the desktop plays again and every report comes
// back: the seek, progress, and the end once more.
TEST_F(DesktopMediaControlsTest, APositionSetAfterTheEndBringsBackTheReports) {
  ASSERT_TRUE(bus.problem().empty()) << bus.problem();
  ViewTag tag = playingView(kShort);
  runtime->listen(tag, "onVideoSeek");
  runtime->listen(tag, "onVideoEnd");
  ASSERT_TRUE(waitFor([&] { return controls->ownsName(); }));
  loop.advance(3s);
  auto count = [&](const std::string& name) {
    int n = 0;
    for (const auto& event : runtime->events()) n += event.name == name;
    return n;
  };
  ASSERT_EQ(count("onVideoEnd"), 1);
  runtime->takeEvents();

  playerctl({"position", "1"});
  loop.advance(1500ms);
  EXPECT_EQ(count("onVideoSeek"), 1);
  EXPECT_GE(count("onVideoProgress"), 3);
  EXPECT_EQ(count("onVideoEnd"), 1);
}

TEST_F(DesktopMediaControlsTest, PositionsOutsideTheItemOrForAnotherTrackChangeNothing) {
  ASSERT_TRUE(bus.problem().empty()) << bus.problem();
  ViewTag tag = playingView(kClip);
  ASSERT_TRUE(waitFor([&] { return controls->ownsName(); }));
  playerctl({"position", "20"});
  ASSERT_NEAR(currentTime(tag), 20.0, 0.01);

  playerctl({"position", "61"});  // past the end
  EXPECT_NEAR(currentTime(tag), 20.0, 0.01);
  for (const std::string& track : {controls->trackId() + "0", std::string("/elsewhere")}) {
    run({"dbus-send", "--session", "--print-reply", "--dest=" + controls->busName(),
         "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.SetPosition", "objpath:" + track,
         "int64:5000000"});
    EXPECT_NEAR(currentTime(tag), 20.0, 0.01) << track;
  }
  run({"dbus-send", "--session", "--print-reply", "--dest=" + controls->busName(),
       "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.SetPosition",
       "objpath:" + controls->trackId(), "int64:-1"});
  EXPECT_NEAR(currentTime(tag), 20.0, 0.01);
  run({"dbus-send", "--session", "--print-reply", "--dest=" + controls->busName(),
       "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.SetPosition",
       "objpath:" + controls->trackId(), "int64:5000000"});
  EXPECT_NEAR(currentTime(tag), 5.0, 0.01);
  playerctl({"position", "100+"});  // an offset past the end stops at the end
  EXPECT_NEAR(currentTime(tag), 60.0, 0.01);
}

TEST_F(DesktopMediaControlsTest, ALiveStreamHasNoLengthAndCannotSeek) {
  ASSERT_TRUE(bus.problem().empty()) << bus.problem();
  playingView(kLive, {{"title", "Live"}});
  ASSERT_TRUE(waitFor([&] { return controls->ownsName(); }));
  EXPECT_EQ(playerctl({"metadata", "--format", "{{xesam:title}}|{{mpris:length}}"}), "Live|\n");
  EXPECT_NE(playerProperty("CanSeek").find("boolean false"), std::string::npos);
  EXPECT_NE(playerProperty("CanPause").find("boolean true"), std::string::npos);
  EXPECT_NE(playerProperty("CanGoNext").find("boolean false"), std::string::npos);
  EXPECT_NE(playerProperty("CanGoPrevious").find("boolean false"), std::string::npos);
}

TEST_F(DesktopMediaControlsTest, TheDesktopFollowsTheScriptsOwnChanges) {
  ASSERT_TRUE(bus.problem().empty()) << bus.problem();
  ViewTag tag = playingView(kClip);
  ASSERT_TRUE(waitFor([&] { return controls->ownsName(); }));
  // A client that follows the status hears PropertiesChanged.
  Client follower({"playerctl", "--player=kavri", "--follow", "status"}, bus.address());
  ASSERT_TRUE(waitFor([&] {
    follower.poll();
    return follower.text() == "Playing\n";
  }));
  runtime->setProperty(tag, "paused", true);
  EXPECT_TRUE(waitFor([&] {
    follower.poll();
    return follower.text() == "Playing\nPaused\n";
  })) << follower.text();
  runtime->removeView(tag);  // nothing is current: stopped, then the name goes
  EXPECT_TRUE(waitFor([&] { return !controls->ownsName(); }));
}

TEST_F(DesktopMediaControlsTest, TheNameGoesWithTheLastPlayer) {
  ASSERT_TRUE(bus.problem().empty()) << bus.problem();
  ViewTag first = playingView(kClip);
  ViewTag second = playingView(kClip);
  ASSERT_TRUE(waitFor([&] { return controls->ownsName(); }));
  runtime->removeView(first);
  loop.runUntilIdle();
  EXPECT_TRUE(controls->ownsName());
  EXPECT_NE(playerctl({"--list-all"}).find("kavri"), std::string::npos);
  runtime->removeView(second);
  EXPECT_TRUE(waitFor([&] { return !controls->ownsName(); }));
  // The bus hears the release on its own time: the client asks until the name is gone.
  EXPECT_TRUE(waitFor(
      [&] { return playerctl({"--list-all"}, std::nullopt).find("kavri") == std::string::npos; }));

  // A player registered again brings the name back.
  playingView(kClip);
  EXPECT_TRUE(waitFor([&] { return controls->ownsName(); }));
  EXPECT_NE(playerctl({"--list-all"}).find("kavri"), std::string::npos);
}

// Without a bus the centres work as before; the log says once that the desktop is not reached.
TEST_F(DesktopMediaControlsTest, WithoutABusTheLogSaysSoOnce) {
  struct Case {
    const char* name;
    std::optional<std::string> address;
    std::string reason;
  };
  const char* savedAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string restoreAddress = savedAddress ? savedAddress : "";
  const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
  const std::string restoreRuntime = savedRuntime ? savedRuntime : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
  unsetenv("XDG_RUNTIME_DIR");
  for (const Case& test :
       {Case{"no session bus", std::nullopt, "no session bus"},
        Case{"a bus that is gone", "unix:path=" + home.path() + "/no-bus", ""}}) {
    controls.reset();
    resetAll();
    runtime.reset();  // one runtime log at a time
    runtime = TestRuntime::make();
    controls = std::make_unique<DesktopMediaControls>(
        DesktopMediaControls::Options{.busAddress = test.address});
    for (int round = 0; round < 2; ++round) {
      ViewTag tag = playingView(kClip, {{"title", "Clip"}});
      auto traced = [&] {
        int count = 0;
        for (const auto& line : runtime->log()) {
          if (line.message.rfind("Kavri:the desktop's media controls are not reached: ", 0) == 0) {
            EXPECT_EQ(line.level, LogLevel::Trace);
            if (!test.reason.empty()) {
              EXPECT_NE(line.message.find(test.reason), std::string::npos);
            }
            ++count;
          }
        }
        return count;
      };
      EXPECT_TRUE(waitFor([&] { return traced() == 1; }, 10s)) << test.name;
      EXPECT_FALSE(controls->ownsName());
      // The in-process centres go on as before.
      const auto& info = MPNowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
      ASSERT_TRUE(info);
      EXPECT_EQ(*MPNowPlayingInfoValue<std::string>(*info, MPMediaItemPropertyTitle), "Clip");
      MPRemoteCommandCenter::sharedCommandCenter().pauseCommand().send();
      loop.runUntilIdle();
      EXPECT_EQ(view(tag)->_player->rate.get(), 0.0F);
      runtime->removeView(tag);
      loop.runUntilIdle();
    }
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", restoreAddress.c_str(), 1);
  if (savedRuntime) setenv("XDG_RUNTIME_DIR", restoreRuntime.c_str(), 1);
  if (!savedAddress) unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
