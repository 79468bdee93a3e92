// What the network does, one source after another on one element: a redirect to another
// server, an HLS stream whose segments need the cookie its playlist set, and an HLS stream
// with a segment the server cannot give (the item plays the segments before it, then fails
// to play to its end).
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var sources = [
    { uri: MEDIA.movedHttp, isNetwork: true },
    { uri: MEDIA.hlsCookie, isNetwork: true },
    { uri: MEDIA.hlsBroken, isNetwork: true }
  ];
  var next = 0;
  function play(tag) {
    if (next === sources.length) {
      Parity.done(tag);
      return;
    }
    Kavri.setProperty(tag, "src", sources[next]);
    next += 1;
  }
  var video = Parity.video(rootViewTag, {
    on: {
      // Where the item stands when it fails: what arrived has played.
      onVideoError: function (e, tag) {
        Parity.position(tag, "failed", 0.5).then(function () { play(tag); });
      },
      onVideoEnd: function (e, tag) { play(tag); }
    }
  });
  play(video);
});
