// Text selection by language, by title, by index, "disabled" and "system": one element per
// criteria, whose load report says which track is selected and whose cues show while it
// plays to its end.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var steps = [
    { type: "language", value: "en" },
    { type: "title", value: "English CC" },
    { type: "index", value: 0 },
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
      log: ["onTextTrackDataChanged"],
      on: {
        // Paused until loaded, so the selection is in place before the first cue.
        onVideoLoad: function (e, tag) { Kavri.setProperty(tag, "paused", false); },
        onVideoEnd: finish,
        onVideoError: finish
      },
      props: { paused: true, selectedTextTrack: criteria,
               src: { uri: MEDIA.clipMkv, isAsset: true } }
    });
  }
  step();
});
