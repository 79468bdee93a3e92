// The track lists say what the script selected: the load report's "selected" flags are the
// script's selection (French audio, the English subtitles), not the media's defaults; once
// the item is loaded, a new selection (English audio) sends onAudioTracks again with its
// flags. Lists sent before the load report (as the tracks became known) are not logged: when
// each engine tells them is its own.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var loaded = false;
  var changed = false;
  var video = Parity.video(rootViewTag, {
    on: {
      onVideoLoad: function (e, tag) {
        loaded = true;
        changed = true;
        Kavri.setProperty(tag, "selectedAudioTrack", { type: "language", value: "en" });
      },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: { paused: true,
             selectedAudioTrack: { type: "language", value: "fr" },
             selectedTextTrack: { type: "index", value: 0 } }
  });
  Kavri.addListener(video, "onAudioTracks", function (e) {
    if (!loaded) return;
    var selected = e.audioTracks.filter(function (t) { return t.selected; })
                                .map(function (t) { return t.language; });
    Parity.log("onAudioTracks", { selected: selected });
    if (changed && selected.length === 1 && selected[0].indexOf("en") === 0) Parity.done(video);
  });
  Kavri.setProperty(video, "src", { uri: MEDIA.clipMkv, isAsset: true });
});
