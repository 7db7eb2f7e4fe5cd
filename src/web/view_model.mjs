// What the page shows of one run, as pure functions of figures-explain's JSON: the picture as
// read, each byte's role, the lines of the header, the result, and the walk as frames with their
// words. Nothing here touches the page, so all of it is tested without a browser.
import { MAX_COUNT, byteName, bytesWords, cellIndex, emptyCells, stringBytes, textWords } from "./bytes.mjs";

export const key = (row, column) => `${row},${column}`;

// The picture as the run read it: every filled cell of the picture ends up taken by exactly one
// figure, so the figures' cells are the filled cells.
export function pictureRead(report) {
  if (!report.summary || report.rows === null) return null;
  const filled = new Set();
  for (const figure of report.figures) {
    for (const [row, column] of figure.cells) filled.add(key(row, column));
  }
  return { rows: report.rows, columns: report.columns, filled };
}

// The picture as read, as the editor holds a drawing; null when it does not fit the grid.
export function readDrawing(read) {
  if (!read || read.rows > MAX_COUNT || read.columns > MAX_COUNT) return null;
  const cells = emptyCells();
  for (const cell of read.filled) {
    const [row, column] = cell.split(",").map(Number);
    cells[cellIndex(row, column)] = 1;
  }
  return { rows: read.rows, columns: read.columns, cells };
}

// How many bytes a string of bytes of the JSON stands for, those it leaves out included.
const bytesCount = (read) => read.bytes.length + (read.bytesLeftOut || 0);

// Where each of the first `shown` bytes went, from the header as the JSON reports it.
export function byteRoles(report, length, shown = length) {
  const roles = new Array(Math.min(shown, length)).fill("passed");
  const header = report.header;
  const mark = (from, count, role) => {
    for (let at = from; at < Math.min(from + count, roles.length); ++at) roles[at] = role;
  };
  for (const count of [header.rows, header.columns]) {
    if (count) mark(count.offset, bytesCount(count), "count");
  }
  if (header.discarded) mark(header.discarded.offset, 1, "discarded");
  if (header.skip) mark(header.skip.offset, bytesCount(header.skip), "skip");
  if (header.cellsOffset !== null) {
    const cells = report.summary ? report.rows * report.columns : 0;
    mark(header.cellsOffset, cells, "cell");
    mark(header.cellsOffset + cells, length, "left");
  } else {
    const last = [header.rows, header.columns].filter(Boolean).pop();
    mark(last ? last.offset + bytesCount(last) : 0, length, "left");
  }
  return roles;
}

export const ROLE_WORDS = {
  count: "a header count",
  discarded: "the byte discarded after the second count",
  skip: "taken by the line skip",
  cell: "a cell",
  left: "never read",
  passed: "passed over before a count",
};

function offsets(from, count) {
  if (count === 1) return `offset ${from}`;
  return `offsets ${from} to ${from + count - 1}`;
}

const plural = (count, word) => `${count} ${word}${count === 1 ? "" : "s"}`;

// How figures reads the header, one line each.
export function headerLines(report) {
  const header = report.header;
  const lines = [];
  // Code 106 tells that the last count read is no number.
  const refused = report.status === 106 && report.rows === null ? (header.columns || header.rows) : null;
  const count = (name, read) => {
    if (!read) return;
    if (read.bytes.length === 0) {
      lines.push(`${name}: the data ends before the count, which reads as 0`);
      return;
    }
    const bytes = stringBytes(read.bytes);
    let text = `${name}: ${bytesWords(bytes)} at ${offsets(read.offset, bytes.length)}, `;
    if (read === refused) text += "not a number";
    else if (read.value === read.kept) text += `${read.kept}`;
    else text += `${read.value}, which keeps its low 16 bits: ${read.kept}`;
    lines.push(text);
  };
  count("row count", header.rows);
  count("column count", header.columns);
  if (report.rows === null) {
    if (report.message) lines.push(`the run stops here: ${report.message.trim()}`);
    return lines;
  }
  if (header.discarded) {
    lines.push(`discarded after the second count: ${byteName(header.discarded.bytes.charCodeAt(0))} at offset ${header.discarded.offset}`);
  } else {
    lines.push("discarded after the second count: nothing, the data has ended");
  }
  const skip = stringBytes(header.skip.bytes);
  lines.push(`line skip: took ${plural(skip.length, "byte")}` +
    (skip.length ? ` (${bytesWords(skip)}) at ${offsets(header.skip.offset, skip.length)}` : "") +
    `, ended at ${header.skip.end}`);
  const cells = report.rows * report.columns;
  lines.push(`cells start at offset ${header.cellsOffset}: ${report.rows} × ${report.columns} = ${plural(cells, "cell")}`);
  if (!report.summary && report.message) lines.push(`the run stops here: ${report.message.trim()}`);
  return lines;
}

// test.res, standard output and the exit status, as the result panel shows them.
export function resultWords(report) {
  let result;
  if (report.result === null) result = "(not created)";
  else if (report.result === "") result = "(created, left empty)";
  else result = bytesWords(stringBytes(report.result));
  const message = report.message === null ? "(nothing)" : textWords(stringBytes(report.message));
  return { result, message, status: String(report.status) };
}

// ---------------------------------------------------------------------------------------------
// The walk

// Each frame is one moment of the walk: a figure's start, one of its moves, its end, and at last
// the summary. A frame says which cell it took (took) or marked while not filled (blank).
export function makeFrames(report, read) {
  const frames = [];
  if (!read) return frames;
  for (const figure of report.figures) {
    const mine = new Set(figure.cells.map(([row, column]) => key(row, column)));
    const taken = new Set([key(figure.row, figure.column)]);
    const first = [figure.row, figure.column];
    let last = { kind: "start", figure, cursor: first, lastStep: figure.carriedStep, size: 1,
      took: key(figure.row, figure.column), taken: 1 };
    frames.push(last);
    figure.steps.forEach((step, index) => {
      const at = key(step.to[0], step.to[1]);
      const stays = step.from[0] === step.to[0] && step.from[1] === step.to[1];
      let took = null;
      let blank = null;
      if (mine.has(at) && !taken.has(at)) {
        taken.add(at);
        took = at;
      } else if (!read.filled.has(at) && !stays) {
        blank = at;
      }
      last = { kind: "move", figure, step, index, cursor: step.to, lastStep: step.lastStep,
        size: step.size, took, blank, taken: taken.size };
      frames.push(last);
    });
    frames.push({ kind: "end", figure, cursor: last.cursor, lastStep: last.lastStep,
      size: figure.size, taken: taken.size });
  }
  frames.push({ kind: "summary" });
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

// The figures' colours: each a turn of the golden angle from the one before.
export function figureColour(number) {
  return `hsl(${Math.floor((number - 1) * 137.508) % 360},70%,72%)`;
}

export function where(row, column) {
  return `(${row}, ${column})`;
}

// The moves in the README's words; the JSON's own names stay on each item as data-move.
const MOVE_WORDS = {
  untested: "first move without looking",
  down: "down",
  right: "right",
  up: "up",
  restart: "restart",
};

// One line of the list of every step.
export function stepLabel(report, frame) {
  switch (frame.kind) {
    case "start":
      return `figure ${frame.figure.number} starts at ${where(frame.figure.row, frame.figure.column)}, direction ${frame.lastStep}`;
    case "move": {
      const step = frame.step;
      return `${MOVE_WORDS[step.move]} ${where(step.from[0], step.from[1])} → ${where(step.to[0], step.to[1])}, direction ${step.lastStep}, size ${step.size}`;
    }
    case "end":
      return `figure ${frame.figure.number} ends, size ${frame.size}`;
    case "summary":
      return `summary: ${report.result ? bytesWords(stringBytes(report.result)) : report.message.trim()}`;
    default:
      return "";
  }
}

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

// The facts beside the grid after frame `index`, and the words that tell it.
export function frameFacts(report, read, frames, index) {
  const frame = frames[index];
  if (!frame) {
    return { step: NONE, figure: NONE, cursor: NONE, direction: NONE, size: NONE, taken: NONE,
      text: report.message ? `No walk: the run stops before it reads the cells (${report.message.trim()}).` : "" };
  }
  const figure = frame.figure;
  return {
    step: `${index + 1} of ${frames.length}`,
    figure: figure ? `${figure.number} of ${report.figures.length}` : NONE,
    cursor: frame.cursor ? where(frame.cursor[0], frame.cursor[1]) : NONE,
    direction: frame.lastStep || NONE,
    size: frame.size === undefined ? NONE : String(frame.size),
    taken: frame.taken === undefined ? NONE : String(frame.taken),
    text: frameWords(report, read, frame),
  };
}

// What the cell a move landed on was, for the words of a move without looking.
function landing(read, frame) {
  const [row, column] = frame.step.to;
  if (frame.took) return ", and takes it";
  if (frame.blank) {
    return row > read.rows || column > read.columns
      ? ", a cell just beyond the picture, never filled; it is marked all the same"
      : ", an empty cell; it is marked all the same";
  }
  return ", a cell already taken";
}

export function frameWords(report, read, frame) {
  switch (frame.kind) {
    case "start": {
      const figure = frame.figure;
      let text = `Figure ${figure.number} starts at its first cell F = ${where(figure.row, figure.column)}, ` +
        "the next cell the scan finds still filled. ";
      text += `The remembered direction is ${figure.carriedStep}` +
        (figure.number === 1 ? " (the run has just started)" : `, as figure ${figure.number - 1} left it`) +
        ". F is taken; the size is 1.";
      return text;
    }
    case "move": {
      const step = frame.step;
      const to = where(step.to[0], step.to[1]);
      const stays = step.from[0] === step.to[0] && step.from[1] === step.to[1];
      switch (step.move) {
        case "untested":
          return stays
            ? "The cell below F is filled, so the path begins. First move: the direction is none, so the cursor stays on F."
            : `The cell below F is filled, so the path begins. First move, without looking: the cursor moves ${frame.lastStep} from F onto ${to}${landing(read, frame)}.`;
        case "down":
          return `Path: the cell below is filled: step down onto ${to} and take it; remember down.`;
        case "right":
          return `Path: the cell to the right is filled: step right onto ${to} and take it; remember right.`;
        case "up":
          return `Path: nothing is filled below or to the right, and the cell above is filled: step up onto ${to} and take it; size + 1 = ${step.size}. The remembered direction stays ${step.lastStep}.`;
        case "restart":
          return `Restart: the cell right of F is still filled. Size + 1 = ${step.size}. ` + (stays
            ? "The cursor goes back to F; the direction is none, so it stays there and takes nothing."
            : `The cursor goes back to F and moves ${step.lastStep} without looking, onto ${to}${landing(read, frame)}.`);
        default:
          return step.move;
      }
    }
    case "end": {
      const figure = frame.figure;
      const counted = report.summary.slots.some((slot) => slot.slot === figure.number);
      let text = `Figure ${figure.number} ends: size ${figure.size} = 1 + ${plural(figure.upSteps, "step")} up + ` +
        `${plural(figure.restarts, "restart")}; ${plural(frame.taken, "cell")} taken.`;
      if (!counted) text += ` It is not counted: figures numbered above the row count ${report.rows} are not.`;
      return text;
    }
    case "summary":
      return summaryWords(report);
    default:
      return "";
  }
}

export function summaryWords(report) {
  const summary = report.summary;
  const p = summary.positiveCount;
  const sizes = report.figures.map((figure) => figure.size);
  let text = report.figures.length === 0
    ? "No figure: no cell is filled."
    : `Sizes: ${sizes.join(", ")}.`;
  text += ` P = ${p}: ${plural(report.figureCount, "figure")}, counting no more than the row count ${report.rows}.`;
  let recurs = false;
  for (const slot of summary.slots) {
    if (slot.recursAt !== null) {
      text += ` Figure ${slot.slot}'s size ${slot.size} recurs in figure ${slot.recursAt}.`;
      recurs = true;
    }
  }
  // L and the second number come from the run's own summary: repeatBase is L - 1.
  const l = summary.repeatBase + 1;
  const second = (p - summary.repeatBase) & 0xffff;
  text += recurs
    ? ` L = ${l}, the last counted figure whose size recurs in a later figure numbered no higher than the column count ${report.columns}.`
    : ` No counted figure's size recurs in a later figure numbered no higher than the column count ${report.columns}: L = 1.`;
  text += ` The second number is P + 1 − L = ${p} + 1 − ${l} = ${second}.`;
  if (report.result) text += ` test.res holds ${bytesWords(stringBytes(report.result))}.`;
  else if (report.message) text += ` But the run stops: ${report.message.trim()}`;
  return text;
}
