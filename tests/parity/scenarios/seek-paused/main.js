// Seeks while paused: an exact one (it lands on the frame asked for, within a frame), then
// one with a second of tolerance (it lands on the keyframe at 2 s), then the position.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var seeks = 0;
  Parity.video(rootViewTag, {
    on: {
      onVideoLoad: function (e, tag) { Kavri.VideoManager.seekCmd(tag, 1.3, 0); },
      onVideoSeek: function (e, tag) {
        seeks += 1;
        if (seeks === 1) {
          Parity.position(tag, "after the exact seek", 0.05);
          Kavri.VideoManager.seekCmd(tag, 2.3, 1000);
        } else {
          Parity.position(tag, "after the tolerant seek", 1).then(function () {
            Parity.done(tag);
          });
        }
      },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { paused: true, src: { uri: MEDIA.clip, isAsset: true } }
  });
});
