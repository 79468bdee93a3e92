// One element with the controls, filling the screen: the remote's buttons reach the controls
// (play/pause, skips) and every press reaches the key listener. Menu ends the application.
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  const video = Kavri.createElement("RCTVideo", rootViewTag);
  let last = 0;
  Kavri.addListener(video, "onVideoLoad", () => console.log("loaded"));
  Kavri.addListener(video, "onPlaybackRateChange", ({ playbackRate }) =>
    console.log(`rate ${playbackRate}`));
  Kavri.addListener(video, "onVideoProgress", ({ currentTime }) => {
    if (currentTime - last > 5) console.log("skipped forward");
    if (last - currentTime > 5) console.log("skipped back");
    last = currentTime;
  });
  Kavri.addKeyListener((button) => {
    console.log(`key ${button}`);
    if (button === "menu") Kavri.exit(0);
  });
  Kavri.setProperties(video, { src: { uri: "@SAMPLE@" }, controls: true, repeat: true });
});
