// A source played to its end through the src property: the load report, progress once a
// second, subtitles, an audio switch, a seek and the end; then a source that fails.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var VideoManager = Kavri.VideoManager;
  var video = Kavri.createElement("RCTVideo", rootViewTag);
  var lastSecond = -1;
  function on(event, listener) {
    Kavri.addListener(video, event, listener);
  }
  on("onVideoLoadStart", function (e) {
    console.log("load start " + JSON.stringify(e.src));
  });
  on("onVideoLoad", function (e) {
    console.log("loaded " + e.duration + " s " + e.naturalSize.width + "x" +
                e.naturalSize.height + " " + e.naturalSize.orientation);
    console.log("audio " + JSON.stringify(e.audioTracks));
    console.log("text " + JSON.stringify(e.textTracks));
    setTimeout(function () {
      Kavri.setProperty(video, "selectedAudioTrack", { type: "language", value: "fr" });
    }, 1500);
    setTimeout(function () {
      VideoManager.seekCmd(video, 4, 0);
    }, 2500);
  });
  on("onVideoProgress", function (e) {
    var second = Math.floor(e.currentTime);
    if (second === lastSecond) return;
    lastSecond = second;
    console.log("at " + e.currentTime.toFixed(2));
  });
  on("onTextTrackDataChanged", function (e) {
    console.log("subtitle " + JSON.stringify(e.subtitleTracks));
  });
  on("onAudioTracks", function (e) {
    console.log("audio now " + JSON.stringify(e.audioTracks));
  });
  on("onVideoSeek", function (e) {
    console.log("seeked " + e.currentTime.toFixed(2) + " asked " + e.seekTime);
  });
  on("onVideoEnd", function () {
    console.log("ended");
    Kavri.setProperty(video, "src", { uri: "https://media.example.com/missing.mp4", isNetwork: true });
  });
  on("onVideoError", function (e) {
    console.log("error " + JSON.stringify(e.error));
    Kavri.removeElement(video);
  });
  Kavri.setProperties(video, {
    selectedTextTrack: { type: "language", value: "en" },
    src: { uri: "https://media.example.com/clip.mp4", isNetwork: true }
  });
});
