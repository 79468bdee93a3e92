#include "platform/engine/real/ffmpeg/EngineLibraryLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/engine/real/hls/HlsPlaylistFormat.h"
#include "platform/engine/real/mpv/MpvHandle.h"
#include "platform/net/HttpLayer.h"
#include "platform/net/HttpLayerLoad.h"

namespace {

TEST(EngineLibraryLogTest, URLsLoseTheirQueries) {
  const std::pair<std::string, std::string> cases[] = {
      {"Opening 'http://a.test/v/s1.ts?token=abc&sig=1' for reading",
       "Opening 'http://a.test/v/s1.ts' for reading"},
      {"https://a.test/x#frag and http://b.test/y?z=1 end",
       "https://a.test/x and http://b.test/y end"},
      {"no URL ?here", "no URL ?here"},
      {"http://a.test/?", "http://a.test/"},
  };
  for (const auto& [line, expected] : cases) {
    EXPECT_EQ(EngineLibraryLog::withoutQueries(line), expected);
  }
}

// FFmpeg's warnings reach the handler, stripped, and nothing reaches standard error; so
// after an mpv core came and went (mpv takes FFmpeg's log over and, once its last core is
// gone, writes to standard error).
TEST(EngineLibraryLogTest, FfmpegLinesGoToTheHandlerNotToStandardError) {
  std::mutex mutex;
  std::vector<std::string> lines;
  EngineLibraryLog::install([&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  std::fflush(stderr);
  FILE* captured = std::tmpfile();
  ASSERT_NE(captured, nullptr);
  const int saved = ::dup(2);
  ::dup2(::fileno(captured), 2);
  av_log(nullptr, AV_LOG_ERROR, "Failed to open 'http://a.test/s.ts?token=secret'\n");
  av_log(nullptr, AV_LOG_INFO, "an informational line\n");
  MpvHandle::useCNumericLocale();
  {
    auto core = MpvHandle::create(RealEngineSettings{});
    ASSERT_NE(core, nullptr);
  }
  av_log(nullptr, AV_LOG_WARNING, "after the core: http://a.test/k?x=1\n");
  // While FFmpeg's own callback is back (an mpv core stopping on another thread puts it
  // back), its informational lines are dropped all the same.
  av_log_set_callback(av_log_default_callback);
  av_log(nullptr, AV_LOG_INFO, "Opening 'http://a.test/s.ts' for reading\n");
  EngineLibraryLog::claimFfmpegLog();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::fseek(captured, 0, SEEK_END);
  EXPECT_EQ(std::ftell(captured), 0);
  std::fclose(captured);
  EngineLibraryLog::install({});
  std::lock_guard lock(mutex);
  EXPECT_EQ(lines, (std::vector<std::string>{"ffmpeg: Failed to open 'http://a.test/s.ts'",
                                             "ffmpeg: after the core: http://a.test/k"}));
}

// The layer's paths are secrets of the process: a library's line names the content server's
// URL a layer URL stands for (without its query), and an unknown layer URL as such.
TEST(EngineLibraryLogTest, LinesNameTheContentServersURLNeverTheLayers) {
  std::vector<std::string> lines;
  EngineLibraryLog::install([&](const std::string& line) { lines.push_back(line); });
  const std::string source = "https://cdn.test/v/index.m3u8?token=secret";
  auto load =
      HttpLayer::shared().open(source, HttpRequestRules(source, {}), HlsPlaylistFormat::shared());
  const std::string segment = load->localURLFor("https://cdn.test/v/seg1.ts?sig=2");
  const std::string address = HttpLayer::shared().address();
  EngineLibraryLog::write("Opening '" + load->entryURL() + "' for reading");
  EngineLibraryLog::write("HTTP error 404 for " + segment + ", then " + address +
                          "/0123456789abcdef0123456789abcdef/3/x.ts");
  av_log(nullptr, AV_LOG_ERROR, "Failed to open '%s'\n", segment.c_str());
  EngineLibraryLog::install({});
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Opening 'https://cdn.test/v/index.m3u8' for reading",
                       "HTTP error 404 for https://cdn.test/v/seg1.ts, then (a URL of the "
                       "player's network layer)",
                       "ffmpeg: Failed to open 'https://cdn.test/v/seg1.ts'"}));
  for (const auto& line : lines) EXPECT_EQ(line.find(address), std::string::npos) << line;
}

}  // namespace
