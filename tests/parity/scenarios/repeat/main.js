// repeat: the item plays to its end and starts again from the start, twice; then repeat is
// turned off and the third pass is the last.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var ends = 0;
  Parity.video(rootViewTag, {
    on: {
      onVideoEnd: function (e, tag) {
        ends += 1;
        if (ends === 2) Kavri.setProperty(tag, "repeat", false);
        if (ends === 3) Parity.done(tag);
      },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { repeat: true, progressUpdateInterval: 20, src: { uri: MEDIA.clip, isAsset: true } }
  });
});
