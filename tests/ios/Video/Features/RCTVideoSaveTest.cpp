/*
 * Runs video exports against a simulated media engine and checks how each one settles: which
 * callback fires, with what code, message and error, and what is left on disk. The save helper
 * starts an export and returns a shared record that both callbacks fill in. Early rejections are
 * in it as soon as save returns, while the outcome of an export appears once the test has drained
 * the loop. Files go under a temporary home, so the tests can inspect the directory itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ios/Video/Features/RCTVideoSave.h"
#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/Foundation/NSFileManager.h"
#include "tests/support/SimEngineFixture.h"
#include "tests/support/TemporaryHome.h"

namespace {

const std::string kClip = "https://media.example/clip.mp4";

// Every call of either callback, so a second settlement cannot go unnoticed.
struct Answer {
  int calls = 0;
  std::optional<Value> resolved;
  std::string code;
  std::string message;
  NSErrorPtr error;
};

class RCTVideoSaveTest : public SimEngineFixture {
 protected:
  void SetUp() override { engine->add(kClip, SimMedia().duration(8).video(640, 480)); }

  // Starts one save and returns the record its callbacks write to. Each lambda holds its own
  // reference, so a callback that arrives after the test has dropped the answer still has
  // somewhere valid to write.
  std::shared_ptr<Answer> save(const std::shared_ptr<AVPlayerItem>& item,
                               const OptionalValue& options = std::nullopt) {
    auto answer = std::make_shared<Answer>();
    RCTVideoSave::save(
        options,
        [answer](const Value& result) {
          ++answer->calls;
          answer->resolved = result;
        },
        [answer](const std::string& code, const std::string& message, NSErrorPtr error) {
          ++answer->calls;
          answer->code = code;
          answer->message = message;
          answer->error = std::move(error);
        },
        item);
    return answer;
  }

  std::filesystem::path videosDirectory() const {
    return std::filesystem::path(home.path()) / "Library" / "Caches" / "Videos";
  }

  // Turns the resolved uri back into a plain path. Call it only after checking resolved, as
  // value() throws on a rejected save. A uri that does not parse is reported as a failure and
  // gives an empty path.
  static std::string pathOf(const Answer& answer) {
    auto url = NSURL::URLWithString(answer.resolved.value().at("uri").get<std::string>());
    EXPECT_TRUE(url.has_value());
    return url ? url->path() : std::string();
  }

  TemporaryHome home;
};

}  // namespace

TEST_F(RCTVideoSaveTest, NoItemOrNoAssetRejectsAtOnce) {
  // A missing item and an item without an asset must be answered alike.
  for (const auto& item :
       {std::shared_ptr<AVPlayerItem>(), AVPlayerItem::playerItemWithAsset(nullptr)}) {
    auto answer = save(item);
    EXPECT_EQ(answer->calls, 1);
    EXPECT_EQ(answer->code, "ERROR_ASSET_NIL");
    EXPECT_EQ(answer->message, "Asset is nil");
    EXPECT_EQ(answer->error, nullptr);
    // Draining the loop gives a late second settlement the chance to show up; the count has to
    // stay at one.
    loop.runUntilIdle();
    EXPECT_EQ(answer->calls, 1);
  }
  EXPECT_TRUE(engine->exports().empty());
  // An early rejection must come before the directory is created, so nothing is left behind.
  EXPECT_FALSE(std::filesystem::exists(videosDirectory()));
}

TEST_F(RCTVideoSaveTest, AnAssetThatCannotBeExportedRejectsAtOnce) {
  const std::string kProtected = "https://media.example.com/protected.mp4";
  engine->add(kProtected, SimMedia().duration(8).video(640, 480).exportable(false));
  auto asset = assetFor(kProtected);
  // The asset is loaded and the loop drained before the save, so the rejection is not the result
  // of media that has yet to load. It is then checked before the loop runs again.
  asset->loadValuesAsynchronously([](NSErrorPtr) {});
  loop.runUntilIdle();
  auto answer = save(AVPlayerItem::playerItemWithAsset(asset));
  EXPECT_EQ(answer->calls, 1);
  EXPECT_EQ(answer->code, "ERROR_COULD_NOT_CREATE_EXPORT_SESSION");
  EXPECT_EQ(answer->message, "Could not create export session");
  EXPECT_EQ(answer->error, nullptr);
  loop.runUntilIdle();
  EXPECT_EQ(answer->calls, 1);
  EXPECT_TRUE(engine->exports().empty());
}

TEST_F(RCTVideoSaveTest, EachSaveWritesANewMpeg4FileUnderVideosWhateverTheOptions) {
  // Absent options, an empty map, a map asking for another place and type, and a value that is no
  // map at all: none of them may influence the file.
  const OptionalValue optionsCases[] = {
      std::nullopt,
      Value::object(),
      Value{{"uri", "/tmp/elsewhere.mov"}, {"type", "mov"}, {"path", "../../etc"}},
      Value("not a map"),
  };
  // One item serves all four saves, so the file names can differ only if each save makes a new
  // one.
  auto item = itemFor(kClip);
  std::vector<std::string> paths;
  for (const auto& options : optionsCases) {
    auto answer = save(item, options);
    EXPECT_EQ(answer->calls, 0);  // the export runs after save returns
    loop.runUntilIdle();
    ASSERT_EQ(answer->calls, 1);
    ASSERT_TRUE(answer->resolved.has_value()) << answer->code;
    ASSERT_EQ(answer->resolved->size(), 1U);
    const std::string uri = answer->resolved->at("uri").get<std::string>();
    // Searching backwards from index 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(uri.rfind("file://", 0), 0U) << uri;
    EXPECT_EQ(uri.substr(uri.size() - 4), ".mp4") << uri;
    paths.push_back(pathOf(*answer));
  }

  ASSERT_EQ(paths.size(), 4U);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::filesystem::path path(paths[i]);
    EXPECT_EQ(path.parent_path(), videosDirectory());
    EXPECT_EQ(path.stem().string().size(), 36U);  // a UUID
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    // Each path is compared with the ones before it, which covers all six pairs of the four.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(paths[i], paths[j]);
  }
  // Exactly four entries also means that no partial or temporary file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(videosDirectory()),
                          std::filesystem::directory_iterator()),
            4);

  // What was exported, and how: the item's asset, highest quality, MPEG-4, for the network.
  const auto contents = NSFileManager::defaultManager().contentsAtPath(paths[0]);
  ASSERT_TRUE(contents.has_value());
  // The simulated export writes its settings as text in place of media, so they can be read back
  // here. The item has no video composition, hence "filtered no".
  EXPECT_EQ(*contents,
            "simulated export\nsource " + kClip +
                "\npreset AVAssetExportPresetHighestQuality\ntype public.mpeg-4\nduration 8\n"
                "filtered no\nnetwork optimized yes\n");
}

TEST_F(RCTVideoSaveTest, TheItemsVideoCompositionIsExported) {
  auto item = itemFor(kClip);
  auto composition = std::make_shared<AVVideoComposition>(
      [](AVAsynchronousCIImageFilteringRequest&) {}, CGSizeMake(640, 480), CMTimeMake(1, 30));
  item->setVideoComposition(composition);
  auto answer = save(item);
  loop.runUntilIdle();
  ASSERT_TRUE(answer->resolved.has_value()) << answer->code;
  ASSERT_EQ(engine->exports().size(), 1U);
  // Compares pointers: the export has to use the very composition set on the item, not a rebuilt
  // one.
  EXPECT_EQ(engine->exports()[0].videoComposition, composition);
  EXPECT_NE(NSFileManager::defaultManager().contentsAtPath(pathOf(*answer))->find("filtered yes"),
            std::string::npos);
}

TEST_F(RCTVideoSaveTest, FailedAndCancelledExportsRejectWithTheSessionsError) {
  struct Case {
    const char* what;
    std::function<void(SimulatedEngine&, const NSErrorPtr&)> arrange;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"failed", [](SimulatedEngine& e, const NSErrorPtr& error) { e.failExportsWith(error); },
       "ERROR_COULD_NOT_EXPORT_VIDEO", "Could not export video"},
      {"cancelled", [](SimulatedEngine& e, const NSErrorPtr& error) { e.cancelExportsWith(error); },
       "ERROR_EXPORT_SESSION_CANCELLED", "Export session was cancelled"},
  };
  for (const Case& c : cases) {
    auto error = NSError::make("AVFoundationErrorDomain", -11800, c.what);
    c.arrange(*engine, error);
    auto answer = save(itemFor(kClip));
    loop.runUntilIdle();
    EXPECT_EQ(answer->calls, 1) << c.what;
    EXPECT_FALSE(answer->resolved.has_value()) << c.what;
    EXPECT_EQ(answer->code, c.code);
    EXPECT_EQ(answer->message, c.message);
    // The caller must get the error the engine was given, not one made up on the way.
    EXPECT_EQ(answer->error, error) << c.what;
    // Resets both outcomes so that one case cannot spill into the next. Cancelling is switched off
    // with nullopt, failing with a null error.
    engine->failExportsWith(nullptr);
    engine->cancelExportsWith(std::nullopt);
  }
}

TEST_F(RCTVideoSaveTest, AVideosPathThatIsNotADirectoryFailsTheExport) {
  // The parent has to exist before a plain file can be placed where the directory of videos should
  // go.
  std::filesystem::create_directories(videosDirectory().parent_path());
  NSFileManager::defaultManager().writeData("in the way", videosDirectory().string(), nullptr);
  auto answer = save(itemFor(kClip));
  loop.runUntilIdle();
  EXPECT_EQ(answer->calls, 1);
  // The obstacle is reported as a failed export, after the loop has run, and not as one of the
  // early rejections.
  EXPECT_EQ(answer->code, "ERROR_COULD_NOT_EXPORT_VIDEO");
  EXPECT_NE(answer->error, nullptr);
  // The file in the way must survive; it may not be replaced by a directory.
  EXPECT_TRUE(std::filesystem::is_regular_file(videosDirectory()));
}

TEST_F(RCTVideoSaveTest, TheCachesDirectoryIsTheApplications) {
  EXPECT_EQ(RCTVideoSave::cacheDirectoryPath(),
            (std::filesystem::path(home.path()) / "Library" / "Caches").string());
  // Neither a nor b exists yet, so the call has to create the intermediate directory as well.
  const auto nested = (std::filesystem::path(home.path()) / "a" / "b").string();
  EXPECT_TRUE(RCTVideoSave::ensureDirExists(nested));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_TRUE(RCTVideoSave::ensureDirExists(nested));  // already there
}
