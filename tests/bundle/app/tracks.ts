export interface Track {
  language?: string;
  title?: string;
}

// The tracks grouped by language, with the language's newer library functions.
export function describeTracks(tracks: Track[]): string {
  const groups = Object.groupBy(tracks, (track) => track.language ?? "none");
  return Object.entries(groups)
    .map(([language, list]) => `${language}: ${list?.length ?? 0}`)
    .join(", ");
}
