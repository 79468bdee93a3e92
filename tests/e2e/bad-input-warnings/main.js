// Input the element cannot use changes nothing, and the component's log warns, naming the
// element's tag, the property and the key (or the command and the tag).
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  const { VideoManager } = Kavri;
  const video = Kavri.createElement("RCTVideo", rootViewTag);
  Kavri.addListener(video, "onVideoLoad", ({ duration }) => {
    console.log(`loaded ${duration} s`);
    VideoManager.seekCmd(99, 5, 0);
    VideoManager.setPlayerPauseStateCmd(video + 1000, true);
    VideoManager.getCurrentPosition(99).catch(({ code }) => {
      console.log(`position of view 99: ${code}`);
      Kavri.removeElement(video);
    });
  });
  Kavri.setProperty(video, "textTracks", [
    { title: "English", language: "en", type: "text/vtt", uri: "https://example.com/en.vtt" },
    { title: "French", language: 33, type: "text/vtt", uri: "https://example.com/fr.vtt" },
  ]);
  Kavri.setProperty(video, "src", { url: "https://example.com/a.mp4" });  // misspelled: no uri
  Kavri.setProperty(video, "src", { uri: "https://example.com/a.mp4", startPosition: "10" });
});
