// Audio selection by language, by title, by index, "disabled" and "system": one element per
// criteria, whose load report says which track is selected.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var steps = [
    { type: "language", value: "fr" },
    { type: "title", value: "English" },
    { type: "index", value: 1 },
    { type: "disabled" },
    { type: "system" }
  ];
  var next = 0;
  function step() {
    if (next === steps.length) return;
    Parity.log("select", steps[next]);
    var criteria = steps[next];
    next += 1;
    function finish(e, tag) {
      Parity.done(tag);
      step();
    }
    Parity.video(rootViewTag, {
      on: { onVideoLoad: finish, onVideoError: finish },
      props: { paused: true, selectedAudioTrack: criteria,
               src: { uri: MEDIA.clipMkv, isAsset: true } }
    });
  }
  step();
});
