// Seeks while playing: exact to 1.5 s as playback starts, then with a second of tolerance
// back to the keyframe at 1 s once the first lands; then playback goes on to the end.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var seeks = 0;
  Parity.video(rootViewTag, {
    on: {
      onVideoLoad: function (e, tag) { Kavri.VideoManager.seekCmd(tag, 1.5, 0); },
      onVideoSeek: function (e, tag) {
        seeks += 1;
        if (seeks === 1) Kavri.VideoManager.seekCmd(tag, 1.4, 1000);
      },
      onVideoEnd: function (e, tag) { Parity.done(tag); },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { progressUpdateInterval: 20, src: { uri: MEDIA.clip, isAsset: true } }
  });
});
