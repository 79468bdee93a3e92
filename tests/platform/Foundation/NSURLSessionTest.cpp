/*
 * Drives data tasks of the shared session through each kind of URL it answers: http and https by
 * an installed loader, file URLs from disk, and data URLs from their own text. Every test goes
 * through fetch, which starts a task, runs the test loop until it is idle and returns what the
 * completion handler received. The loader is set on the session class rather than on one object,
 * so it outlives a test unless the fixture clears it.
 */
#include "platform/Foundation/NSURLSession.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/Foundation/NSFileManager.h"
#include "platform/Foundation/NSURLCatalogLoader.h"
#include "platform/core/TestLoop.h"
#include "tests/support/TemporaryHome.h"

namespace {

struct Outcome {
  NSData data;
  NSErrorPtr error;
};

class NSURLSessionTest : public testing::Test {
 protected:
  // Runs before the members are destroyed, so the next test starts without a loader and must
  // install its own.
  ~NSURLSessionTest() override { NSURLSession::setHTTPLoader(nullptr); }

  // Starts a fetch and checks that it completes only once the loop runs.
  Outcome fetch(const std::string& url) {
    // Stays empty until the handler runs, which lets the checks below tell "not yet completed"
    // from "completed with no data and no error".
    std::optional<Outcome> outcome;
    NSURLSession::sharedSession().dataTaskWithURL(*NSURL::URLWithString(url),
                                                  [&](NSData data, NSErrorPtr error) {
                                                    outcome = Outcome{std::move(data), error};
                                                  });
    // The handler captures this frame by reference, so the loop has to run before fetch returns.
    // Completing inside the call would also break callers that finish their setup after starting a
    // task.
    EXPECT_FALSE(outcome) << "completed inside the call";
    loop.runUntilIdle();
    EXPECT_TRUE(outcome) << "never completed";
    // The fallback avoids reading an empty optional after the check above has failed, as EXPECT
    // does not stop the function.
    return outcome.value_or(Outcome{});
  }

  TestLoop loop;
  TemporaryHome home;
  std::shared_ptr<NSURLCatalogLoader> network = std::make_shared<NSURLCatalogLoader>();
};

TEST_F(NSURLSessionTest, HttpGoesThroughTheInstalledLoader) {
  NSURLSession::setHTTPLoader(network);
  network->serve("https://cdn.example.com/a.png", NSData{1, 2, 3});
  network->fail("https://cdn.example.com/down",
                NSError::make(NSURLErrorDomain, -1001, "timed out"));

  struct Case {
    std::string url;
    NSData data;
    // Absent means success. When set, the data must be empty as well.
    std::optional<std::int64_t> errorCode;
  } cases[] = {
      {"https://cdn.example.com/a.png", {1, 2, 3}, std::nullopt},
      {"https://cdn.example.com/down", {}, -1001},
      {"http://cdn.example.com/missing", {}, NSURLErrorFileDoesNotExist},
      {"ftp://cdn.example.com/a.png", {}, NSURLErrorUnsupportedURL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Outcome outcome = fetch(c.url);
    EXPECT_EQ(outcome.data, c.data);
    // ASSERT stops here on a mismatch, so the code below is not read through a null error.
    ASSERT_EQ(outcome.error != nullptr, c.errorCode.has_value());
    if (c.errorCode) {
      EXPECT_EQ(outcome.error->code, *c.errorCode);
    }
  }
  // The ftp URL is not in the list: its scheme is refused before the loader is asked. The unserved
  // http URL is, so its error comes from the loader.
  EXPECT_EQ(network->requests(), (std::vector<std::string>{"https://cdn.example.com/a.png",
                                                           "https://cdn.example.com/down",
                                                           "http://cdn.example.com/missing"}));
}

TEST_F(NSURLSessionTest, HttpWithoutLoaderFailsAsOffline) {
  Outcome outcome = fetch("https://cdn.example.com/a.png");
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->domain, NSURLErrorDomain);
  EXPECT_EQ(outcome.error->code, NSURLErrorNotConnectedToInternet);
}

TEST_F(NSURLSessionTest, FileUrlsAreReadFromDisk) {
  const std::string path = home.path() + "/art.bin";
  // The explicit length is needed because the first byte is zero and would end a plain C string at
  // once.
  ASSERT_TRUE(NSFileManager::defaultManager().writeData(std::string("\x00\xff", 2), path, nullptr));
  Outcome found = fetch(NSURL::fileURLWithPath(path).absoluteString());
  EXPECT_EQ(found.data, (NSData{0x00, 0xff}));
  EXPECT_FALSE(found.error);

  Outcome missing = fetch(NSURL::fileURLWithPath(home.path() + "/none").absoluteString());
  ASSERT_TRUE(missing.error);
  // A failed read keeps the file error's own domain instead of being turned into a URL error.
  EXPECT_EQ(missing.error->domain, NSCocoaErrorDomain);
  EXPECT_TRUE(missing.data.empty());
}

}  // namespace

// A data URL answers the bytes it carries, like any fetch: later, on the main queue.
TEST_F(NSURLSessionTest, DataURLsAnswerTheBytesTheyCarry) {
  auto text = fetch("data:text/plain,hi%20there");
  EXPECT_FALSE(text.error);
  EXPECT_EQ(text.data, NSDataFromString("hi there"));
  // Four base64 digits carry three bytes: A, A, H and / are 0, 0, 7 and 63, whose 24 bits split
  // into 0, 1 and 255.
  auto binary = fetch("data:application/octet-stream;base64,AAH/");
  EXPECT_FALSE(binary.error);
  EXPECT_EQ(binary.data, (NSData{0, 1, 255}));
  // A single base64 digit holds six bits, too few for a byte, so decoding fails.
  auto broken = fetch("data:;base64,A");
  ASSERT_TRUE(broken.error);
  EXPECT_EQ(broken.error->code, NSURLErrorBadURL);
  EXPECT_TRUE(broken.data.empty());
}
