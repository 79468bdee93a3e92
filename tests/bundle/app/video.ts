// The element's onVideoLoad as a promise.
export function loaded(video: Kavri.ViewTag) {
  const { promise, resolve } =
      Promise.withResolvers<Kavri.RCTVideoEvents["onVideoLoad"]>();
  Kavri.addListener(video, "onVideoLoad", resolve);
  return promise;
}
