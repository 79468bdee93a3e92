// The load report of a local file, then playback to the end with progress every 50 ms.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  Parity.video(rootViewTag, {
    on: {
      onVideoEnd: function (e, tag) { Parity.done(tag); },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { progressUpdateInterval: 50, src: { uri: MEDIA.clip, isAsset: true } }
  });
});
