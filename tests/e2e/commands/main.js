// Commands and properties before any source: the promise commands settle with the
// component's answers, bad values are errors naming the property, timers run in order.
"use strict";
AppRegistry.registerComponent("KavriApp", function () {
  return function (props, rootTag) {
    var VideoManager = NativeModules.VideoManager;
    var video = UIManager.createView("RCTVideo", rootTag);
    console.log("view " + video + " under root " + rootTag + ", props " + JSON.stringify(props));
    try {
      UIManager.setProperty(video, "volume", "loud");
    } catch (e) {
      console.log(e.name + ": " + e.message);
    }
    UIManager.setProperties(video, { volume: 0.5, paused: true, resizeMode: "contain" });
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
      UIManager.removeView(video);
    }, 1000);
    setTimeout(function () {
      console.log("half a second");
    }, 500);
  };
});
