// Commands and properties before any source: the promise commands settle with the
// component's answers, bad values are errors naming the property, timers run in order.
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  const { VideoManager } = Kavri;
  const video = Kavri.createElement("RCTVideo", rootViewTag);
  console.log(`view ${video} under root ${rootViewTag}, props ${JSON.stringify(props)}`);
  try {
    Kavri.setProperty(video, "volume", "loud");
  } catch (e) {
    console.log(`${e.name}: ${e.message}`);
  }
  Kavri.setProperties(video, { volume: 0.5, paused: true, resizeMode: "contain" });
  VideoManager.setVolumeCmd(video, 0.25);
  (async () => {
    try {
      const position = await VideoManager.getCurrentPosition(video);
      console.log(`position ${JSON.stringify(position)}`);
    } catch ({ code, message }) {
      console.log(`position rejected: ${code} ${message}`);
    }
  })();
  VideoManager.save(video, {}).catch(({ code, message }) => {
    console.log(`save rejected: ${code} ${message}`);
  });
  setTimeout(() => {
    console.log("one second later");
    Kavri.removeElement(video);
  }, 1000);
  setTimeout(() => console.log("half a second"), 500);
});
