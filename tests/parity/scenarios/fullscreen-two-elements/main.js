// Two elements: while the first is fullscreen, the second's request is refused before any
// event (no WillPresent without its DidPresent) and its fullscreen false changes nothing;
// once the first has left, the second's request presents it.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var FULLSCREEN = ["onVideoFullscreenPlayerWillPresent", "onVideoFullscreenPlayerDidPresent",
                    "onVideoFullscreenPlayerWillDismiss", "onVideoFullscreenPlayerDidDismiss"];
  var loaded = 0;
  var first = null;
  var second = null;
  function step(name, tag) {
    if (tag === first && name === "onVideoFullscreenPlayerDidPresent") {
      Kavri.setProperty(second, "fullscreen", true);
      Kavri.setProperty(second, "fullscreen", false);
      // Commands reach the elements in order: the first leaves after the second asked.
      Kavri.VideoManager.setFullScreenCmd(first, false);
    } else if (tag === first && name === "onVideoFullscreenPlayerDidDismiss") {
      Kavri.setProperty(second, "fullscreen", true);
    } else if (tag === second && name === "onVideoFullscreenPlayerDidPresent") {
      Parity.done(first);
      Parity.done(second);
    }
  }
  function element(label) {
    var on = {
      onVideoLoad: function () {
        loaded += 1;
        if (loaded === 2) Kavri.setProperty(first, "fullscreen", true);
      }
    };
    FULLSCREEN.forEach(function (name) {
      on[name] = function (e, tag) {
        Parity.log("by", { element: label });
        step(name, tag);
      };
    });
    var tag = Parity.video(rootViewTag, {
      log: FULLSCREEN,
      on: on,
      props: { paused: true, src: { uri: MEDIA.clip, isAsset: true } }
    });
    return tag;
  }
  first = element("first");
  second = element("second");
});
