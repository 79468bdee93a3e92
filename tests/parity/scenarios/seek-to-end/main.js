// Seeks to the end while playing: to the load report's duration, then far past the end
// (clamped to it), then past the end of a crop window (0.5 s to 2 s) while the media goes on
// to 3 s, once the seek to the crop's start has landed. Each lands at its end and the item
// ends there.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var runs = [
    { src: { uri: MEDIA.clip, isAsset: true }, seekTo: function (duration) { return duration; } },
    { src: { uri: MEDIA.clip, isAsset: true }, seekTo: function () { return 100; } },
    { src: { uri: MEDIA.clip, isAsset: true, cropStart: 500, cropEnd: 2000 },
      afterCropStart: true, seekTo: function () { return 2.5; } }
  ];
  var next = 0;
  var run = null;
  var sought = false;
  function play(tag) {
    run = runs[next];
    next += 1;
    sought = false;
    Kavri.setProperty(tag, "src", run.src);
  }
  function seekToTheEnd(tag, duration) {
    sought = true;
    Kavri.VideoManager.seekCmd(tag, run.seekTo(duration), 0);
  }
  var video = Parity.video(rootViewTag, {
    on: {
      onVideoLoad: function (e, tag) {
        if (!run.afterCropStart) seekToTheEnd(tag, e.duration);
      },
      onVideoSeek: function (e, tag) {
        if (run.afterCropStart && !sought) seekToTheEnd(tag, 0);
      },
      onVideoEnd: function (e, tag) {
        Parity.position(tag, "at the end", 0.1).then(function () {
          if (next < runs.length) {
            play(tag);
          } else {
            Parity.done(tag);
          }
        });
      },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { progressUpdateInterval: 20, paused: false }
  });
  play(video);
});
