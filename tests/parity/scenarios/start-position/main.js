// A start position of 1.2 s: the item starts there (the load report and the first seek say
// so), then plays to the end.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  Parity.video(rootViewTag, {
    on: {
      onVideoEnd: function (e, tag) { Parity.done(tag); },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { src: { uri: MEDIA.clip, isAsset: true, startPosition: 1200 } }
  });
});
