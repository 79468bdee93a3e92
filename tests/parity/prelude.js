// The prelude of every parity scenario: the harness puts it after `var MEDIA = {...};` (the
// URLs of the test media) and before the scenario's main.js.
//
// Parity.log(event, body, tolerance) prints one line of the event log the harness compares
// ("@parity " and JSON); tolerance is in seconds, for the body's times (default 0.3: a
// progress period of 250 ms and a frame).
//
// Parity.video(rootViewTag, options) makes an element and logs its events:
//   options.log    event names to log besides onVideoLoadStart, onVideoLoad, onVideoError,
//                  onVideoSeek and onVideoEnd
//   options.on     {eventName: function (payload, tag)} called after the event is logged
//   options.props  properties set once the listeners are in place
//   options.tolerance  for the events' times, instead of the default
// Progress ticks come with the clock, and the real engine in untimed mode plays faster than
// the clock, so ticks are not logged one by one. Each tick is checked instead (never past
// the duration, never back in time but after a seek or an end), a broken rule is logged as
// "progressFault", and onVideoEnd is logged with the last progress it followed.
var Parity = (function () {
  var DEFAULT_TOLERANCE = 0.3;
  var BASE_EVENTS = ["onVideoLoadStart", "onVideoLoad", "onVideoError", "onVideoSeek",
                     "onVideoEnd"];

  function log(event, body, tolerance) {
    console.log("@parity " + JSON.stringify({
      event: event,
      tolerance: tolerance === undefined ? DEFAULT_TOLERANCE : tolerance,
      body: body === undefined ? {} : body
    }));
  }

  function without(payload, key) {
    var copy = {};
    for (var name in payload) {
      if (name !== key) copy[name] = payload[name];
    }
    return copy;
  }

  function video(rootViewTag, options) {
    options = options || {};
    var tag = Kavri.createElement("RCTVideo", rootViewTag);
    var on = options.on || {};
    var events = BASE_EVENTS.concat(options.log || []);
    var lastProgress = null;
    var duration = null;

    function listen(name) {
      Kavri.addListener(tag, name, function (payload) {
        if (name === "onVideoLoad") duration = payload.duration;
        if (name === "onVideoLoad" || name === "onVideoSeek" || name === "onVideoLoadStart") {
          lastProgress = null;
        }
        if (name === "onVideoEnd") {
          log(name, { lastProgress: lastProgress && without(lastProgress, "target") },
              options.tolerance);
          lastProgress = null;
        } else {
          log(name, without(payload, "target"), options.tolerance);
        }
        if (on[name]) on[name](payload, tag);
      });
    }
    for (var i = 0; i < events.length; i++) listen(events[i]);
    Kavri.addListener(tag, "onVideoProgress", function (payload) {
      var t = payload.currentTime;
      // A live stream's end is as far as it has grown: its seekable range.
      var end = duration === null ? null : Math.max(duration, payload.seekableDuration || 0);
      if (end !== null && t > end + 0.001) {
        log("progressFault", { pastTheEnd: t, duration: duration });
      }
      if (lastProgress && t < lastProgress.currentTime - 0.001) {
        log("progressFault", { backInTime: t, after: lastProgress.currentTime });
      }
      lastProgress = payload;
      if (on.onVideoProgress) on.onVideoProgress(payload, tag);
    });
    if (options.props) Kavri.setProperties(tag, options.props);
    return tag;
  }

  // Logs the element's position as getCurrentPosition answers it.
  function position(tag, label, tolerance) {
    return Kavri.VideoManager.getCurrentPosition(tag).then(function (position) {
      log("position", { label: label, position: position }, tolerance);
    });
  }

  // The element leaves the screen; the run ends once nothing is left to wait for.
  function done(tag) {
    log("done");
    Kavri.removeElement(tag);
  }

  return { log: log, video: video, position: position, done: done };
})();

