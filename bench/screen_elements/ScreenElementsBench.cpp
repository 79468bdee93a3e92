// What the script's own elements cost on the screen.
//
// BM_ElementsOverPlayingVideo: kavri-app in a 1920x1080 window (an Xvfb of the benchmark's
// own) plays a 1080p clip for 8 s on the real engine, once alone and once under 50 labels
// (one of them a clock that changes every second) and 10 image views; the processor time
// (user + system) of each whole run is measured. Each iteration runs both, so that the ratio
// compares runs made under the same load of the machine; the ratio of the medians is printed
// (target: at most 1.1).
//
// BM_OneLabelChanges / BM_WholeScreen: the compositor alone (CARenderer) on the same screen,
// the video's place a layer that draws a full-screen picture: a change of one label draws the
// label's box and nothing else (pixels drawn and the picture's drawings a rendering are
// counters), against a rendering of the whole screen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/UIKit/CARenderer.h"
#include "platform/UIKit/UIImageView.h"
#include "platform/UIKit/UILabel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

pid_t spawn(std::vector<std::string> arguments, int stdoutFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// An X server of the benchmark's own, 1920x1080, on a display number it picks itself.
class Display {
 public:
  Display() {
    int ends[2];
    if (pipe(ends) != 0) return;
    const std::string fd = std::to_string(ends[1]);
    pid_ = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                  "-noreset"},
                 -1);
    close(ends[1]);
    char text[32] = {};
    const ssize_t got = pid_ > 0 ? read(ends[0], text, sizeof text - 1) : -1;
    close(ends[0]);
    if (got > 0) name_ = ":" + std::string(text, text + std::strcspn(text, "\n"));
  }
  ~Display() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

struct Media {
  Media() {
    makeBenchClip(directory.file("clip.mp4"), BenchClip{"testsrc", "1920x1080", 25, 12, 50});
    if (runFfmpeg({"-f", "lavfi", "-i", "smptebars=size=640x360", "-frames:v", "1",
                   directory.file("poster.png")}) != 0) {
      std::exit(1);
    }
    for (bool elements : {false, true}) {
      std::ofstream(directory.file(elements ? "elements.js" : "alone.js"))
          << bundle(elements, directory.file("clip.mp4"), directory.file("poster.png"));
    }
    fs::create_directories(directory.file("home"));
  }
  // The video fills the screen and plays 8 s; with `elements`, a grid of 10 posters and 50
  // titles over it, one of them a clock changing every second.
  static std::string bundle(bool elements, const std::string& clip, const std::string& poster) {
    std::string text = "const ELEMENTS = " + std::string(elements ? "true" : "false") + ";\n" +
                       "const CLIP = \"file://" + clip + "\", POSTER = \"" + poster + "\";\n";
    text += R"JS(
Kavri.registerApp("KavriApp", (props, root) => {
  const video = Kavri.createElement("RCTVideo", root);
  Kavri.addListener(video, "onVideoError", ({ error }) => { console.log(JSON.stringify(error)); Kavri.exit(2); });
  Kavri.addListener(video, "onVideoLoad", () => setTimeout(() => Kavri.exit(0), 8000));
  Kavri.setProperties(video, { src: { uri: CLIP }, repeat: true });
  if (!ELEMENTS) return;
  for (let i = 0; i < 10; i++) {
    const image = Kavri.createElement("UIImageView", root);
    Kavri.setFrame(image, { x: 40 + (i % 5) * 376, y: 300 + Math.floor(i / 5) * 400, width: 320, height: 180 });
    Kavri.setProperties(image, { uri: POSTER, resizeMode: "cover", cornerRadius: 12, clipsToBounds: true });
  }
  const labels = [];
  for (let i = 0; i < 50; i++) {
    const label = Kavri.createElement("UILabel", root);
    Kavri.setFrame(label, { x: 40 + (i % 5) * 376, y: 40 + Math.floor(i / 5) * 104, width: 320, height: 40 });
    Kavri.setProperties(label, { text: `Title number ${i + 1}, a film`, fontSize: 28, textColor: "#ffffff",
                                 backgroundColor: "#00000080" });
    labels.push(label);
  }
  let seconds = 0;
  setInterval(() => Kavri.setProperty(labels[0], "text", `00:${String(++seconds).padStart(2, "0")}`), 1000);
});
)JS";
    return text;
  }
  BenchScratchDirectory directory{"kavri-bench-screen-elements"};
};

const Media& media() {
  static const Media made;
  return made;
}

// The processor time of one run of kavri-app on `display` with `bundle`; nothing when it did
// not exit cleanly.
std::optional<double> runCpuSeconds(const std::string& display, const std::string& bundle) {
  const fs::path app = fs::read_symlink("/proc/self/exe").parent_path() / "kavri-app";
  setenv("DISPLAY", display.c_str(), 1);
  const pid_t pid = spawn({app.string(), "--window", "1920x1080", "--bundle", bundle, "--home",
                           media().directory.file("home")},
                          open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (pid <= 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_ElementsOverPlayingVideo(benchmark::State& state) {
  const Media& made = media();
  const Display display;
  if (display.name().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  std::vector<double> alone;
  std::vector<double> elements;
  for (auto _ : state) {
    auto a = runCpuSeconds(display.name(), made.directory.file("alone.js"));
    auto e = runCpuSeconds(display.name(), made.directory.file("elements.js"));
    if (!a || !e) {
      state.SkipWithError("kavri-app did not play the clip to a clean exit");
      return;
    }
    alone.push_back(*a);
    elements.push_back(*e);
    state.SetIterationTime(*a + *e);
  }
  const double ratio = median(elements) / median(alone);
  state.counters["alone_cpu_s"] = median(alone);
  state.counters["elements_cpu_s"] = median(elements);
  state.counters["ratio"] = ratio;
  std::printf("50 labels and 10 images over a 1080p video: %.2f s of processor time against "
              "%.2f s alone, %.3f times (target: at most 1.1)\n",
              median(elements), median(alone), ratio);
}
BENCHMARK(BM_ElementsOverPlayingVideo)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

// Stands in for the video element: a full-screen picture, drawn again at every rendering.
class PictureLayer : public CALayer {
 public:
  void drawInContext(const CGBitmapContext& context, const CGRect& rect) const override {
    ++draws;
    const auto box = context.clip(rect);
    for (int y = box.y0; y < box.y1; ++y) {
      std::uint32_t* row = context.row(y);
      for (int x = box.x0; x < box.x1; ++x) row[x] = static_cast<std::uint32_t>(x * 7 + y * 3);
    }
  }
  bool isOpaque() const override { return true; }
  bool hasLiveContent() const override { return live; }
  mutable int draws = 0;
  bool live = false;
};

struct ElementScreen {
  ElementScreen() : pixels(1920 * 1080), context{reinterpret_cast<std::uint8_t*>(pixels.data()),
                                                 1920, 1080, 1920 * 4} {
    root->setFrame(CGRectMake(0, 0, 1920, 1080));
    picture->setFrame(CGRectMake(0, 0, 1920, 1080));
    root->addSublayer(picture);
    CGBitmap bitmap = CGBitmap::make(640, 360);
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) bitmap.pixels[i] = std::uint8_t(i * 13);
    auto poster = std::make_shared<UIImage>(std::move(bitmap));
    for (int i = 0; i < 10; ++i) {
      auto image = std::make_shared<UIImageView>(
          CGRectMake(40 + (i % 5) * 376, 300 + (i / 5) * 400, 320, 180));
      image->setImage(poster);
      image->setContentMode(UIViewContentMode::ScaleAspectFill);
      image->layer()->setCornerRadius(12);
      root->addSublayer(image->layer());
      views.push_back(image);
    }
    for (int i = 0; i < 50; ++i) {
      auto label = std::make_shared<UILabel>(
          CGRectMake(40 + (i % 5) * 376, 40 + (i / 5) * 104, 320, 40));
      label->setText("Title number " + std::to_string(i + 1) + ", a film");
      label->setFont(UIFont::systemFontOfSize(28));
      label->setTextColor(UIColor::whiteColor());
      label->setBackgroundColor(UIColor{0, 0, 0, 0.5});
      root->addSublayer(label->layer());
      labels.push_back(label);
      views.push_back(label);
    }
  }
  std::vector<std::uint32_t> pixels;
  CGBitmapContext context;
  std::shared_ptr<CALayer> root = std::make_shared<CALayer>();
  std::shared_ptr<PictureLayer> picture = std::make_shared<PictureLayer>();
  std::vector<std::shared_ptr<UILabel>> labels;
  std::vector<std::shared_ptr<UIView>> views;
};

void BM_OneLabelChanges(benchmark::State& state) {
  ElementScreen screen;
  screen.picture->live = state.range(0) != 0;
  CARenderer renderer;
  renderer.renderChanges(*screen.root, screen.context);
  const int drawsBefore = screen.picture->draws;
  double pixelsDrawn = 0;
  int count = 0;
  for (auto _ : state) {
    screen.labels[7]->setText("00:" + std::to_string(count++ % 60));
    const auto box = renderer.renderChanges(*screen.root, screen.context);
    pixelsDrawn += double(box.x1 - box.x0) * (box.y1 - box.y0);
  }
  state.counters["pixels_drawn"] = benchmark::Counter(pixelsDrawn, benchmark::Counter::kAvgIterations);
  state.counters["picture_draws"] = benchmark::Counter(
      double(screen.picture->draws - drawsBefore), benchmark::Counter::kAvgIterations);
}
// 0: the picture is still (a paused video); 1: it changes at every rendering (playing).
BENCHMARK(BM_OneLabelChanges)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WholeScreen(benchmark::State& state) {
  ElementScreen screen;
  CARenderer::render(*screen.root, screen.context);  // labels laid out, images scaled once
  for (auto _ : state) CARenderer::render(*screen.root, screen.context);
}
BENCHMARK(BM_WholeScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv) ? 0 : 1;
}
