// A command's rejection that nothing handles ends the application with status 1; the
// report names the code, the command and the place in the script that sent it.
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  const video = Kavri.createElement("RCTVideo", rootViewTag);
  Kavri.VideoManager.getCurrentPosition(video);
  console.log("asked for the position before the element had a source");
});
