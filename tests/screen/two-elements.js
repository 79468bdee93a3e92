// Two elements side by side on the 1280x720 screen, playing the sample. With EXIT set, the
// application ends once both have played half a second; otherwise it plays until closed.
const EXIT = "@EXIT@" === "yes";
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  const frames = [
    { x: 40, y: 40, width: 560, height: 315 },
    { x: 680, y: 365, width: 560, height: 315 },
  ];
  const played = new Set();
  frames.forEach((frame, index) => {
    const video = Kavri.createElement("RCTVideo", rootViewTag);
    Kavri.setFrame(video, frame);
    Kavri.addListener(video, "onReadyForDisplay", () => console.log(`element ${index} shows its picture`));
    Kavri.addListener(video, "onVideoError", ({ error }) => {
      console.log(`element ${index} failed: ${JSON.stringify(error)}`);
      Kavri.exit(3);
    });
    Kavri.addListener(video, "onVideoProgress", ({ currentTime }) => {
      if (currentTime < 0.5 || played.has(index)) return;
      played.add(index);
      console.log(`element ${index} played`);
      if (EXIT && played.size === frames.length) Kavri.exit(0);
    });
    Kavri.setProperties(video, { src: { uri: "@SAMPLE@" }, resizeMode: "stretch", repeat: true });
  });
});
