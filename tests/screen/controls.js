// One element in controls mode filling the screen, with a title of the script's own; what the
// person does with the controls reaches the script through its events, logged here. The
// source comes from the test (@SOURCE@); menu is handled by the controls, so the script ends
// the application on its own word ("quit" after the key listener hears play/pause thrice).
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  const video = Kavri.createElement("RCTVideo", rootViewTag);
  let last = -1;
  Kavri.addListener(video, "onVideoLoad", () => console.log("loaded"));
  Kavri.addListener(video, "onPlaybackRateChange", ({ playbackRate }) =>
    console.log(`rate ${playbackRate}`));
  Kavri.addListener(video, "onVideoPlaybackStateChanged", ({ isPlaying }) =>
    console.log(`playing ${isPlaying}`));
  Kavri.addListener(video, "onVideoProgress", ({ currentTime }) => {
    if (last >= 0 && currentTime - last > 5) console.log(`skipped forward to ${Math.floor(currentTime)}`);
    if (last >= 0 && last - currentTime > 5) console.log(`skipped back to ${Math.floor(currentTime)}`);
    last = currentTime;
  });
  const chosen = (tracks) => tracks.filter((t) => t.selected).map((t) => t.title).join(",") || "none";
  Kavri.addListener(video, "onAudioTracks", ({ audioTracks }) =>
    console.log(`audio ${chosen(audioTracks)}`));
  Kavri.addListener(video, "onTextTracks", ({ textTracks }) =>
    console.log(`text ${chosen(textTracks)}`));
  Kavri.addListener(video, "onVolumeChange", ({ volume }) => console.log(`volume ${volume}`));
  let pauses = 0;
  Kavri.addKeyListener((button) => {
    console.log(`key ${button}`);
    if (button === "playPause" && ++pauses === 3) Kavri.exit(0);
  });
  Kavri.setProperties(video, {
    src: { uri: "@SOURCE@", isNetwork: true, metadata: { title: "Northern Lights Tonight" } },
    controls: true,
    repeat: true,
  });
});
