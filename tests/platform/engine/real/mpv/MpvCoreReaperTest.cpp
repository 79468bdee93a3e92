#include <gtest/gtest.h>
#include <mpv/client.h>

#include <memory>
#include <vector>

#include "platform/engine/real/mpv/MpvHandle.h"
#include "tests/platform/engine/real/RealTestMedia.h"

namespace {

// Waits (with a generous bound) for mpv to tell `client` that its core is shutting down.
bool heardShutdown(mpv_handle* client) {
  for (;;) {
    const mpv_event* event = mpv_wait_event(client, 30);
    if (event->event_id == MPV_EVENT_SHUTDOWN) return true;
    if (event->event_id == MPV_EVENT_NONE) return false;  // the bound passed
  }
}

// A core handed over is stopped on the reaper's thread: the caller goes on at once (here the
// core cannot even finish stopping before the test closes its second client), and the core
// then stops, whether it was idle or playing.
TEST(MpvCoreReaperTest, CoresHandedOverStopOffTheCallersThread) {
  const RealEngineSettings settings{.window = false, .audio = false, .untimed = false};
  struct Watched {
    std::unique_ptr<MpvHandle> core;
    mpv_handle* watcher;
  };
  std::vector<Watched> cores;
  for (bool playing : {false, true}) {
    auto core = MpvHandle::create(settings);
    ASSERT_NE(core, nullptr);
    if (playing) {
      ASSERT_GE(core->command({"loadfile", RealTestMedia::get().clip, "replace"}), 0);
      ASSERT_GE(core->setFlag("pause", false), 0);
    }
    mpv_handle* watcher = mpv_create_client(core->raw(), "watcher");
    ASSERT_NE(watcher, nullptr);
    cores.push_back({std::move(core), watcher});
  }

  for (auto& watched : cores) MpvHandle::destroyInBackground(std::move(watched.core));
  for (auto& watched : cores) {
    EXPECT_TRUE(heardShutdown(watched.watcher));
    mpv_destroy(watched.watcher);
  }
}

}  // namespace
