// One element in a small frame. Once it plays, the script presents it fullscreen; the menu
// button dismisses it; the events of both are logged, and so are the presses.
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  const video = Kavri.createElement("RCTVideo", rootViewTag);
  Kavri.setFrame(video, { x: 100, y: 100, width: 320, height: 180 });
  for (const event of ["onVideoFullscreenPlayerWillPresent", "onVideoFullscreenPlayerDidPresent",
                       "onVideoFullscreenPlayerWillDismiss", "onVideoFullscreenPlayerDidDismiss"]) {
    Kavri.addListener(video, event, () => console.log(event));
  }
  let asked = false;
  Kavri.addListener(video, "onVideoProgress", ({ currentTime }) => {
    if (asked || currentTime < 0.5) return;
    asked = true;
    console.log("presenting");
    Kavri.VideoManager.setFullScreenCmd(video, true);
  });
  Kavri.addKeyListener((button) => console.log(`key ${button}`));
  Kavri.setProperties(video, { src: { uri: "@SAMPLE@" }, repeat: true });
});
