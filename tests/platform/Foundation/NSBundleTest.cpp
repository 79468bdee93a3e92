/*
 * Looks up resources through the shared main bundle while it points at a temporary folder. A
 * lookup joins name and type, and yields a path or file URL only for an item that exists inside
 * the resources folder. Since the bundle is shared by the whole process, each test has to move it
 * back when it finishes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/Foundation/NSBundle.h"
#include "tests/support/TemporaryHome.h"

namespace {

namespace fs = std::filesystem;

// Points the main bundle at a fresh folder with a few resources, and back afterwards.
class NSBundleTest : public ::testing::Test {
 protected:
  NSBundleTest() {
    // Must come first, since an ofstream does not create missing folders.
    fs::create_directories(resources());
    for (const char* name : {"main.jsbundle", "poster.png", "README"}) {
      std::ofstream(resources() + "/" + name) << name;
    }
    fs::create_directory(resources() + "/fonts");
    // This file really exists one level above the resources, so the failed lookups of it show that
    // leaving the folder is refused, not that the file is absent.
    std::ofstream(home.path() + "/outside.txt") << "outside";
    NSBundle::setMainBundlePath(home.path());
  }
  // The body runs before the members are destroyed, so the bundle is moved away while the
  // temporary home still exists.
  ~NSBundleTest() override { NSBundle::setMainBundlePath(""); }

  std::string resources() const { return home.path() + "/resources"; }

  TemporaryHome home;
  NSBundle& bundle = NSBundle::mainBundle();
};

TEST_F(NSBundleTest, FindsExistingResourcesOnly) {
  struct Case {
    const char* name;
    const char* type;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {"main", "jsbundle", "main.jsbundle"},
      {"poster", "png", "poster.png"},
      {"README", "", "README"},
      {"poster.png", "", "poster.png"},
      {"fonts", "", "fonts"},
      {"main", "js", std::nullopt},
      {"missing", "png", std::nullopt},
      {"", "png", std::nullopt},
      {"../outside", "txt", std::nullopt},
      {"..", "", std::nullopt},
      {"fonts/../../outside", "txt", std::nullopt},
  };
  EXPECT_EQ(bundle.resourcePath(), resources());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "." + c.type);
    const auto path = bundle.pathForResource(c.name, c.type);
    const auto url = bundle.URLForResource(c.name, c.type);
    if (!c.file) {
      EXPECT_EQ(path, std::nullopt);
      EXPECT_EQ(url, std::nullopt);
      // The checks below read the optionals, which hold nothing for a missing resource.
      continue;
    }
    EXPECT_EQ(path, resources() + "/" + *c.file);
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->path(), *path);
  }
}

TEST_F(NSBundleTest, DefaultBundleIsTheExecutablesFolder) {
  NSBundle::setMainBundlePath("");
  // On Linux this link names the running program's file.
  const fs::path executable = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(bundle.bundlePath(), executable.parent_path().string());
  EXPECT_EQ(bundle.resourcePath(), (executable.parent_path() / "resources").string());
}

}  // namespace
