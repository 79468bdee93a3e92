/*
 * Loads engine modules from a folder and checks what the registry holds afterwards.
 * MediaEngineModule::load returns nothing on success and a message on failure, so the tests
 * compare with nullopt or search the message's text. One test uses the module built beside the
 * executable, the other a temporary folder filled with files that cannot serve.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/AVFoundation/MediaEngineModule.h"
#include "platform/AVFoundation/MediaEngineRegistry.h"
#include "platform/engine/real/RealEngine.h"

namespace fs = std::filesystem;

namespace {

// The folder of the running test executable, where the build puts the real engine's module.
fs::path executableFolder() {
  // The link leads to the executable itself, so the working directory of the run does not matter.
  return fs::read_symlink("/proc/self/exe").parent_path();
}

class RealEngineModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("kavri-module-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left a folder of the same name, and create_symlink would
    // fail on a link already there.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(RealEngineModuleTest, TheModuleBesideTheExecutableRegistersTheRealEngine) {
  const auto module = executableFolder() / MediaEngineModule::fileName("real");
  ASSERT_TRUE(fs::exists(module)) << module;
  EXPECT_EQ(MediaEngineModule::load(executableFolder().string(), "real"), std::nullopt);
  auto engine = MediaEngineRegistry::make("real", {});
  // The cast gives null both for a missing engine and for one of another type, so this one check
  // covers both.
  EXPECT_NE(dynamic_cast<RealEngine*>(engine.get()), nullptr);
}

// Each failure names the module's file and what is wrong with it.
TEST_F(RealEngineModuleTest, AModuleThatCannotServeIsReportedWithItsPathAndReason) {
  // A missing file.
  auto missing = MediaEngineModule::load(folder_.string(), "absent");
  ASSERT_TRUE(missing.has_value());
  EXPECT_NE(missing->find((folder_ / "libkavri-engine-absent.so").string()), std::string::npos)
      << *missing;
  EXPECT_NE(missing->find("is missing"), std::string::npos) << *missing;

  // A file the dynamic loader refuses.
  std::ofstream(folder_ / "libkavri-engine-damaged.so") << "not a shared library";
  // The temporary stream above is closed at the end of its statement, so the text is on disk
  // before the load.
  auto damaged = MediaEngineModule::load(folder_.string(), "damaged");
  ASSERT_TRUE(damaged.has_value());
  EXPECT_NE(damaged->find("cannot be loaded"), std::string::npos) << *damaged;
  EXPECT_FALSE(MediaEngineRegistry::contains("damaged"));

  // A shared library that holds another engine.
  fs::create_symlink(executableFolder() / MediaEngineModule::fileName("real"),
                     folder_ / "libkavri-engine-other.so");
  // The link leads to a working module, so loading gets past the dynamic loader and fails only
  // because the engine inside is not the one asked for.
  auto other = MediaEngineModule::load(folder_.string(), "other");
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->find("does not hold the other engine"), std::string::npos) << *other;
  EXPECT_FALSE(MediaEngineRegistry::contains("other"));
}

}  // namespace
