// getCurrentPosition before the element has a source rejects (PLAYER_NOT_AVAILABLE) at once;
// asked right after src was set, before the item is installed, the question waits for the
// item and answers its time (0: it is loading), on both engines, however soon each one
// installs it; once the item has loaded it answers the position. The answers are logged once
// both have come and the item has loaded, in the order they were asked: when an answer
// arrives beside onVideoLoadStart depends on how soon each engine starts the load, not on
// the rule.
"use strict";
Kavri.registerApp("KavriApp", function (props, rootViewTag) {
  var answers = {};
  var loadedTag = null;
  var LABELS = ["before src", "right after src"];
  function logWhenAllHaveCome() {
    if (loadedTag === null || Object.keys(answers).length < LABELS.length) return;
    LABELS.forEach(function (label) { Parity.log(answers[label].event, answers[label].body); });
    Parity.position(loadedTag, "loaded").then(function () { Parity.done(loadedTag); });
  }
  function ask(tag, label) {
    Kavri.VideoManager.getCurrentPosition(tag).then(
      function (position) {
        answers[label] = { event: "position", body: { label: label, position: position } };
        logWhenAllHaveCome();
      },
      function (error) {
        answers[label] = { event: "rejected", body: { label: label, code: error.code } };
        logWhenAllHaveCome();
      });
  }
  var video = Parity.video(rootViewTag, {
    on: {
      onVideoLoad: function (e, tag) {
        loadedTag = tag;
        logWhenAllHaveCome();
      }
    },
    props: { paused: true }
  });
  ask(video, "before src");
  Kavri.setProperty(video, "src", { uri: MEDIA.clip, isAsset: true });
  ask(video, "right after src");
});
