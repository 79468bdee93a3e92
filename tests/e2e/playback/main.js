// A source played to its end through the src property: the load report, progress once a
// second, subtitles, an audio switch, a seek and the end; then a source that fails.
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  const { VideoManager } = Kavri;
  const video = Kavri.createElement("RCTVideo", rootViewTag);
  let lastSecond = -1;
  const on = (event, listener) => Kavri.addListener(video, event, listener);

  on("onVideoLoadStart", ({ src }) => console.log(`load start ${JSON.stringify(src)}`));
  on("onVideoLoad", ({ duration, naturalSize: { width, height, orientation }, audioTracks,
                       textTracks }) => {
    console.log(`loaded ${duration} s ${width}x${height} ${orientation}`);
    console.log(`audio ${JSON.stringify(audioTracks)}`);
    console.log(`text ${JSON.stringify(textTracks)}`);
    setTimeout(() => {
      Kavri.setProperty(video, "selectedAudioTrack", { type: "language", value: "fr" });
    }, 1500);
    setTimeout(() => VideoManager.seekCmd(video, 4, 0), 2500);
  });
  on("onVideoProgress", ({ currentTime }) => {
    const second = Math.floor(currentTime);
    if (second === lastSecond) return;
    lastSecond = second;
    console.log(`at ${currentTime.toFixed(2)}`);
  });
  on("onTextTrackDataChanged", ({ subtitleTracks }) =>
    console.log(`subtitle ${JSON.stringify(subtitleTracks)}`));
  on("onAudioTracks", ({ audioTracks }) => console.log(`audio now ${JSON.stringify(audioTracks)}`));
  on("onVideoSeek", ({ currentTime, seekTime }) =>
    console.log(`seeked ${currentTime.toFixed(2)} asked ${seekTime}`));
  on("onVideoEnd", () => {
    console.log("ended");
    Kavri.setProperty(video, "src", { uri: "https://media.example.com/missing.mp4", isNetwork: true });
  });
  on("onVideoError", ({ error }) => {
    console.log(`error ${JSON.stringify(error)}`);
    Kavri.removeElement(video);
  });
  Kavri.setProperties(video, {
    selectedTextTrack: { type: "language", value: "en" },
    src: { uri: "https://media.example.com/clip.mp4", isNetwork: true },
  });
});
