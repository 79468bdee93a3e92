// One load fetches each byte once: the requests a content server on 127.0.0.1 receives before
// the script hears onVideoLoad are no more than those a raw mpv core (set up as the engine's)
// makes on the same URL before it reports the file loaded, URL by URL. The media are small
// enough that both read all of them while loading (an HLS master playlist with two variants of
// two segments each, a progressive MP4 with its index first), so the counts do not depend on
// how far either reads ahead. No byte of a URL is sent twice.
#include <gtest/gtest.h>
#include <mpv/client.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>

#include "platform/engine/real/mpv/MpvHandle.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/support/OriginHttpServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

namespace {

using Counts = std::map<std::string, int>;

Counts countsOf(const std::vector<OriginHttpServer::Request>& requests) {
  Counts counts;
  for (const auto& request : requests) ++counts[request.path];
  return counts;
}

int total(const Counts& counts) {
  int sum = 0;
  for (const auto& [path, count] : counts) sum += count;
  return sum;
}

class HttpLayerEconomyTest : public RealPlaybackFixture,
                             public ::testing::WithParamInterface<const char*> {
 protected:
  HttpLayerEconomyTest() : RealPlaybackFixture(Engine::Real) {}

  static void SetUpTestSuite() {
    folder = new TemporaryHome;
    const std::string root = folder->path();
    // Two variants of the clip, each of two 2 s segments.
    for (const char* variant : {"a", "b"}) {
      const std::string dir = root + "/hls/" + variant;
      ASSERT_EQ(runProgram({"mkdir", "-p", dir}), 0);
      ASSERT_EQ(runFfmpeg({"-i", RealTestMedia::get().clip, "-map", "0:v", "-map", "0:a:0", "-c",
                           "copy", "-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod",
                           dir + "/index.m3u8"}),
                0);
    }
    std::ofstream(root + "/hls/master.m3u8")
        << "#EXTM3U\n"
           "#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=320x240\na/index.m3u8\n"
           "#EXT-X-STREAM-INF:BANDWIDTH=450000,RESOLUTION=320x240\nb/index.m3u8\n";
    ASSERT_EQ(runProgram({"cp", RealTestMedia::get().streamable, root + "/clip.mp4"}), 0);
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }

  // The requests a raw mpv core makes on `path` until it has loaded it.
  Counts rawMpvRequests(const std::string& path) {
    OriginHttpServer server(folder->path());
    auto core = MpvHandle::create(RealEngineSettings{});
    EXPECT_TRUE(core);
    if (!core) return {};
    core->command({"loadfile", server.urlFor(path), "replace"});
    bool loaded = false;
    for (;;) {
      const mpv_event* event = mpv_wait_event(core->raw(), 30);
      if (event->event_id == MPV_EVENT_FILE_LOADED) {
        loaded = true;
        break;
      }
      if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_NONE) break;
    }
    EXPECT_TRUE(loaded) << "raw mpv did not load " << path;
    const Counts counts = countsOf(server.requests());
    MpvHandle::destroyInBackground(std::move(core));
    return counts;
  }

  // The requests the component makes on `path` until the script hears onVideoLoad.
  Counts stackRequests(const std::string& path) {
    OriginHttpServer server(folder->path());
    auto runtime = TestRuntime::make();
    const ViewTag tag = runtime->createView();
    runtime->listen(tag, "onVideoLoad");
    runtime->listen(tag, "onVideoError");
    auto heard = [&](const char* name) {
      for (const auto& event : runtime->events()) {
        if (event.name == name) return true;
      }
      return false;
    };
    runtime->setProperty(tag, "src", Value{{"uri", server.urlFor(path)}, {"isNetwork", true}});
    EXPECT_TRUE(waitFor([&] { return heard("onVideoLoad") || heard("onVideoError"); }));
    const Counts counts = countsOf(server.requests());
    // No byte of a URL was sent twice: the bodies of each path lie apart.
    std::map<std::string, std::vector<std::pair<std::uint64_t, std::uint64_t>>> sent;
    for (const auto& body : server.bodies()) {
      sent[body.path].emplace_back(body.first, body.first + body.bytes);
    }
    for (auto& [url, parts] : sent) {
      std::sort(parts.begin(), parts.end());
      for (std::size_t i = 1; i < parts.size(); ++i) {
        EXPECT_LE(parts[i - 1].second, parts[i].first)
            << url << ": bytes " << parts[i].first << " to " << parts[i - 1].second
            << " sent twice";
      }
    }
    EXPECT_TRUE(heard("onVideoLoad")) << "the component did not load " << path;
    runtime->removeView(tag);
    drainQueuedJobs();
    return counts;
  }

  static TemporaryHome* folder;
};

TemporaryHome* HttpLayerEconomyTest::folder = nullptr;

TEST_P(HttpLayerEconomyTest, RequestsBeforeOnVideoLoadAreNoMoreThanRawMpvs) {
  const std::string path = GetParam();
  const Counts raw = rawMpvRequests(path);
  const Counts stack = stackRequests(path);
  ASSERT_FALSE(raw.empty());
  for (const auto& [url, count] : stack) {
    EXPECT_LE(count, raw.count(url) ? raw.at(url) : 0) << url << " requested more than by mpv";
  }
  EXPECT_LE(total(stack), total(raw));
  // Every URL raw mpv needed, the stack needed too (it loaded the same media).
  for (const auto& [url, count] : raw) EXPECT_TRUE(stack.count(url)) << url;
}

INSTANTIATE_TEST_SUITE_P(Media, HttpLayerEconomyTest,
                         ::testing::Values("hls/master.m3u8", "clip.mp4"), [](const auto& info) {
                           return std::string(info.param).find("hls") == 0 ? std::string("Hls")
                                                                           : std::string("Mp4");
                         });

}  // namespace
