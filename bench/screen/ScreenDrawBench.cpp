// What drawing an element's picture on the screen costs the main queue: one frame of the
// 640x360 sample rendered by its mpv core in software (MpvPicture::draw: mpv's render
// interface scales and converts the frame into memory at the size of the element's frame,
// then the rows are copied into the screen's image), for the frame sizes a screen shows:
// a tile of a twelve-element grid, the two elements of the screen tests, a 1280x720 window
// and a 1920x1080 screen. Each figure is per drawing; "share of a core at 25 fps" is what one
// element costs when every frame of a 25 frames-a-second picture is drawn (the main queue's share
// of one processor). Decoding is not in it: it runs on the core's own threads whether the picture
// is drawn or not. Putting the image into the window (XPutImage) is not either: it needs an X
// server and costs the same whatever the elements are.
#include <benchmark/benchmark.h>
#include <mpv/client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/AVFoundation/AVLayerVideoGravity.h"
#include "platform/core/ApplicationRunLoop.h"
#include "platform/engine/real/mpv/MpvHandle.h"
#include "platform/engine/real/mpv/MpvPicture.h"

namespace {

const std::string& clipPath() {
  static const BenchScratchDirectory directory("kavri-bench-screen");
  static const std::string path = [] {
    std::string clip = directory.file("clip.mp4");
    makeBenchClip(clip, BenchClip{"testsrc", "640x360", 25, 10, 50});
    return clip;
  }();
  return path;
}

// A screen-sized image in memory, as the window's.
struct ScreenImage {
  ScreenImage(int width, int height) : pixels(static_cast<std::size_t>(width) * height) {
    context = CGBitmapContext{reinterpret_cast<std::uint8_t*>(pixels.data()), width, height,
                              static_cast<std::size_t>(width) * 4};
  }
  std::vector<std::uint32_t> pixels;
  CGBitmapContext context;
};

void BM_DrawElementPicture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  ApplicationRunLoop loop;
  auto core = MpvHandle::create(RealEngineSettings{.window = true, .audio = false});
  std::string problem;
  auto picture = core ? MpvPicture::create(*core, problem) : nullptr;
  if (!picture) {
    state.SkipWithError(("no picture: " + problem).c_str());
    return;
  }
  core->command({"loadfile", clipPath()});
  ScreenImage screen(1920, 1080);
  const CGRect frame = CGRectMake(0, 0, width, height);
  MediaPlayback::PictureOptions options;
  options.gravity = AVLayerVideoGravityResizeAspect;
  if (!loop.runUntil([&] { return picture->draw(screen.context, frame, options); },
                     std::chrono::seconds(20))) {
    state.SkipWithError("the core showed no frame");
    return;
  }
  // The first frame, drawn again and again: the core decodes nothing meanwhile, so the
  // process's processor time is the drawing's.
  const std::clock_t start = std::clock();
  for (auto _ : state) {
    picture->draw(screen.context, frame, options);
    benchmark::ClobberMemory();
  }
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  state.counters["share of a core at 25 fps"] =
      25.0 * seconds / static_cast<double>(state.iterations());
  picture.reset();
  core.reset();
}

}  // namespace

BENCHMARK(BM_DrawElementPicture)
    ->ArgNames({"w", "h"})
    ->Args({320, 180})
    ->Args({560, 315})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv) ? 0 : 1;
}
