// save: a loaded item is written to the application's caches as an MP4; the promise answers
// its URL (compared by its folder and extension, the name is fresh every time).
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  Parity.video(rootViewTag, {
    on: {
      onVideoLoad: function (e, tag) {
        Kavri.VideoManager.save(tag, {}).then(function (answer) {
          var uri = answer.uri;
          Parity.log("saved", {
            inCaches: uri.indexOf("/Library/Caches/") >= 0 || uri.indexOf("/Caches/") >= 0,
            extension: uri.substring(uri.lastIndexOf("."))
          });
          Parity.done(tag);
        }, function (error) {
          Parity.log("save failed", { code: error.code, message: error.message });
          Parity.done(tag);
        });
      },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { paused: true, src: { uri: MEDIA.clip, isAsset: true } }
  });
});
