/*
 * Exercises the file manager against a real temporary home folder, checking its answers with
 * std::filesystem rather than with the manager itself where possible. Successful calls must leave
 * the error pointer null, and failed ones must fill it with a Cocoa-domain code and a readable
 * message. Several tests also list the folder afterwards, since stray temporary files or
 * half-finished changes would otherwise go unnoticed. The home directory is state shared by the
 * process: TemporaryHome sets it for its own lifetime and then puts the former one back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/Foundation/NSFileManager.h"
#include "tests/support/TemporaryHome.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own empty home, while the file manager is the shared default one. The helpers
// take paths relative to that home.
class NSFileManagerTest : public ::testing::Test {
 protected:
  std::string at(const std::string& relative) const { return home.path() + "/" + relative; }
  void makeFile(const std::string& relative, const std::string& bytes) const {
    // The stream is a temporary, so the file is flushed and closed by the end of the statement.
    std::ofstream(at(relative), std::ios::binary) << bytes;
  }
  // Directory iteration has no fixed order; a set lets the listing be compared with an expected
  // one directly.
  std::set<std::string> namesIn(const std::string& relative) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(at(relative))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  TemporaryHome home;
  NSFileManager& files = NSFileManager::defaultManager();
};

TEST_F(NSFileManagerTest, StandardDirectoriesLiveUnderTheHomeAndAreCreatedOnDemand) {
  // Has to run before the two getters below, because asking for a directory is what creates it.
  EXPECT_FALSE(fs::exists(at("Library")));
  const NSURL caches = files.cachesDirectory();
  const NSURL documents = files.documentsDirectory();
  EXPECT_EQ(caches, NSURL::fileURLWithPath(at("Library/Caches/")));
  EXPECT_EQ(documents, NSURL::fileURLWithPath(at("Documents/")));
  // The URL is built with a trailing slash, but its path comes back without one.
  EXPECT_EQ(caches.path(), at("Library/Caches"));
  for (const NSURL& url : {caches, documents}) {
    bool isDirectory = false;
    EXPECT_TRUE(files.fileExistsAtPath(url.path(), &isDirectory)) << url;
    EXPECT_TRUE(isDirectory) << url;
  }
  EXPECT_EQ(caches.URLByAppendingPathComponent("empty.vtt").path(), at("Library/Caches/empty.vtt"));
}

TEST_F(NSFileManagerTest, TemporaryHomeIsRemovedAndTheHomeRestored) {
  std::string inner;
  {
    TemporaryHome nested;
    inner = nested.path();
    EXPECT_EQ(NSFileManager::homeDirectory(), inner);
    // Puts folders into the nested home, so its removal has to delete a tree and not just an empty
    // directory.
    files.cachesDirectory();
  }
  EXPECT_FALSE(fs::exists(inner));
  EXPECT_NE(inner, home.path());
  EXPECT_EQ(NSFileManager::homeDirectory(), home.path());
}

TEST_F(NSFileManagerTest, ReportsExistenceAndKindFollowingLinks) {
  makeFile("file", "x");
  fs::create_directory(at("dir"));
  fs::create_symlink(at("dir"), at("link-to-dir"));
  fs::create_symlink(at("missing"), at("dangling"));
  struct Case {
    const char* name;
    bool exists;
    bool isDirectory;
  };
  const Case cases[] = {{"file", true, false},       {"dir", true, true},
                        {"link-to-dir", true, true}, {"dangling", false, false},
                        {"missing", false, false},   {"file/below", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of the expected kind, so a call that reports success without writing
    // the flag is caught.
    bool isDirectory = !c.isDirectory;
    const bool untouched = isDirectory;
    EXPECT_EQ(files.fileExistsAtPath(at(c.name), &isDirectory), c.exists);
    // A missing item leaves the flag as it was.
    EXPECT_EQ(isDirectory, c.exists ? c.isDirectory : untouched);
    EXPECT_EQ(files.fileExistsAtPath(at(c.name)), c.exists);
  }
}

TEST_F(NSFileManagerTest, CreatesDirectoriesOrSaysWhyNot) {
  makeFile("file", "x");
  fs::create_directory(at("existing"));
  struct Case {
    const char* name;
    bool intermediates;
    std::int64_t expectedCode;  // 0: success
  };
  // The rows share one home and depend on their order: "a/b/c" must first fail for want of its
  // parents and only then be created with them. An existing directory is fine when intermediates
  // are allowed and an error otherwise, while an existing file is an error both ways.
  const Case cases[] = {
      {"single", false, 0},
      {"a/b/c", false, NSFileNoSuchFileError},
      {"a/b/c", true, 0},
      {"existing", true, 0},
      {"existing", false, NSFileWriteFileExistsError},
      {"file", true, NSFileWriteFileExistsError},
      {"file", false, NSFileWriteFileExistsError},
      {"file/below", true, NSFileNoSuchFileError},
      {"file/below", false, NSFileNoSuchFileError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.intermediates ? " with intermediates" : ""));
    // A fresh pointer for each row, so an error from an earlier row cannot be mistaken for this
    // one's.
    NSErrorPtr error;
    const bool ok = files.createDirectoryAtPath(at(c.name), c.intermediates, &error);
    EXPECT_EQ(ok, c.expectedCode == 0);
    if (c.expectedCode == 0) {
      EXPECT_EQ(error, nullptr);
      EXPECT_TRUE(fs::is_directory(at(c.name)));
    } else {
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->domain, "NSCocoaErrorDomain");
      EXPECT_EQ(error->code, c.expectedCode);
      EXPECT_FALSE(error->localizedDescription.empty());
    }
  }
  // None of the failed attempts may have replaced the file with a directory.
  EXPECT_TRUE(fs::is_regular_file(at("file")));
}

TEST_F(NSFileManagerTest, WriteReplacesTheFileAsAWhole) {
  const std::string path = at("data.bin");
  // The length is given because of the embedded NUL: 3 + 1 + 8 = 12 bytes. It shows that contents
  // are handled as bytes and not as a C string.
  const std::string first("old\0contents", 12);
  // Passing null for the error is allowed when the caller does not want the reason.
  ASSERT_TRUE(files.writeData(first, path, nullptr));
  EXPECT_EQ(files.contentsAtPath(path), first);

  // A reader that opened the old file (here: a second link to it) keeps seeing all of the
  // old contents; writing in place would change them under it.
  fs::create_hard_link(path, at("reader"));
  const std::string second(100000, 'n');
  NSErrorPtr error;
  ASSERT_TRUE(files.writeData(second, path, &error));
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(files.contentsAtPath(path), second);
  EXPECT_EQ(files.contentsAtPath(at("reader")), first);
  // No temporary file is left behind.
  EXPECT_EQ(namesIn(""), (std::set<std::string>{"data.bin", "reader"}));
}

TEST_F(NSFileManagerTest, FailedWriteLeavesNothingBehind) {
  fs::create_directory(at("dir"));
  makeFile("dir/inside", "keep");
  struct Case {
    const char* name;
    std::int64_t expectedCode;
  };
  // One target has no parent folder, the other is itself a directory that still holds a file;
  // neither may be changed by the attempt.
  const Case cases[] = {{"missing/data.bin", NSFileNoSuchFileError},
                        {"dir", NSFileWriteUnknownError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NSErrorPtr error;
    EXPECT_FALSE(files.writeData("new", at(c.name), &error));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain, "NSCocoaErrorDomain");
    EXPECT_EQ(error->code, c.expectedCode);
    EXPECT_FALSE(error->localizedDescription.empty());
  }
  // The message is the system's own text for the errno value, here that of a missing file.
  EXPECT_EQ(std::string(strerror(ENOENT)), [&] {
    NSErrorPtr error;
    files.writeData("new", at("missing/data.bin"), &error);
    return error->localizedDescription;
  }());
  // A temporary file left over from the failed replacement of "dir" would show up in this listing.
  EXPECT_EQ(namesIn(""), (std::set<std::string>{"dir"}));
  EXPECT_EQ(namesIn("dir"), (std::set<std::string>{"inside"}));
  EXPECT_EQ(files.contentsAtPath(at("dir/inside")), "keep");
}

TEST_F(NSFileManagerTest, ContentsOnlyOfRegularFiles) {
  makeFile("empty", "");
  fs::create_directory(at("dir"));
  EXPECT_EQ(files.contentsAtPath(at("empty")), "");
  EXPECT_EQ(files.contentsAtPath(at("dir")), std::nullopt);
  EXPECT_EQ(files.contentsAtPath(at("missing")), std::nullopt);
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open and read
  // would hang the test instead of returning nothing.
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  EXPECT_EQ(files.contentsAtPath(at("fifo")), std::nullopt);
}

TEST_F(NSFileManagerTest, RemovesFilesTreesAndLinksButNotLinkTargets) {
  makeFile("file", "x");
  fs::create_directories(at("tree/a/b"));
  makeFile("tree/a/b/leaf", "y");
  fs::create_directory(at("target"));
  makeFile("target/kept", "z");
  fs::create_directory_symlink(at("target"), at("link"));
  // Covers a single file, a tree that is not empty, and a symbolic link to a directory, of which
  // only the link itself may go.
  for (const char* name : {"file", "tree", "link"}) {
    NSErrorPtr error;
    EXPECT_TRUE(files.removeItemAtPath(at(name), &error)) << name;
    EXPECT_EQ(error, nullptr) << name;
  }
  EXPECT_EQ(namesIn(""), (std::set<std::string>{"target"}));
  EXPECT_EQ(files.contentsAtPath(at("target/kept")), "z");

  NSErrorPtr error;
  // The loop above has already removed this file, so a second removal must report it as missing.
  EXPECT_FALSE(files.removeItemAtPath(at("file"), &error));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, NSFileNoSuchFileError);
}

// A plain TEST without the fixture, because the fixture's TemporaryHome would choose a home and
// the death would not happen.
TEST(NSFileManagerDeathTest, StandardDirectoriesNeedAChosenHome) {
  // In this style the child process runs the test binary again from the start instead of
  // continuing from a bare fork, which is more reliable when threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto previous = NSFileManager::homeDirectory();
  NSFileManager::resetHomeDirectory();
  EXPECT_DEATH(NSFileManager::defaultManager().cachesDirectory(), "no application home directory");
  // Restores the home for tests that run later in this process; the optional is empty if none had
  // been chosen.
  if (previous) NSFileManager::setHomeDirectory(*previous);
}

}  // namespace
