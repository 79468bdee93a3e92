// An HLS stream of two encodings joined by a discontinuity (the second's timestamps start
// again): the load report, the position running on across the join (a position going back
// would be logged as a fault), and the end of both.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  Parity.video(rootViewTag, {
    on: {
      onVideoEnd: function (e, tag) { Parity.done(tag); },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { progressUpdateInterval: 20, src: { uri: MEDIA.joined, isNetwork: true } }
  });
});
