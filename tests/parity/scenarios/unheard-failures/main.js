// Sources that fail on elements no onVideoError listener hears (a missing file, a misspelled
// src key, a refused connection): the component's log prints each failure with the
// element's tag, and the application ends by itself, with status 0, on both engines, once
// nothing can call the script any more.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var missing = Kavri.createElement("RCTVideo", rootViewTag);
  Kavri.setProperty(missing, "src", { uri: MEDIA.missing, isAsset: true });
  var misspelled = Kavri.createElement("RCTVideo", rootViewTag);
  Kavri.setProperty(misspelled, "src", { url: MEDIA.clip, isAsset: true });
  var refused = Kavri.createElement("RCTVideo", rootViewTag);
  Kavri.setProperty(refused, "src", { uri: MEDIA.refused, isNetwork: true });
  Parity.log("started", { elements: [missing, misspelled, refused] });
});
