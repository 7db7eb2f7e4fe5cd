// The walk as the page steps through it, read from figures-explain's JSON: its frames (each a
// moment of the walk giving only what changed since the one before) taken in order, the words
// of each from its figure's start, steps and end or the summary, and the grid at any moment.
// The program made every one of these; nothing here decides a rule of the walk, and nothing
// touches the page, so all of it is tested without a browser.

// A cell by one number, its row and column in one: quicker to make and look up than a text.
const ROW = 65536;
export const key = (row, column) => row * ROW + column;
export const cellOf = (cell) => [Math.floor(cell / ROW), cell % ROW];

// What a frame tells of the walk, carried on from the frames before it.
const CARRIED = ["figure", "cursor", "lastStep", "size", "taken"];

// Each frame whole: its kind, what it carries on (the figure's number, the cursor, the
// remembered direction, the size and the cells taken, each null when there is none), its step
// (the figure's step object, for a move) and whether it took the cursor's cell (takes) or
// marked it while not filled (marksBlank).
export function walkFrames(report) {
  const now = { figure: null, cursor: null, lastStep: null, size: null, taken: null };
  return (report.frames || []).map((change) => {
    for (const name of CARRIED) if (name in change) now[name] = change[name];
    const figure = now.figure === null ? null : report.figures[now.figure - 1];
    return {
      kind: change.kind,
      ...now,
      step: change.kind === "move" ? figure.steps[change.step] : null,
      stepIndex: change.kind === "move" ? change.step : null,
      takes: change.takes === true,
      marksBlank: change.marksBlank === true,
    };
  });
}

// A frame's words: its line in the list of steps (label) and the words beside the grid (story).
export function frameWords(report, frame) {
  if (frame.kind === "summary") return report.summary;
  const figure = report.figures[frame.figure - 1];
  if (frame.kind === "start") return figure.start;
  if (frame.kind === "end") return figure.end;
  return frame.step;
}

// The grid at one frame, brought there from the one it was at: a step forward takes only that
// frame's changes, any other move starts again from the first frame. It holds which figure took
// each cell (owner, by key), the cells marked while not filled (blanks) and the frame shown.
export function createGridWalk(frames) {
  let owner = new Map();
  let blanks = new Set();
  let at = -1;
  const take = (frame) => {
    if (!frame.cursor) return;
    const cell = key(frame.cursor[0], frame.cursor[1]);
    if (frame.takes) owner.set(cell, frame.figure);
    if (frame.marksBlank) blanks.add(cell);
  };
  return {
    moveTo(index) {
      if (index < at) {
        owner = new Map();
        blanks = new Set();
        at = -1;
      }
      for (; at < index && at + 1 < frames.length; ) take(frames[++at]);
      return { owner, blanks, steps: stepsSoFar(frames, at) };
    },
  };
}

// The current figure's steps up to and with frame `index`: none at its start or after the
// walk, all of them at its end.
export function stepsSoFar(frames, index) {
  const frame = frames[index];
  if (!frame || frame.kind === "start" || frame.kind === "summary") return [];
  let first = index;
  while (first > 0 && frames[first].kind !== "start") --first;
  const steps = [];
  for (let at = first + 1; at <= index; ++at) if (frames[at].step) steps.push(frames[at].step);
  return steps;
}

// The frame that starts the next figure after frame `index` (the summary after the last), and
// the start of the figure at or before it: of the one before when `index` is a start itself.
export function nextFigure(frames, index) {
  for (let at = index + 1; at < frames.length; ++at) if (frames[at].kind === "start") return at;
  return Math.max(frames.length - 1, 0); // the summary
}

export function previousFigure(frames, index) {
  for (let at = Math.min(index, frames.length) - 1; at >= 0; --at) {
    if (frames[at].kind === "start") return at;
  }
  return 0;
}

// The data attributes of a step's item, for anyone reading the list by its fields.
export function stepData(frame) {
  const data = { kind: frame.kind };
  if (frame.figure !== null) data.figure = String(frame.figure);
  if (frame.kind === "start") {
    data.at = frame.cursor.join(",");
    data.lastStep = frame.lastStep;
  }
  if (frame.kind === "end") data.size = String(frame.size);
  if (frame.kind === "move") {
    data.move = frame.step.move;
    data.from = frame.step.from.join(",");
    data.to = frame.step.to.join(",");
    data.lastStep = frame.step.lastStep;
    data.size = String(frame.step.size);
  }
  return data;
}

const NONE = "–";

export const where = (cell) => `(${cell[0]}, ${cell[1]})`;

// The facts beside the grid at `frame`, the `index`-th of the `count` frames of the walk, and
// the words that tell it.
export function frameFacts(report, frame, index, count) {
  if (!frame) {
    return { step: NONE, figure: NONE, cursor: NONE, direction: NONE, size: NONE, taken: NONE,
      text: report.noWalk || "" };
  }
  const shown = (value) => (value === null ? NONE : String(value));
  return {
    step: `${index + 1} of ${count}`,
    figure: frame.figure === null ? NONE : `${frame.figure} of ${report.figures.length}`,
    cursor: frame.cursor === null ? NONE : where(frame.cursor),
    direction: shown(frame.lastStep),
    size: shown(frame.size),
    taken: shown(frame.taken),
    text: frameWords(report, frame).story,
  };
}

// Figure `number`'s colour, the drawing's own.
export const figureColour = (report, number) => report.figures[number - 1].colour;
