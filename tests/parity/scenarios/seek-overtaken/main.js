// Two seeks sent one after the other: the first is overtaken by the second and reports
// nothing; only the second, which lands, sends onVideoSeek. Then playback goes on to the end,
// and a seek after the end brings back every report: its onVideoSeek, progress, and the end
// again.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var ends = 0;
  Parity.video(rootViewTag, {
    on: {
      onVideoLoad: function (e, tag) {
        Kavri.VideoManager.seekCmd(tag, 1.0, 0);
        Kavri.VideoManager.seekCmd(tag, 2.0, 0);
      },
      onVideoSeek: function (e, tag) { Kavri.setProperty(tag, "paused", false); },
      onVideoEnd: function (e, tag) {
        ends += 1;
        if (ends === 1) {
          // Paused, so that the seek's report is where it landed (the real engine in untimed
          // mode would otherwise have played on by the time it reports).
          Kavri.setProperty(tag, "paused", true);
          Kavri.VideoManager.seekCmd(tag, 2.5, 0);
        } else {
          Parity.done(tag);
        }
      },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { paused: true, progressUpdateInterval: 20, src: { uri: MEDIA.clip, isAsset: true } }
  });
});
