// An HLS rendition served on 127.0.0.1: the load report, a seek with a second of tolerance
// to the segment at 2 s, and playback to the end.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  Parity.video(rootViewTag, {
    on: {
      onVideoLoad: function (e, tag) { Kavri.VideoManager.seekCmd(tag, 2.2, 1000); },
      onVideoEnd: function (e, tag) { Parity.done(tag); },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { progressUpdateInterval: 20, src: { uri: MEDIA.hls, isNetwork: true } }
  });
});
