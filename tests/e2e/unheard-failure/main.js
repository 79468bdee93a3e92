// A source that fails on an element nobody listens to: the component's log prints the
// failure with the element's tag, and the application ends by itself (status 0) once
// nothing can call the script any more, while a playing element kept it running until
// its end.
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  const failing = Kavri.createElement("RCTVideo", rootViewTag);
  Kavri.setProperty(failing, "src", { uri: "https://example.com/missing.mp4" });
  const playing = Kavri.createElement("RCTVideo", rootViewTag);
  Kavri.addListener(playing, "onVideoLoad", ({ duration }) => console.log(`loaded ${duration} s`));
  Kavri.addListener(playing, "onVideoEnd", () => console.log("ended"));
  Kavri.setProperty(playing, "src", { uri: "file:///movies/a.mp4" });
});
