// Every way a source fails, one after another on one element: random bytes, a file whose
// data stops half way (it plays, then fails to play to its end), a missing file, an HTTP
// 404 and a refused connection.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var sources = [
    { uri: MEDIA.corrupt, isAsset: true },
    { uri: MEDIA.truncated, isAsset: true },
    { uri: MEDIA.missing, isAsset: true },
    { uri: MEDIA.notFound, isNetwork: true },
    { uri: MEDIA.refused, isNetwork: true }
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
      onVideoError: function (e, tag) { play(tag); },
      onVideoEnd: function (e, tag) { play(tag); }
    },
    props: { progressUpdateInterval: 20 }
  });
  play(video);
});
