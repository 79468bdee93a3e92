/*
 * Checks how the view's buffering flag and its events follow the observer reports. deliver() calls
 * the view's handlers directly with null objects, the runtime collects the events sent to
 * listeners, and describe() shortens them for comparison in the table test. Each test declares its
 * TestLoop before the runtime, so the loop is destroyed last.
 */
#include <gtest/gtest.h>

#include "ios/Video/RCTVideo.h"
#include "platform/core/TestLoop.h"
#include "tests/support/TestRuntime.h"

namespace {

enum class Report { BufferEmpty, LikelyToKeepUp, ReadyForDisplay, NotReadyForDisplay };

// Only newValue is filled in and the observed object is null, so the outcomes below rest on the
// new value and the view's own state.
void deliver(RCTVideo& view, Report report) {
  ObservedChange<bool> change;
  switch (report) {
    case Report::BufferEmpty:
      change.newValue = true;
      view.handlePlaybackBufferKeyEmpty(nullptr, change);
      break;
    case Report::LikelyToKeepUp:
      change.newValue = true;
      view.handlePlaybackLikelyToKeepUp(nullptr, change);
      break;
    case Report::ReadyForDisplay:
      change.newValue = true;
      // The parameter is a variant, so the null pointer needs a type to say which alternative it
      // stands for.
      view.handleReadyForDisplay(std::shared_ptr<AVPlayerLayer>(), change);
      break;
    case Report::NotReadyForDisplay:
      change.newValue = false;
      view.handleReadyForDisplay(std::shared_ptr<AVPlayerLayer>(), change);
      break;
  }
}

struct Case {
  const char* name;
  std::vector<Report> reports;
  // Each expected event: "buffer:true", "buffer:false" or "ready".
  std::vector<std::string> events;
  bool bufferingAfter;
};

// The expectations are non-fatal, so a wrong body does not stop the comparison. An event with an
// unlisted name is returned under that name and shows up as a mismatch in the list.
std::string describe(const TestRuntime::Event& e, ViewTag tag) {
  EXPECT_EQ(e.body["target"], tag) << e.name;
  EXPECT_EQ(e.tag, tag);
  if (e.name == "onVideoBuffer") {
    // The body holds the target and isBuffering and nothing else; an extra key fails here.
    EXPECT_EQ(e.body.size(), 2u);
    return std::string("buffer:") + (e.body["isBuffering"].get<bool>() ? "true" : "false");
  }
  EXPECT_EQ(e.body.size(), 1u);
  return e.name == "onReadyForDisplay" ? "ready" : e.name;
}

}  // namespace

TEST(RCTVideoBuffering, HandlersAssignOnlyOnChangeAndReadinessReportsWhenReady) {
  using R = Report;
  // In the case where readiness meets buffering, the first report raises the flag and sends
  // "buffer:true"; readiness then lowers it with "buffer:false" before "ready" goes out. Without
  // buffering the same report sends "ready" alone.
  const Case cases[] = {
      {"empty starts buffering", {R::BufferEmpty}, {"buffer:true"}, true},
      {"empty while buffering sends nothing",
       {R::BufferEmpty, R::BufferEmpty},
       {"buffer:true"},
       true},
      {"keep-up while not buffering sends nothing", {R::LikelyToKeepUp}, {}, false},
      {"keep-up ends buffering",
       {R::BufferEmpty, R::LikelyToKeepUp},
       {"buffer:true", "buffer:false"},
       false},
      {"ready while buffering: buffer false first",
       {R::BufferEmpty, R::ReadyForDisplay},
       {"buffer:true", "buffer:false", "ready"},
       false},
      {"ready while not buffering", {R::ReadyForDisplay}, {"ready"}, false},
      // A picture taken away is no readiness.
      {"not ready is not reported", {R::NotReadyForDisplay}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Loop, runtime and view are new for each case, so no flag or event carries over from the one
    // before.
    TestLoop loop;
    auto runtime = TestRuntime::make();
    const ViewTag tag = runtime->createView();
    runtime->listenToAll(tag);
    auto view = runtime->viewAs<RCTVideo>(tag);
    for (Report r : c.reports) deliver(*view, r);
    std::vector<std::string> got;
    for (const auto& e : runtime->events()) got.push_back(describe(e, tag));
    EXPECT_EQ(got, c.events);
    EXPECT_EQ(view->isBuffering(), c.bufferingAfter);
  }
}

// The setter does not compare values: a new view is not buffering, yet assigning false twice sends
// two events. Suppressing repeats is the work of the handlers tested above.
TEST(RCTVideoBuffering, EveryAssignmentSendsEvenAnEqualValue) {
  TestLoop loop;
  auto runtime = TestRuntime::make();
  const ViewTag tag = runtime->createView();
  runtime->listen(tag, "onVideoBuffer");
  auto view = runtime->viewAs<RCTVideo>(tag);
  view->setIsBuffering(false);
  view->setIsBuffering(false);
  EXPECT_EQ(runtime->events(),
            (std::vector<TestRuntime::Event>{
                {"onVideoBuffer", tag, Value{{"isBuffering", false}, {"target", tag}}},
                {"onVideoBuffer", tag, Value{{"isBuffering", false}, {"target", tag}}}}));
}

TEST(RCTVideoBuffering, RemovingOneCallbackStopsOnlyThatEvent) {
  TestLoop loop;
  auto runtime = TestRuntime::make();
  const ViewTag tag = runtime->createView();
  runtime->listenToAll(tag);
  // Both buffer events of this sequence, true and then false, are dropped, while readiness still
  // gets through.
  runtime->stopListening(tag, "onVideoBuffer");
  auto view = runtime->viewAs<RCTVideo>(tag);
  deliver(*view, Report::BufferEmpty);
  deliver(*view, Report::ReadyForDisplay);
  EXPECT_FALSE(view->isBuffering());  // the flag still moves without a listener
  EXPECT_EQ(runtime->events(),
            (std::vector<TestRuntime::Event>{{"onReadyForDisplay", tag, Value{{"target", tag}}}}));
}
