// A crop window inside the media (0.5 s to 2 s): progress counts from the crop start and the
// item ends at the crop end. Then a window that ends past the media (1 s to 8 s): the item
// ends where the media ends.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var windows = [{ start: 500, end: 2000 }, { start: 1000, end: 8000 }];
  var next = 0;
  function play(tag) {
    var crop = windows[next];
    next += 1;
    Kavri.setProperty(tag, "src",
                      { uri: MEDIA.clip, isAsset: true, cropStart: crop.start, cropEnd: crop.end });
  }
  var video = Parity.video(rootViewTag, {
    on: {
      onVideoEnd: function (e, tag) {
        Parity.position(tag, "at the end", 0.1).then(function () {
          if (next < windows.length) {
            play(tag);
          } else {
            Parity.done(tag);
          }
        });
      },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { progressUpdateInterval: 20 }
  });
  play(video);
});
