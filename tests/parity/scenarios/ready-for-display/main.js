// In controls mode, onReadyForDisplay comes once per source, when its first picture can be
// shown: a second source, set once the first picture was shown, takes that picture away,
// which is not reported. The reports are counted, not logged one by one: when the picture
// of each source is ready beside its load report is each engine's own. The count is logged
// once the second source has loaded and its picture has been reported, or five seconds
// after its load report at the latest.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var readiness = 0;
  var loads = 0;
  var finished = false;
  function next(tag) {
    if (loads === 1 && readiness === 1) {
      Kavri.setProperty(tag, "src", { uri: MEDIA.clip, isAsset: true });
    } else if (loads === 2 && readiness >= 2) {
      finish(tag);
    }
  }
  function finish(tag) {
    if (finished) return;
    finished = true;
    Parity.log("readiness", { reports: readiness });
    Parity.done(tag);
  }
  var video = Parity.video(rootViewTag, {
    on: {
      onVideoLoad: function (e, tag) {
        loads += 1;
        if (loads === 2) setTimeout(function () { finish(tag); }, 5000);
        next(tag);
      },
      onVideoError: function (e, tag) { finish(tag); }
    },
    props: { controls: true, paused: true }
  });
  Kavri.addListener(video, "onReadyForDisplay", function () {
    readiness += 1;
    next(video);
  });
  Kavri.setProperty(video, "src", { uri: MEDIA.clip, isAsset: true });
});
