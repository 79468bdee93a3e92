// Two elements: the first stops in the background, the second plays on (playInBackground).
// Each logs its rate; the application runs until it is closed or told to end.
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  [false, true].forEach((playInBackground, index) => {
    const video = Kavri.createElement("RCTVideo", rootViewTag);
    Kavri.setFrame(video, { x: index * 640, y: 0, width: 640, height: 360 });
    Kavri.addListener(video, "onPlaybackRateChange", ({ playbackRate }) =>
      console.log(`element ${index} rate ${playbackRate}`));
    Kavri.setProperties(video, { src: { uri: "@SAMPLE@" }, repeat: true, playInBackground });
  });
});
