// getCurrentPosition before the element has a source and right after it was set rejects
// (PLAYER_NOT_AVAILABLE) on both engines, however soon the load completes; once the item
// has loaded it answers the position.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  function ask(tag, label) {
    Kavri.VideoManager.getCurrentPosition(tag).then(
      function (position) { Parity.log("position", { label: label, position: position }); },
      function (error) { Parity.log("rejected", { label: label, code: error.code }); });
  }
  var video = Parity.video(rootViewTag, {
    on: {
      onVideoLoad: function (e, tag) {
        Parity.position(tag, "loaded").then(function () { Parity.done(tag); });
      }
    },
    props: { paused: true }
  });
  ask(video, "before src");
  Kavri.setProperty(video, "src", { uri: MEDIA.clip, isAsset: true });
  ask(video, "right after src");
});
