// A live HLS playlist served on 127.0.0.1 that grows as it is read (two segments, then three,
// then the end tag): the load report of a stream without a known end, playback that follows
// the new segment, and the end at the end of the last segment once the end tag has come. The
// simulated playlist grows by the clock, the real one as mpv's reader reloads it (and mpv may
// reload it while the item loads): the window the load report measures may differ by the
// segment (1 s) that came meanwhile.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  Parity.video(rootViewTag, {
    tolerance: 1.1,
    on: {
      onVideoLoad: function (e, tag) { Kavri.setProperty(tag, "paused", false); },
      onVideoEnd: function (e, tag) {
        Parity.position(tag, "end").then(function () { Parity.done(tag); });
      },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { paused: true, progressUpdateInterval: 20, src: { uri: MEDIA.live, isNetwork: true } }
  });
});
