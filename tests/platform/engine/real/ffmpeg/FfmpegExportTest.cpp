/*
 * Runs real exports on files made with ffmpeg and judges them by what lands on disk. The fixture's
 * export helper starts an export, turns the run loop until the completion callback answers, and
 * hands back the outcome with its error. The tests then read the written file's streams, duration
 * and pixels, or list the output folder to see what was left behind. They cover plain copies,
 * filtered video, cancellation, failures and progress logging, all sharing the rule that an export
 * answers once, later, on the main thread.
 */
#include "platform/engine/real/ffmpeg/FfmpegExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/CoreImage/CIFilter.h"
#include "platform/Foundation/DiagnosticsCapture.h"
#include "tests/platform/engine/real/RealLoop.h"
#include "tests/platform/engine/real/RealTestMedia.h"
#include "tests/platform/engine/real/RealTestMediaExtras.h"
#include "tests/platform/engine/real/ffmpeg/MediaReadBack.h"
#include "tests/support/FilteringComposition.h"
#include "tests/support/TemporaryHome.h"

namespace {

// The defaults make an export that never answered read as a failure without an error, since the
// export helper falls back to a default value.
struct Exported {
  MediaExportOutcome outcome = MediaExportOutcome::Failed;
  NSErrorPtr error;
};

// A composition applying the named filter to the test clip's frames.
std::shared_ptr<AVVideoComposition> filtering(const std::string& name) {
  return filteringComposition(name, CGSizeMake(320, 240));
}

// Lists the direct entries, folders included, by name. Comparing the whole set catches partial or
// temporary files that a check of one path would not see.
std::set<std::string> filesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// GoogleTest builds a new fixture for each test, so the folder listings hold what that one test
// wrote.
class FfmpegExportTest : public ::testing::Test {
 protected:
  const RealTestMedia& media = RealTestMedia::get();
  const RealTestMediaExtras& extras = RealTestMediaExtras::get();
  TemporaryHome home;
  ApplicationRunLoop loop;

  std::string output(const std::string& name) const { return home.path() + "/" + name; }

  // Makes an asynchronous export look synchronous. By default there is no composition and the
  // export is not cancelled. The destination must not exist yet, or the export fails.
  Exported exportFile(
      const std::string& source, const std::string& destination,
      std::shared_ptr<AVVideoComposition> composition = nullptr,
      std::function<bool()> cancelled = [] { return false; }) {
    MediaExportRequest request{AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(source)),
                               std::move(composition),
                               "AVAssetExportPresetHighestQuality",
                               NSURL::fileURLWithPath(destination),
                               AVFileTypeMPEG4,
                               false};
    std::optional<Exported> answer;
    // Counted apart from the answer, because a second callback would overwrite the first answer
    // and go unnoticed.
    int answers = 0;
    FfmpegExport::run(request, std::move(cancelled),
                      [&](MediaExportOutcome outcome, NSErrorPtr error) {
                        ++answers;
                        EXPECT_TRUE(loop.isMainThread());
                        answer = Exported{outcome, std::move(error)};
                      });
    // Holds for failures too: even a missing source must be reported from the loop, not from
    // within the call that started the export.
    EXPECT_FALSE(answer) << "answered inside the call";
    EXPECT_TRUE(runRealLoopUntil(loop, [&] { return answer.has_value(); }));
    // Nothing else is delivered afterwards.
    loop.runUntil([] { return false; }, std::chrono::milliseconds(0));
    EXPECT_EQ(answers, 1);
    return answer.value_or(Exported{});
  }
};

// Gives one string per stream in file order, such as "audio aac eng", so a single comparison
// checks the number, order, codecs and languages of the streams.
std::vector<std::string> describe(const MediaReadBack& file) {
  std::vector<std::string> streams;
  for (const auto& s : file.streams) streams.push_back(s.type + " " + s.codec + " " + s.language);
  return streams;
}

TEST_F(FfmpegExportTest, WithoutFilterEveryStreamIsKept) {
  struct Case {
    std::string source;
    std::vector<std::string> streams;
    std::string title;
  } cases[] = {
      {media.clip,
       {"video h264 und", "audio aac eng", "audio aac fra", "subtitle mov_text eng"},
       "Test clip"},
      // WebVTT cannot go into MP4 as it is: it becomes timed text, language kept.
      {extras.titledClip,
       {"video h264 und", "audio aac eng", "audio aac fre", "subtitle mov_text ger"},
       ""},
  };
  // Gives each case its own output, copy0.mp4 then copy1.mp4, as an export onto an existing file
  // fails.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string destination = output("copy" + std::to_string(n++) + ".mp4");
    auto [outcome, error] = exportFile(c.source, destination);
    ASSERT_EQ(outcome, MediaExportOutcome::Completed) << (error ? error->description() : "");
    auto written = MediaReadBack::read(destination);
    ASSERT_TRUE(written.opened);
    EXPECT_EQ(describe(written), c.streams);
    EXPECT_EQ(written.title, c.title);
    EXPECT_NEAR(written.duration, 4.0, 0.15);
    EXPECT_EQ(written.streams[0].width, 320);
    EXPECT_EQ(written.streams[0].height, 240);
  }
  EXPECT_EQ(filesIn(home.path()), (std::set<std::string>{"copy0.mp4", "copy1.mp4"}));
}

TEST_F(FfmpegExportTest, WithFilterTheVideoIsEncodedAgainThroughIt) {
  // The clip's own first pixel, decoded the same way as the exported one, is the baseline from
  // which each case computes the colour it expects.
  const auto source = MediaReadBack::read(media.clip, true);
  ASSERT_EQ(source.streams[0].firstPixel.size(), 3U);
  const std::vector<int> original = source.streams[0].firstPixel;
  struct Case {
    std::string filter;
    std::function<std::vector<int>(const std::vector<int>&)> expected;
  } cases[] = {
      {"CIColorInvert",
       [](const std::vector<int>& p) {
         return std::vector<int>{255 - p[0], 255 - p[1], 255 - p[2]};
       }},
      {"CIPhotoEffectMono",
       [](const std::vector<int>& p) {
         // The weights add up to 1 and the cast drops the fraction: {100, 200, 50} gives 21.26 +
         // 143.04 + 3.61 = 167.91, so 167 in every channel.
         const int grey = static_cast<int>(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]);
         return std::vector<int>{grey, grey, grey};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    const std::string destination = output(c.filter + ".mp4");
    auto [outcome, error] = exportFile(media.clip, destination, filtering(c.filter));
    ASSERT_EQ(outcome, MediaExportOutcome::Completed) << (error ? error->description() : "");
    auto written = MediaReadBack::read(destination, true);
    ASSERT_TRUE(written.opened);
    // The filter concerns the picture alone, so the audio and subtitle streams must be those of an
    // unfiltered copy.
    EXPECT_EQ(describe(written),
              (std::vector<std::string>{"video h264 und", "audio aac eng", "audio aac fra",
                                        "subtitle mov_text eng"}));
    EXPECT_NEAR(written.duration, 4.0, 0.15);
    const auto& pixel = written.streams[0].firstPixel;
    ASSERT_EQ(pixel.size(), 3U);
    const auto expected = c.expected(original);
    // Encoding to H.264 is lossy, so a channel may be off by 16 of 255. An expected 55 accepts 39
    // to 71.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pixel[i], expected[i], 16) << "channel " << i;
  }
}

TEST_F(FfmpegExportTest, CompositionWithoutKnownFilterIsCopied) {
  auto plain = std::make_shared<AVVideoComposition>(
      [](AVAsynchronousCIImageFilteringRequest& request) {
        // Hands the frame back untouched, so there is no filter to recognise and the export should
        // copy the video instead of encoding it.
        request.finishWithImage(request.sourceImage(), nullptr);
      },
      CGSizeMake(320, 240), CMTimeMake(1, 30));
  const std::string destination = output("plain.mp4");
  auto [outcome, error] = exportFile(media.clip, destination, plain);
  ASSERT_EQ(outcome, MediaExportOutcome::Completed) << (error ? error->description() : "");
  // A copy keeps the source's bytes per stream, so the sizes match to the container overhead.
  const auto copied = std::filesystem::file_size(destination);
  const auto original = std::filesystem::file_size(media.clip);
  // Allows 5 percent either way: a 1,000,000 byte source accepts 950,000 to 1,050,000 bytes.
  EXPECT_NEAR(static_cast<double>(copied), static_cast<double>(original), original * 0.05);
}

TEST_F(FfmpegExportTest, CancelledExportEndsCancelledWithoutAFile) {
  struct Case {
    std::string label;
    int answersBeforeYes;  // how many times `cancelled` says no first
  } cases[] = {{"before the start", 0}, {"once running", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Shared with the predicate, which is copied into a std::function, so the test still reads the
    // same counter after the export.
    auto asked = std::make_shared<int>(0);
    // The old count is compared before it grows. With 0 the first question gets yes (0 >= 0). With
    // 1 the first gets no (0 >= 1) and the second yes (1 >= 1). The long clip and the blur give
    // the export work to be interrupted in.
    auto [outcome, error] =
        exportFile(extras.longClip, output("cancelled.mp4"), filtering("CIGaussianBlur"),
                   [asked, c] { return (*asked)++ >= c.answersBeforeYes; });
    EXPECT_EQ(outcome, MediaExportOutcome::Cancelled);
    // For the second case this needs at least two questions, which proves that the export asks
    // again after it was first told to go on.
    EXPECT_GT(*asked, c.answersBeforeYes);
    EXPECT_TRUE(filesIn(home.path()).empty());
  }
}

TEST_F(FfmpegExportTest, FailuresLeaveNoFileAndExplainThemselves) {
  // Serves the existing output case, and its content is read at the end to show that the failed
  // export neither replaced nor emptied it.
  std::ofstream(output("taken.mp4")) << "keep me";
  struct Case {
    std::string label;
    std::string source;
    std::string destination;
    // Corrupt and truncated sources expect different codes, so the export has to tell the two
    // apart.
    std::int64_t code;
  } cases[] = {
      {"corrupt source", media.corrupt, output("a.mp4"), -11828},
      {"truncated source", media.truncated, output("b.mp4"), -11829},
      {"missing source", media.missing, output("c.mp4"), -1100},
      {"existing output", media.clip, output("taken.mp4"), -11823},
      {"missing folder", media.clip, output("nowhere/d.mp4"), -11800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto [outcome, error] = exportFile(c.source, c.destination);
    EXPECT_EQ(outcome, MediaExportOutcome::Failed);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, c.code) << error->description();
    EXPECT_TRUE(error->localizedFailureReason.has_value());
    // Checked after each case, so a leftover is pinned to the export that made it. A created
    // "nowhere" folder would show up here as well.
    EXPECT_EQ(filesIn(home.path()), std::set<std::string>{"taken.mp4"});
  }
  std::ifstream kept(output("taken.mp4"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

TEST_F(FfmpegExportTest, LongExportsLogTheirProgress) {
  std::vector<std::string> lines;
  {
    // The inner scope ends this capture before the next one starts, so the short export's silence
    // and the long export's lines are judged separately.
    DiagnosticsCapture capture;
    auto [outcome, error] = exportFile(media.clip, output("short.mp4"));
    ASSERT_EQ(outcome, MediaExportOutcome::Completed);
    EXPECT_TRUE(capture.systemLog().empty());
  }
  DiagnosticsCapture capture;
  auto [outcome, error] = exportFile(extras.longClip, output("long.mp4"));
  ASSERT_EQ(outcome, MediaExportOutcome::Completed);
  std::vector<std::string> expected;
  // Expects nine lines, 10% to 90%, with none for 100%. As the whole log is compared, a skipped,
  // repeated or unrelated line fails the test.
  for (int percent = 10; percent < 100; percent += 10) {
    expected.push_back("Saving long.mp4: " + std::to_string(percent) + "% written");
  }
  EXPECT_EQ(capture.systemLog(), expected);
}

}  // namespace
