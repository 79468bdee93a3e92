// One element with the controls, filling the screen: the remote's buttons reach the controls
// (play/pause, skips) and every press reaches the key listener, a held key with its repeats
// and every key with its release. Menu ends the application.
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
  Kavri.addKeyListener((button, { repeat, repeatCount }) => {
    if (repeat && repeatCount === 2) console.log(`held ${button}`);
  });
  Kavri.addKeyUpListener((button, { repeatCount }) =>
    console.log(`let go ${button} after ${repeatCount > 0 ? "repeats" : "a tap"}`));
  Kavri.setProperties(video, { src: { uri: "@SAMPLE@" }, controls: true, repeat: true });
});
