// A source replaced while it plays, by one that fails: the pause with which the new item is
// installed is reported (rate 0, not playing) before its error, so the script's last word is
// the truth; the failed item answers getCurrentPosition with its time. Then a third source
// without a start of its own starts at 0: the failed one's start position and crop start
// are not handed on (no seek, "currentTime" 0).
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var phase = "first";
  Parity.video(rootViewTag, {
    log: ["onPlaybackRateChange", "onVideoPlaybackStateChanged"],
    on: {
      onVideoPlaybackStateChanged: function (e, tag) {
        if (!e.isPlaying) return;
        if (phase === "first") {
          phase = "failing";
          Kavri.setProperty(tag, "src", { uri: MEDIA.missing, isAsset: true,
                                          startPosition: 2000, cropStart: 1000 });
        } else if (phase === "third") {
          Parity.done(tag);
        }
      },
      onVideoError: function (e, tag) {
        Parity.position(tag, "the failed item").then(function () {
          phase = "third";
          Kavri.setProperty(tag, "src", { uri: MEDIA.clip, isAsset: true });
        });
      }
    },
    props: { src: { uri: MEDIA.clip, isAsset: true } }
  });
});
