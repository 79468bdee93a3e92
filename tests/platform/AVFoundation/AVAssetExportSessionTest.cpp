/*
 * Exports a simulated clip into a scratch folder and checks the status, error and file that a
 * session ends with. SetUp registers the clip with the engine and creates the folder, session()
 * builds a configured export, and each test starts it and then runs the loop, because the outcome
 * arrives only there. Outcomes are steered either through the session itself or through results
 * injected into the engine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/AVFoundation/AVAssetExportSession.h"
#include "tests/support/SimEngineFixture.h"

namespace {

const std::string kClip = "https://media.example/clip.mp4";

class AVAssetExportSessionTest : public SimEngineFixture {
 protected:
  void SetUp() override {
    engine->add(kClip, SimMedia().duration(8).video(640, 480));
    // The fixture's address is part of the name, so fixtures alive at the same time in one process
    // don't share a folder.
    dir = std::filesystem::temp_directory_path() /
          ("kavri-export-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::shared_ptr<AVAssetExportSession> session(const std::string& file) {
    auto s = AVAssetExportSession::exportSessionWithAsset(assetFor(kClip),
                                                          AVAssetExportPresetHighestQuality);
    s->setOutputFileType(AVFileTypeMPEG4);
    s->setOutputURL(NSURL::fileURLWithPath((dir / file).string()));
    s->setShouldOptimizeForNetworkUse(true);
    return s;
  }

  std::filesystem::path dir;
};

TEST_F(AVAssetExportSessionTest, WritesTheFileAndCompletesOnTheMainQueue) {
  auto s = session("out.mp4");
  bool done = false;
  s->exportAsynchronouslyWithCompletionHandler([&] { done = true; });
  // The handler must not run inside the export call, only once the loop runs.
  EXPECT_FALSE(done);
  loop.runUntilIdle();
  ASSERT_TRUE(done);
  EXPECT_EQ(s->status(), AVAssetExportSessionStatusCompleted);
  EXPECT_EQ(s->error(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir / "out.mp4"));
  ASSERT_EQ(engine->exports().size(), 1U);
  EXPECT_EQ(engine->exports()[0].outputFileType, AVFileTypeMPEG4);
  EXPECT_TRUE(engine->exports()[0].shouldOptimizeForNetworkUse);
}

TEST_F(AVAssetExportSessionTest, FailsAndCancelsWithTheirStatus) {
  struct Case {
    const char* what;
    std::function<void(AVAssetExportSession&)> arrange;
    AVAssetExportSessionStatus status;
    bool error;
  };
  const Case cases[] = {
      {"missing folder",
       [&](AVAssetExportSession& s) {
         // SetUp creates dir alone, so the parent folder "none" doesn't exist when the export
         // tries to write.
         s.setOutputURL(NSURL::fileURLWithPath((dir / "none" / "x.mp4").string()));
       },
       AVAssetExportSessionStatusFailed, true},
      {"engine failure",
       [&](AVAssetExportSession&) {
         engine->failExportsWith(NSError::make("AVFoundationErrorDomain", -11800, "failed"));
       },
       AVAssetExportSessionStatusFailed, true},
      {"cancelled", [](AVAssetExportSession& s) { s.cancelExport(); },
       AVAssetExportSessionStatusCancelled, false},
      {"cancelled by the system",
       [&](AVAssetExportSession&) {
         engine->cancelExportsWith(NSError::make("NSCocoaErrorDomain", 3072, "cancelled"));
       },
       AVAssetExportSessionStatusCancelled, true},
  };
  for (const auto& c : cases) {
    auto s = session("x.mp4");
    c.arrange(*s);
    // In the "cancelled" case cancelExport has already been called here; starting afterwards must
    // still end as cancelled, without an error.
    s->exportAsynchronouslyWithCompletionHandler([] {});
    loop.runUntilIdle();
    EXPECT_EQ(s->status(), c.status) << c.what;
    EXPECT_EQ(s->error() != nullptr, c.error) << c.what;
    // Injected results sit on the engine that the cases share, so both are cleared to keep one
    // case's error out of the next.
    engine->failExportsWith(nullptr);
    engine->cancelExportsWith(std::nullopt);
  }
  EXPECT_EQ(AVAssetExportSession::exportSessionWithAsset(assetFor(kClip), "NoSuchPreset"), nullptr);
}

}  // namespace
