// A local MP4 with two sideloaded WebVTT files: the load report lists them, the French one is
// selected by language and its cue shows; then the English one by title, played again.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var plays = 0;
  Parity.video(rootViewTag, {
    log: ["onTextTracks", "onTextTrackDataChanged"],
    on: {
      onVideoSeek: function (e, tag) { Kavri.setProperty(tag, "paused", false); },
      // Paused until loaded, so the selection is in place before the first cue.
      onVideoLoad: function (e, tag) { Kavri.setProperty(tag, "paused", false); },
      onVideoEnd: function (e, tag) {
        plays += 1;
        if (plays === 2) {
          Parity.done(tag);
          return;
        }
        Kavri.setProperties(tag, { paused: true,
                                   selectedTextTrack: { type: "title", value: "Side EN" } });
        Kavri.VideoManager.seekCmd(tag, 0, 0);
      },
      onVideoError: function (e, tag) { Parity.done(tag); }
    },
    props: {
      paused: true,
      selectedTextTrack: { type: "language", value: "fr" },
      textTracks: [
        { title: "Side EN", language: "en", type: "text/vtt", uri: MEDIA.sideEn },
        { title: "Side FR", language: "fr", type: "text/vtt", uri: MEDIA.sideFr }
      ],
      src: { uri: MEDIA.clip, isAsset: true }
    }
  });
});
