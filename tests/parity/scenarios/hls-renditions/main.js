// An HLS master playlist with English and French audio renditions, an English subtitle
// rendition and two variants, served on 127.0.0.1. One element per step, each played to its
// end: the load report lists the renditions by their names and says which variant plays (its
// size); the subtitle cues reach onTextTrackDataChanged as they come due.
//   1. French audio and the subtitles chosen with the source, no bit rate limit;
//   2. a limit under the high variant's rate, English audio, no subtitles; French and the
//      subtitles chosen once loaded, from a paused position of 1.5 s.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var steps = [
    function () {
      Parity.log("step", { name: "chosen with the source" });
      Parity.video(rootViewTag, {
        log: ["onTextTrackDataChanged"],
        on: {
          onVideoLoad: function (e, tag) { Kavri.setProperty(tag, "paused", false); },
          onVideoEnd: next,
          onVideoError: next
        },
        props: { paused: true, selectedAudioTrack: { type: "title", value: "French" },
                 selectedTextTrack: { type: "language", value: "en" },
                 src: { uri: MEDIA.renditions, isNetwork: true } }
      });
    },
    function () {
      Parity.log("step", { name: "chosen once loaded" });
      Parity.video(rootViewTag, {
        log: ["onTextTrackDataChanged"],
        on: {
          onVideoLoad: function (e, tag) { Kavri.VideoManager.seekCmd(tag, 1.5, 0); },
          onVideoSeek: function (e, tag) {
            Kavri.setProperties(tag, {
              selectedAudioTrack: { type: "language", value: "fr" },
              selectedTextTrack: { type: "title", value: "English subtitles" },
              paused: false
            });
          },
          onVideoEnd: next,
          onVideoError: next
        },
        props: { paused: true, maxBitRate: 300000,
                 src: { uri: MEDIA.renditions, isNetwork: true } }
      });
    }
  ];
  var at = 0;
  function next(e, tag) {
    if (tag !== undefined) Parity.done(tag);
    if (at < steps.length) steps[at++]();
  }
  next();
});
