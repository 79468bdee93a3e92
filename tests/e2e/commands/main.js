// Commands and properties before any source: the promise commands settle with the
// component's answers, bad values are errors naming the property, timers run in order.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var VideoManager = Kavri.VideoManager;
  var video = Kavri.createElement("RCTVideo", rootViewTag);
  console.log("view " + video + " under root " + rootViewTag + ", props " + JSON.stringify(props));
  try {
    Kavri.setProperty(video, "volume", "loud");
  } catch (e) {
    console.log(e.name + ": " + e.message);
  }
  Kavri.setProperties(video, { volume: 0.5, paused: true, resizeMode: "contain" });
  VideoManager.setVolumeCmd(video, 0.25);
  VideoManager.getCurrentPosition(video).then(function (position) {
    console.log("position " + JSON.stringify(position));
  }, function (error) {
    console.log("position rejected: " + error.code + " " + error.message);
  });
  VideoManager.save(video, {}).catch(function (error) {
    console.log("save rejected: " + error.code + " " + error.message);
  });
  setTimeout(function () {
    console.log("one second later");
    Kavri.removeElement(video);
  }, 1000);
  setTimeout(function () {
    console.log("half a second");
  }, 500);
});
