/*
 * Builds view trees from scripts and checks them from the native side. The fixture sets up a
 * runtime with a small root view on the virtual clock, and a catalog that answers URL requests. A
 * test passes a script body to start(), which registers it, runs it and drains the loop. The
 * script logs tags, which the test turns back into views to read their state; other checks draw
 * the tree and read single pixels. The loader and the screen are shared state, so the fixture sets
 * them back when a test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Foundation/DataURL.h"
#include "platform/Foundation/NSURLCatalogLoader.h"
#include "platform/Foundation/NSURLSession.h"
#include "platform/UIKit/CARenderer.h"
#include "platform/UIKit/UIImageView.h"
#include "platform/UIKit/UILabel.h"
#include "platform/UIKit/UIScreen.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/core/TestLoop.h"
#include "runtime/BundleRuntime.h"
#include "runtime/JscEngine.h"
#include "runtime/RootView.h"

// The script's own screens: plain views, labels and image views in a tree, beside the video
// element, and the screen's size.
namespace {

// An 8 x 4 PNG: its left half red, its right half blue.
constexpr const char* kPoster =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAECAIAAAA8r+mnAAAAFElEQVR4nGP4z8AAR0jM/"
    "wzUkwAAOn4f4QhCQp4AAAAASUVORK5CYII=";

// Answers with no URL, so the runtime has no bundle to load and the tests evaluate their scripts
// directly.
class NoBundle : public ScriptRuntimeDelegate {
 public:
  std::optional<NSURL> bundleURLForRuntime(ScriptRuntime&) override { return std::nullopt; }
};

// Each test gets its own runtime, root view and recorded output, so tags start from the same
// number each time and can be written into the expected texts.
class ScriptElementsTest : public testing::Test {
 protected:
  ScriptElementsTest() {
    // The callbacks capture the fixture, which works because the constructor body runs after the
    // members are built. The level is ignored, so warnings and errors are recorded without a
    // prefix.
    auto made = std::make_unique<JscEngine>(
        [this](ConsoleLevel, const std::string& text) { console.push_back(text); },
        [this](int status) { finished.push_back(status); });
    // Taken before the move: from then on the runtime owns the engine and this pointer only
    // observes it.
    engine = made.get();
    runtime = BundleRuntime::make(delegate, std::move(made));
    // The same 320 by 180 as the bitmap in pixel(), so a point in the script is a pixel in the
    // checks.
    root = std::make_shared<RootView>(runtime, "Test", Value::object(), CGRectMake(0, 0, 320, 180));
    controller->setView(root);
    rootViewTag = runtime->registerRootView(root, controller);
    NSURLSession::setHTTPLoader(network);
    // Drops what the setup logged, so that console[0] is the script's own first line.
    console.clear();
  }
  ~ScriptElementsTest() override {
    // The views go first, while the loader and the loop still exist.
    runtime->removeAllViews();
    NSURLSession::setHTTPLoader(nullptr);
    // One test resizes the screen; without this, later tests would start with its bounds.
    UIScreen::mainScreen().setBounds(UIScreen::kTelevisionBounds);
  }
  // Runs what is due now but does not move the clock, so a timer with a delay waits until the test
  // calls loop.advance. A failed ASSERT returns from this method only, and the calling test goes
  // on.
  void start(const std::string& body) {
    ASSERT_TRUE(engine->evaluate(
        "Kavri.registerApp('Test', (props, rootViewTag) => {\n" + body + "\n});\n", "test.js"));
    engine->runApplication("Test", "{}", rootViewTag);
    loop.runUntilIdle();
  }
  // Expects the decimal tag that a script logged; stoll throws on text that does not start with a
  // number.
  std::shared_ptr<UIView> view(const std::string& tagText) {
    return runtime->viewForTag(std::stoll(tagText));
  }
  // The screen as it would be drawn: red, green and blue of the pixel at (x, y).
  std::uint32_t pixel(int x, int y) {
    // Frames may have changed since the last drawing, so the layout is brought up to date before
    // the tree is rendered.
    root->layoutIfNeeded();
    std::vector<std::uint32_t> pixels(320 * 180);
    // Rows are 320 * 4 bytes without padding, which makes the index below y * 320 + x: the pixel
    // (115, 75) is entry 24115.
    CGBitmapContext context{reinterpret_cast<std::uint8_t*>(pixels.data()), 320, 180, 320 * 4};
    CARenderer::render(*root->layer(), context);
    // The mask drops the top byte and leaves 0xRRGGBB. x must be from 0 to 319 and y from 0 to
    // 179.
    return pixels[static_cast<std::size_t>(y) * 320 + x] & 0xffffff;
  }

  // Declared first, so it is built before the runtime and destroyed after it.
  TestLoop loop;
  std::shared_ptr<NoBundle> delegate = std::make_shared<NoBundle>();
  std::shared_ptr<UIViewController> controller = std::make_shared<UIViewController>();
  std::shared_ptr<NSURLCatalogLoader> network = std::make_shared<NSURLCatalogLoader>();
  std::shared_ptr<BundleRuntime> runtime;
  std::shared_ptr<RootView> root;
  JscEngine* engine = nullptr;
  ViewTag rootViewTag = 0;
  std::vector<std::string> console;
  std::vector<int> finished;
};

TEST_F(ScriptElementsTest, ElementsNestPlacedInTheirParentAndFillItUntilPlaced) {
  start(R"JS(
    const panel = Kavri.createElement("UIView", rootViewTag);
    Kavri.setFrame(panel, { x: 100, y: 50, width: 200, height: 100 });
    const title = Kavri.createElement("UILabel", panel);
    const backdrop = Kavri.createElement("UIView", panel);
    Kavri.setFrame(title, { x: 10, y: 20, width: 50, height: 30 });
    const mark = Kavri.createElement("UIView", title);
    console.log(`${panel} ${title} ${backdrop} ${mark}`);
    Kavri.setProperties(panel, { backgroundColor: "#0000ff" });
    Kavri.setProperties(backdrop, { backgroundColor: "#00ff0080" });
    Kavri.setProperties(mark, { backgroundColor: "#f00", hidden: false });
  )JS");
  ASSERT_EQ(console.size(), 1U);
  std::istringstream tags(console[0]);
  std::string panel, title, backdrop, mark;
  tags >> panel >> title >> backdrop >> mark;
  EXPECT_EQ(view(title)->superview(), view(panel));
  EXPECT_EQ(view(title)->frame(), CGRectMake(10, 20, 50, 30));
  // Never placed, so it covers the panel's 200 by 100, starting at the panel's own origin and not
  // at (100, 50).
  EXPECT_EQ(view(backdrop)->frame(), CGRectMake(0, 0, 200, 100));
  EXPECT_EQ(view(mark)->frame(), CGRectMake(0, 0, 50, 30));
  // The mark follows its parent's size while unplaced; frames are in the parent's points.
  // At 100 + 10 + 5, 50 + 20 + 5: the red mark in the title, under the half-green backdrop
  // made after the title.
  EXPECT_EQ(pixel(115, 75), 0x7f8000u);
  // An alpha of 0x80 is 128 / 255: the backdrop adds 128 of green and leaves 127 of the panel's
  // 255 of blue, which makes 0x00807f. The same share leaves 0x7f of the red in the check before.
  EXPECT_EQ(pixel(105, 55), 0x008080u - 1);  // the backdrop over the blue panel
  // The panel starts at x = 100, so nothing covers this point.
  EXPECT_EQ(pixel(50, 50), 0xffffffu);  // the screen's white
  // Changed from the native side after the script has run: the unplaced mark must still follow.
  runtime->setViewFrame(std::stoll(title), CGRectMake(0, 0, 80, 40));
  EXPECT_EQ(view(mark)->frame(), CGRectMake(0, 0, 80, 40));
}

TEST_F(ScriptElementsTest, RemovingAnElementRemovesItsChildrenAndTheirListeners) {
  start(R"JS(
    const panel = Kavri.createElement("UIView", rootViewTag);
    const poster = Kavri.createElement("UIImageView", panel);
    const video = Kavri.createElement("RCTVideo", poster);
    Kavri.createElement("UILabel", rootViewTag);
    Kavri.addListener(poster, "onImageLoad", () => console.log("loaded"));
    Kavri.removeElement(panel);
    for (const tag of [panel, poster, video]) {
      try {
        Kavri.setProperty(tag, "hidden", true);
      } catch (error) {
        console.log(error.message);
      }
    }
  )JS");
  // The label is the one element left, since it was made under the root and not under the panel.
  // The count leaves out the root view itself.
  EXPECT_EQ(runtime->viewCount(), 1U);
  EXPECT_EQ(root->subviews().size(), 1U);
  // Tags 2, 3 and 4 are the panel, the poster and the video, so the removal reached the grandchild
  // too.
  EXPECT_EQ(console, (std::vector<std::string>{"no view with tag 2", "no view with tag 3",
                                               "no view with tag 4"}));
}

TEST_F(ScriptElementsTest, ViewPropertiesApplyToEveryKindAndRefuseWhatIsNotTheirType) {
  start(R"JS(
    const video = Kavri.createElement("RCTVideo", rootViewTag);
    const label = Kavri.createElement("UILabel", rootViewTag);
    Kavri.setProperties(video, { hidden: true, alpha: 0.25, zPosition: 3, clipsToBounds: true,
                                 backgroundColor: "#102030", borderWidth: 2, cornerRadius: 4,
                                 borderColor: "#ffffffcc" });
    console.log(`${video} ${label}`);
    const tries = [
      [label, "backgroundColor", "red"],
      [label, "backgroundColor", "#12345"],
      [label, "textColor", 12],
      [label, "alpha", "1"],
      [label, "hidden", 1],
      [label, "fontSize", true],
      [label, "uri", "x"],
      [video, "text", "x"],
    ];
    for (const [tag, name, value] of tries) {
      try {
        Kavri.setProperty(tag, name, value);
        console.log("set");
      } catch (error) {
        console.log(`${error.name}: ${error.message}`);
      }
    }
    Kavri.setProperty(label, "backgroundColor", null);
  )JS");
  ASSERT_FALSE(console.empty());
  // The first line holds both tags, and the text before the space is the video's.
  const auto video = view(console[0].substr(0, console[0].find(' ')));
  EXPECT_TRUE(video->isHidden());
  EXPECT_FLOAT_EQ(video->alpha(), 0.25);
  EXPECT_EQ(video->layer()->zPosition(), 3);
  EXPECT_TRUE(video->clipsToBounds());
  // Each pair of hex digits is divided by 255, and six digits mean full alpha. The eight-digit
  // border colour below takes its alpha from cc, 204 / 255 = 0.8.
  EXPECT_EQ(video->backgroundColor(), (UIColor{0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0, 1}));
  EXPECT_EQ(video->layer()->borderWidth(), 2);
  EXPECT_EQ(video->layer()->cornerRadius(), 4);
  EXPECT_EQ(video->layer()->borderColor(), (UIColor{1, 1, 1, 0xcc / 255.0}));
  const std::string colour = "colour (\"#RRGGBB\", \"#RRGGBBAA\" or null)";
  // Values are not converted: "1" is no number and 1 is no boolean. A property the element lacks
  // gets a different message from a value of the wrong type. The null set at the end of the script
  // must add no line, because a refusal there would be uncaught and logged.
  EXPECT_EQ(std::vector<std::string>(console.begin() + 1, console.end()),
            (std::vector<std::string>{
                "TypeError: property \"backgroundColor\" of UILabel takes a " + colour + ", not \"red\"",
                "TypeError: property \"backgroundColor\" of UILabel takes a " + colour +
                    ", not \"#12345\"",
                "TypeError: property \"textColor\" of UILabel takes a " + colour + ", not 12",
                "TypeError: property \"alpha\" of UILabel takes a number, not \"1\"",
                "TypeError: property \"hidden\" of UILabel takes a boolean, not 1",
                "TypeError: property \"fontSize\" of UILabel takes a number, not true",
                "TypeError: UILabel has no property \"uri\"",
                "TypeError: RCTVideo has no property \"text\"",
            }));
}

TEST_F(ScriptElementsTest, ALabelTakesItsTextAndStyleFromTheScript) {
  start(R"JS(
    const label = Kavri.createElement("UILabel", rootViewTag);
    Kavri.setProperties(label, { text: "KAVRI 4217 — café", fontSize: 48, fontWeight: "bold",
                                 textColor: "#ff0000", textAlignment: "center",
                                 numberOfLines: 0 });
    console.log(label);
  )JS");
  // An element is its tag to the script, so logging the label prints a number. at() throws if
  // nothing was logged.
  auto label = std::dynamic_pointer_cast<UILabel>(view(console.at(0)));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "KAVRI 4217 — café");
  EXPECT_EQ(label->font(), UIFont::systemFontOfSize(48, UIFontWeight::Bold));
  EXPECT_EQ(label->textColor(), (UIColor{1, 0, 0, 1}));
  EXPECT_EQ(label->textAlignment(), NSTextAlignment::Center);
  EXPECT_EQ(label->numberOfLines(), 0);
  // Red text drawn somewhere on the white screen.
  bool red = false;
  for (int y = 0; y < 180 && !red; ++y) {
    for (int x = 0; x < 320 && !red; ++x) red = pixel(x, y) == 0xff0000u;
  }
  EXPECT_TRUE(red);
}

TEST_F(ScriptElementsTest, AnImageViewShowsItsImageAndTellsItsSize) {
  // The remote view gets the same bytes as the local one, so both must report the same size and
  // show the same picture.
  network->serve("https://images.example/poster.png", *dataURLContents(kPoster));
  start(std::string(R"JS(
    const local = Kavri.createElement("UIImageView", rootViewTag);
    const remote = Kavri.createElement("UIImageView", rootViewTag);
    Kavri.setFrame(local, { x: 0, y: 0, width: 160, height: 80 });
    Kavri.setFrame(remote, { x: 160, y: 100, width: 160, height: 80 });
    for (const tag of [local, remote]) {
      Kavri.addListener(tag, "onImageLoad", ({ width, height, target }) =>
        console.log(`${target === tag ? "image" : "?"} ${width}x${height}`));
      Kavri.addListener(tag, "onImageError", ({ error }) => console.log(error.localizedDescription));
      Kavri.setProperty(tag, "resizeMode", "stretch");
    }
    Kavri.setProperty(local, "uri", ")JS") + kPoster + R"JS(");
    Kavri.setProperty(remote, "uri", "https://images.example/poster.png");
  )JS");
  // The event tells the image's own size, not the 160 by 80 of its view. Both lines are equal, so
  // it does not matter which load ends first.
  EXPECT_EQ(console, (std::vector<std::string>{"image 8x4", "image 8x4"}));
  // Through the shared URL session's loader: the application's one network path.
  EXPECT_EQ(network->requests(), std::vector<std::string>{"https://images.example/poster.png"});
  // Stretched to 160 by 80, each half of the image is 80 wide: in the local view red spans x 0 to
  // 79 and blue 80 to 159, and in the remote view red starts at x = 160. The point (100, 140) lies
  // below the first view and left of the second.
  EXPECT_EQ(pixel(40, 40), 0xff0000u);
  EXPECT_EQ(pixel(120, 40), 0x0000ffu);
  EXPECT_EQ(pixel(200, 140), 0xff0000u);
  EXPECT_EQ(pixel(100, 140), 0xffffffu);
  // Nothing more can come: the application has ended.
  EXPECT_EQ(finished, std::vector<int>{0});
}

TEST_F(ScriptElementsTest, AnImageThatCannotBeShownSendsItsErrorEvent) {
  // Error lines of the log join the script's own lines, marked so that they can be told apart
  // after sorting.
  setLogFunction([this](LogLevel level, const char*, unsigned, const char*, const std::string& text) {
    if (level == LogLevel::Error) console.push_back("[error] " + text);
  });
  network->fail("https://images.example/gone.png",
                NSError::make(NSURLErrorDomain, NSURLErrorFileDoesNotExist, "not found"));
  start(R"JS(
    const uris = ["https://images.example/gone.png", "data:text/plain,not%20an%20image",
                  "ftp://images.example/a.png", "file:///no/such/poster.png"];
    for (const uri of uris) {
      const image = Kavri.createElement("UIImageView", rootViewTag);
      Kavri.addListener(image, "onImageLoad", () => console.log("loaded?"));
      Kavri.addListener(image, "onImageError", ({ error, target }) =>
        console.log(`${target === image} ${error.domain} ${error.code} ${error.localizedDescription}`));
      Kavri.setProperty(image, "uri", uri);
    }
    // With no listener, the log tells.
    Kavri.setProperty(Kavri.createElement("UIImageView", rootViewTag), "uri", "data:,x");
  )JS");
  // The log function captures this fixture, so it has to be taken out before the test ends.
  setLogFunction(nullptr);
  // The loads end in no set order.
  std::sort(console.begin(), console.end());
  // In sorted order "[" comes before "t", so the log line is first; the rest go by domain and then
  // by code as text, 259 before 260 and -1002 before -1100. Five lines for five images also leave
  // no room for a "loaded?".
  ASSERT_EQ(console.size(), 5U);
  // The root view and the four images of the loop were numbered before this one, hence tag 6.
  EXPECT_TRUE(console[0].starts_with(
      "[error] UIImageView 6: an error no onImageError listener heard: {\"code\":259,"))
      << console[0];
  EXPECT_EQ(console[1], "true NSCocoaErrorDomain 259 The image could not be decoded.");
  EXPECT_EQ(console[2],
            "true NSCocoaErrorDomain 260 The file couldn't be opened because there is no such file.");
  EXPECT_EQ(console[3], "true NSURLErrorDomain -1002 unsupported URL");
  EXPECT_EQ(console[4], "true NSURLErrorDomain -1100 not found");
  EXPECT_EQ(finished, std::vector<int>{0});
}

TEST_F(ScriptElementsTest, ANewUriDropsWhatTheEarlierOneBrings) {
  // Both addresses are set in one run of the script, so the second replaces the first before its
  // failure is delivered.
  start(std::string(R"JS(
    const image = Kavri.createElement("UIImageView", rootViewTag);
    Kavri.addListener(image, "onImageLoad", ({ width }) => console.log(`loaded ${width}`));
    Kavri.addListener(image, "onImageError", () => console.log("error"));
    Kavri.setProperty(image, "uri", "data:,not-an-image");
    Kavri.setProperty(image, "uri", ")JS") + kPoster + R"JS(");
    setTimeout(() => Kavri.setProperty(image, "uri", null), 10);
  )JS");
  // Goes past the 10 ms timer that sets the address to null, which must send neither event.
  loop.advance(std::chrono::milliseconds(20));
  EXPECT_EQ(console, std::vector<std::string>{"loaded 8"});
}

TEST_F(ScriptElementsTest, TheScreenIsReadableAtAnyTimeAndListenersHearItChange) {
  // Set before the script starts, so that Kavri.screen() reads this size in the first line.
  UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 1280, 720));
  start(R"JS(
    const screen = Kavri.screen();
    console.log(`${screen.width}x${screen.height} at ${screen.scale}`);
    const listener = ({ width, height, scale }) => console.log(`now ${width}x${height} at ${scale}`);
    Kavri.addScreenListener(listener);
    Kavri.addScreenListener(() => {
      Kavri.removeScreenListener(listener);
    });
    setTimeout(() => console.log(JSON.stringify(Kavri.screen())), 100);
  )JS");
  // The printing listener was added first, so it hears this change before the other one removes
  // it.
  UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 1920, 1080));
  UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 1920, 1080));  // no change: no event
  loop.runUntilIdle();
  // No listener prints this change, yet the timer at 100 ms reads the new size from
  // Kavri.screen().
  UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 800, 600));
  loop.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(console, (std::vector<std::string>{"1280x720 at 1", "now 1920x1080 at 1",
                                               "{\"width\":800,\"height\":600,\"scale\":1}"}));
}

}  // namespace
