// A file whose every answer the server cuts at half its bytes: the item loads, plays what
// arrived, and fails to play to its end where that ends (no end, the position there).
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  Parity.video(rootViewTag, {
    tolerance: 0.5,
    on: {
      onVideoEnd: function (e, tag) { Parity.done(tag); },
      onVideoError: function (e, tag) {
        Parity.position(tag, "failed", 0.5).then(function () { Parity.done(tag); });
      }
    },
    props: { progressUpdateInterval: 20, src: { uri: MEDIA.cutHttp, isNetwork: true } }
  });
});
