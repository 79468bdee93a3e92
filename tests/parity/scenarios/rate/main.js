// Rates: the item plays at 2x from the start, changes to 0.5x once a second has played, and
// plays to its end; every rate change is reported.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var slowed = false;
  Parity.video(rootViewTag, {
    log: ["onPlaybackRateChange"],
    on: {
      onVideoProgress: function (e, tag) {
        if (!slowed && e.currentTime >= 1) {
          slowed = true;
          Kavri.setProperty(tag, "rate", 0.5);
        }
      },
      onVideoEnd: function (e, tag) { Parity.done(tag); },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { rate: 2, progressUpdateInterval: 20, src: { uri: MEDIA.clip, isAsset: true } }
  });
});
