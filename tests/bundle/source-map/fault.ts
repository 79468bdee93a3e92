// Where the application goes wrong, at known lines.
export class CueError extends Error {}

export function formatCue(text: string | undefined): string {
  if (text === undefined) throw new CueError("a cue without text");
  return text.toUpperCase();
}

export function positionNow(video: Kavri.ViewTag): Promise<number> {
  return Kavri.VideoManager.getCurrentPosition(video);
}
