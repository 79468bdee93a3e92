// Rates: the item plays at 2x to its end, then again at 0.5x; every rate change is
// reported.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var rates = [2, 0.5];
  var next = 0;
  function play() {
    if (next === rates.length) return;
    var rate = rates[next];
    next += 1;
    function finish(e, tag) {
      Parity.done(tag);
      play();
    }
    Parity.video(rootViewTag, {
      log: ["onPlaybackRateChange"],
      on: { onVideoEnd: finish, onVideoError: finish },
      props: { rate: rate, progressUpdateInterval: 20, src: { uri: MEDIA.clip, isAsset: true } }
    });
  }
  play();
});
