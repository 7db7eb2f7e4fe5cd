// What the page shows of one run, as pure functions of figures-explain's JSON. The run's model
// holds every rule and every word (the cells as read, each byte's role, which cell each step
// took or marked, the words of the header, each step, the summary and the result); this only
// arranges them for the views. Nothing here touches the page, so all of it is tested without a
// browser.
import { cellIndex, emptyCells, gridSide } from "./bytes.mjs";

export const key = (row, column) => `${row},${column}`;

// The picture as the run read it: its counts, the grid as loaded (# filled, * filled by the end
// of the data) and its filled cells, their rows and columns one after the other.
export function pictureRead(report) {
  if (!report.summary || report.rows === null) return null;
  const grid = report.grid || [];
  const cells = [];
  grid.forEach((line, at) => {
    for (let column = 1; column <= line.length; ++column) {
      if (line[column - 1] === "#" || line[column - 1] === "*") cells.push(at + 1, column);
    }
  });
  return { rows: report.rows, columns: report.columns, grid, cells };
}

// Whether the picture as read has the cell filled.
export function isFilled(read, row, column) {
  const line = read.grid[row - 1];
  const cell = line === undefined ? undefined : line[column - 1];
  return cell === "#" || cell === "*";
}

// The picture as read, as the editor holds a drawing; null when it does not fit the grid.
export function readDrawing(read) {
  if (!read || read.rows > gridSide() || read.columns > gridSide()) return null;
  const cells = emptyCells();
  for (let at = 0; at < read.cells.length; at += 2) cells[cellIndex(read.cells[at], read.cells[at + 1])] = 1;
  return { rows: read.rows, columns: read.columns, cells };
}

// The role of each of the first `shown` bytes, from the run's ranges; a byte of none was passed
// over before a count.
export function byteRoles(report, length, shown = length) {
  const roles = new Array(Math.min(shown, length)).fill("passed");
  for (const range of report.roles) {
    for (let at = range.offset; at < Math.min(range.offset + range.length, roles.length); ++at) roles[at] = range.role;
  }
  return roles;
}

export const roleWords = (report, role) => report.roleWords[role];

// How figures reads the header, one line each.
export const headerLines = (report) => report.header.lines;

// test.res, standard output and the exit status, as the result panel shows them.
export function resultWords(report) {
  return { result: report.resultWords, message: report.messageWords, status: String(report.status) };
}

// ---------------------------------------------------------------------------------------------
// The walk

// Each frame is one moment of the walk: a figure's start, one of its moves, its end, and at last
// the summary. A frame says which cell it took (took) or marked while not filled (blank), and
// carries its words (label and story).
export function makeFrames(report, read) {
  const frames = [];
  if (!read) return frames;
  for (const figure of report.figures) {
    const first = [figure.row, figure.column];
    let last = { kind: "start", figure, cursor: first, lastStep: figure.carriedStep, size: 1,
      took: key(figure.row, figure.column), taken: 1, words: figure.start };
    frames.push(last);
    figure.steps.forEach((step, index) => {
      const at = key(step.to[0], step.to[1]);
      last = { kind: "move", figure, step, index, cursor: step.to, lastStep: step.lastStep,
        size: step.size, took: step.takes ? at : null, blank: step.marksBlank ? at : null, taken: step.taken, words: step };
      frames.push(last);
    });
    frames.push({ kind: "end", figure, cursor: last.cursor, lastStep: last.lastStep,
      size: figure.size, taken: last.taken, words: figure.end });
  }
  frames.push({ kind: "summary", words: report.summary });
  return frames;
}

// The grid after frame `index`: the figure that took each cell, the cells marked while not
// filled, and the steps of the current figure drawn so far.
export function gridAt(frames, index) {
  const owner = new Map();
  const blanks = new Set();
  for (let at = 0; at <= index && at < frames.length; ++at) {
    const done = frames[at];
    if (done.took) owner.set(done.took, done.figure.number);
    if (done.blank) blanks.add(done.blank);
  }
  const frame = frames[index];
  let steps = [];
  if (frame && frame.figure) {
    const figure = frame.figure;
    steps = figure.steps.slice(0, frame.kind === "move" ? frame.index + 1 : frame.kind === "end" ? figure.steps.length : 0);
  }
  return { owner, blanks, steps };
}

// Figure `number`'s colour, the drawing's own.
export const figureColour = (report, number) => report.figures[number - 1].colour;

export function where(row, column) {
  return `(${row}, ${column})`;
}

// One line of the list of every step.
export const stepLabel = (report, frame) => frame.words.label;

// The data attributes of a step's item, for anyone reading the list by its fields.
export function stepData(frame) {
  const data = { kind: frame.kind };
  if (frame.figure) data.figure = String(frame.figure.number);
  if (frame.kind === "start") {
    data.at = `${frame.figure.row},${frame.figure.column}`;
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

// The facts beside the grid at `frame`, the `index`-th of the `count` frames of the walk, and
// the words that tell it.
export function frameFacts(report, frame, index, count) {
  if (!frame) {
    return { step: NONE, figure: NONE, cursor: NONE, direction: NONE, size: NONE, taken: NONE,
      text: report.noWalk || "" };
  }
  const figure = frame.figure;
  return {
    step: `${index + 1} of ${count}`,
    figure: figure ? `${figure.number} of ${report.figures.length}` : NONE,
    cursor: frame.cursor ? where(frame.cursor[0], frame.cursor[1]) : NONE,
    direction: frame.lastStep || NONE,
    size: frame.size === undefined ? NONE : String(frame.size),
    taken: frame.taken === undefined ? NONE : String(frame.taken),
    text: frame.words.story,
  };
}

// ---------------------------------------------------------------------------------------------
// The first sight of a run

// The walk as the first sight of a run shows it (the report without the steps, explainBytes's
// lighter answer): its length, and its last frame, the summary, with the grid as the walk leaves
// it: the cells taken, as row, column and figure one after the other, and the cells marked while
// not filled. The grid's other parts are shaped as gridAt gives them.
export function firstSight(report, read) {
  const count = read ? report.walkLength : 0;
  const taken = [];
  const blanks = new Set();
  if (count === 0) return { count, last: null, taken, blanks, steps: [] };
  for (const figure of report.figures) {
    const cells = figure.cells;
    for (let at = 0; at < cells.length; ++at) taken.push(cells[at][0], cells[at][1], figure.number);
  }
  for (const [row, column] of report.blanks) blanks.add(key(row, column));
  return { count, last: { kind: "summary", words: report.summary }, taken, blanks, steps: [] };
}
