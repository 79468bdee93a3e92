// A seek of a paused item, then playback to the end; a seek after the end brings back every
// report: its onVideoSeek, progress, and the end again. (Whether a seek is overtaken by the
// next one on the real engine depends on whether mpv has landed it before the next command
// arrives, so overtaking is not played here: an overtaken seek completes with false on both
// engines, and the element reports only the seek that lands.)
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var ends = 0;
  Parity.video(rootViewTag, {
    on: {
      onVideoLoad: function (e, tag) {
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
