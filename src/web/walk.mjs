// The walk's grid: the figures' cells, the marks and the path of the current figure so far,
// each move drawn as the drawing of figures-explain --svg draws it (its colour, line and head,
// which the program gives: pageWords), and the facts of the current step beside it. The grid
// fits the panel or is drawn larger, its labels at a size that stays readable, within a box that
// scrolls to keep the cursor in view. Elements are kept and changed in place, so a new run of a
// picture of the same size, or another step, touches only what differs.
import { cellOf, createGridWalk, figureColour, frameFacts } from "./walk_model.mjs";
import { isFilled } from "./view_model.mjs";

const $ = (id) => document.getElementById(id);
const SVG = "http://www.w3.org/2000/svg";

function svgElement(name, attributes) {
  const element = document.createElementNS(SVG, name);
  for (const [attribute, value] of Object.entries(attributes)) element.setAttribute(attribute, value);
  return element;
}

// What a cell of the grid is before the walk: beyond the picture, filled or empty.
function cellBase(read, row, column) {
  if (row > read.rows || column > read.columns) return "border";
  return isFilled(read, row, column) ? "filled" : "empty";
}

// The grid's margins for its labels, in pixels; a label's smallest room.
const LEFT = 26;
const TOP = 20;
const LABEL_ROOM = 20;

// A cell's side at each zoom: fitted to the box, or fixed.
const ZOOMS = { fit: null, large: 18, larger: 30 };

// Labels on every column and row when they have room, else on the first and every 2nd, 5th or
// 10th, none of them nearer the first than the others are to each other.
export function labelEvery(size) {
  return [1, 2, 5, 10].find((every) => every * size >= LABEL_ROOM) || 10;
}

export const isLabelled = (line, every) => line === 1 || (line % every === 0 && line - 1 >= every);

// The cell's side to fit `columns` cells (and the one beyond) into `width` pixels.
export function fittedSize(width, columns) {
  return Math.max(6, Math.min(44, Math.floor((width - LEFT - 4) / (columns + 1))));
}

// looks: each move's look by its name ({colour, width, dashes, openHead, words}).
export function createWalk(looks) {
  const board = $("walk-board");
  const sheet = $("walk-sheet");
  const canvas = $("walk-cells");
  const svg = $("walk-grid");
  const context = canvas.getContext("2d", { alpha: false });
  // The colours are the style sheet's, read once; the cells beyond the picture are hatched.
  const style = getComputedStyle(board);
  const colour = (name) => style.getPropertyValue(name).trim();
  const hatch = document.createElement("canvas");
  hatch.width = 6;
  hatch.height = 6;
  const hatching = hatch.getContext("2d");
  hatching.fillStyle = colour("--walk-beyond");
  hatching.fillRect(0, 0, 6, 6);
  hatching.fillStyle = colour("--walk-beyond-line");
  hatching.fillRect(0, 0, 1, 6);
  const beyond = context.createPattern(hatch, "repeat");
  beyond.setTransform(new DOMMatrix().rotate(45));
  const fills = { line: colour("--walk-line"), empty: colour("--walk-empty"), filled: colour("--filled"), border: beyond };
  let run = null; // {report, read, frames, walk}
  let grid = null; // the drawn grid: its shape and geometry, what each cell shows, the layers
  let zoom = "fit";
  // The width the grid may take: the panel's, the facts going below it when it needs them.
  let boxWidth = board.parentElement.clientWidth;
  const texts = new Map(); // what each element of the facts was last given

  function setText(id, text) {
    if (texts.get(id) === text) return;
    texts.set(id, text);
    $(id).textContent = text;
  }

  const cellAt = (row, column) => (row - 1) * grid.columns + (column - 1);
  const cellSize = (columns) => ZOOMS[zoom] || fittedSize(boxWidth, columns);

  // The cells are drawn on a canvas, the few marks, arrows and labels over it in SVG: a cell per
  // element was thousands of elements to style, lay out and paint.
  function buildGrid(read) {
    const parts = document.createDocumentFragment();
    // One row and one column beyond the picture: the walk may take cells there.
    const rows = read.rows + 1;
    const columns = read.columns + 1;
    const size = cellSize(read.columns);
    const width = LEFT + columns * size + 4;
    const height = TOP + rows * size + 4;
    for (const [name, value] of [["viewBox", `0 0 ${width} ${height}`], ["width", width], ["height", height]]) {
      svg.setAttribute(name, value);
    }
    sheet.style.width = `${width}px`;
    sheet.style.height = `${height}px`;
    board.style.flexBasis = `${width}px`;
    const scale = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * scale);
    canvas.height = Math.round(height * scale);
    // For anyone reading the drawing by its pixels: where the cells lie.
    Object.assign(canvas.dataset, { rows, columns, size, left: LEFT, top: TOP });
    context.setTransform(scale, 0, 0, scale, 0, 0);
    context.fillStyle = "#fff";
    context.fillRect(0, 0, width, height);
    context.fillStyle = fills.line;
    context.fillRect(LEFT, TOP, columns * size + 1, rows * size + 1);
    grid = { shape: `${read.rows}x${read.columns}`, zoom, rows, columns, size,
      base: new Array(rows * columns), drawn: new Array(rows * columns).fill(null),
      marks: svgElement("g", {}), path: svgElement("g", {}), drawnSteps: null, drawnBlanks: "" };
    const defs = svgElement("defs", {});
    for (const [move, look] of Object.entries(looks)) {
      const marker = svgElement("marker", { id: `head-${move}`, viewBox: "0 0 10 10", refX: "8", refY: "5",
        markerWidth: "5", markerHeight: "5", orient: "auto-start-reverse" });
      marker.append(svgElement("path", { d: "M1 1 L9 5 L1 9 z", fill: look.openHead ? "#fff" : look.colour,
        stroke: look.colour, "stroke-width": "1.5" }));
      defs.append(marker);
    }
    parts.append(defs);
    const every = labelEvery(size);
    for (let column = 1; column <= columns; ++column) {
      if (!isLabelled(column, every)) continue;
      const label = svgElement("text", { x: LEFT + (column - 0.5) * size, y: TOP - 6, class: "axis" });
      label.textContent = column;
      parts.append(label);
    }
    for (let row = 1; row <= rows; ++row) {
      if (!isLabelled(row, every)) continue;
      const label = svgElement("text", { x: LEFT - 5, y: TOP + (row - 0.5) * size + 4, class: "axis end" });
      label.textContent = row;
      parts.append(label);
    }
    grid.first = svgElement("rect", { width: size - 4, height: size - 4, class: "first-cell" });
    grid.cursor = svgElement("rect", { width: size - 2, height: size - 2, rx: size * 0.25, class: "cursor" });
    parts.append(grid.marks, grid.path, grid.first, grid.cursor);
    svg.replaceChildren(parts);
  }

  function centre(row, column) {
    return [LEFT + (column - 0.5) * grid.size, TOP + (row - 0.5) * grid.size];
  }

  // One move, as the drawing draws it: a line, a restart's curve from a dot, or three quarters
  // of a circle where the cursor stays; its width and dashes follow the cell's size.
  function arrow(step) {
    const look = looks[step.move];
    const thin = Math.min(1, grid.size / 28);
    const line = { stroke: look.colour, "stroke-width": Math.max(1, Number(look.width) * thin).toFixed(2),
      fill: "none", "marker-end": `url(#head-${step.move})`, class: `arrow ${step.move}` };
    if (look.dashes) line["stroke-dasharray"] = look.dashes.split(" ").map((dash) => (Number(dash) * thin).toFixed(1)).join(" ");
    const [x1, y1] = centre(step.from[0], step.from[1]);
    const [x2, y2] = centre(step.to[0], step.to[1]);
    const group = svgElement("g", { class: "move" });
    if (x1 === x2 && y1 === y2) {
      const r = grid.size * 0.34;
      group.append(svgElement("path", { ...line, d: `M${x1 + r} ${y1} A${r} ${r} 0 1 1 ${x1} ${y1 - r}` }));
    } else if (step.move === "restart") {
      const bendX = (x1 + x2) / 2 + (y2 - y1) / 2 + (y1 === y2 ? 0 : 8);
      const bendY = (y1 + y2) / 2 - (x2 - x1) / 2 - (x1 === x2 ? 0 : 8);
      group.append(svgElement("path", { ...line, d: `M${x1} ${y1} Q${bendX} ${bendY} ${x2} ${y2}` }));
    } else {
      group.append(svgElement("line", { ...line, x1, y1, x2, y2 }));
    }
    if (step.move === "restart") {
      group.append(svgElement("circle", { cx: x1, cy: y1, r: Math.max(2, grid.size * 0.1), fill: look.colour }));
    }
    return group;
  }

  // Whether a run of the picture read needs its grid made anew: another shape, zoom or size.
  const hasNoCells = (read) => !read || read.rows === 0 || read.columns === 0;
  const needsGrid = (read) => !hasNoCells(read) &&
    (!grid || grid.shape !== `${read.rows}x${read.columns}` || grid.zoom !== zoom || grid.size !== cellSize(read.columns));

  // A new run: the grid of its picture, drawn anew when its shape or zoom changed.
  function showRun(report, read, frames) {
    run = { report, read, frames, walk: createGridWalk(frames) };
    if (hasNoCells(read)) {
      svg.replaceChildren();
      grid = null;
      board.hidden = true;
      return;
    }
    board.hidden = false;
    if (needsGrid(read)) buildGrid(read);
    for (let row = 1; row <= grid.rows; ++row) {
      for (let column = 1; column <= grid.columns; ++column) grid.base[cellAt(row, column)] = cellBase(read, row, column);
    }
    grid.drawnSteps = null; // the path is drawn again for the new run
  }

  // The grid at `frame`: the cells taken, the cells marked while not filled and the steps of the
  // path. Only what changed since the frame drawn last is drawn again.
  function drawGrid(frame, { owner, blanks, steps }) {
    // The cells that changed, each fill's as one path filled once: a fill per cell costs more
    // than adding the cell to a path.
    const fillAt = grid.base.map((base) => fills[base]);
    for (const [cell, number] of owner) fillAt[cellAt(...cellOf(cell))] = figureColour(run.report, number);
    const changed = new Map();
    fillAt.forEach((fill, at) => {
      if (grid.drawn[at] === fill) return;
      grid.drawn[at] = fill;
      if (!changed.has(fill)) changed.set(fill, []);
      changed.get(fill).push(at);
    });
    for (const [fill, cells] of changed) {
      context.fillStyle = fill;
      context.beginPath();
      for (const at of cells) {
        context.rect(LEFT + (at % grid.columns) * grid.size + 1, TOP + Math.floor(at / grid.columns) * grid.size + 1,
          grid.size - 1, grid.size - 1);
      }
      context.fill();
    }
    const blankKey = [...blanks].join(" ");
    if (grid.drawnBlanks !== blankKey) {
      grid.drawnBlanks = blankKey;
      grid.marks.replaceChildren();
      for (const cell of blanks) {
        const [row, column] = cellOf(cell);
        const [x, y] = centre(row, column);
        const plus = svgElement("text", { x, y: y + grid.size * 0.22, class: "mark", "font-size": Math.max(9, grid.size * 0.6) });
        plus.textContent = "+";
        grid.marks.append(plus);
      }
    }
    // The path: a step forward adds its move, anything else draws the path again.
    const drawn = grid.drawnSteps;
    if (drawn !== null && steps.length === drawn.length + 1 && steps.slice(0, -1).every((step, at) => step === drawn[at])) {
      grid.path.append(arrow(steps[steps.length - 1]));
    } else if (drawn === null || steps.length !== drawn.length || steps.some((step, at) => step !== drawn[at])) {
      grid.path.replaceChildren(...steps.map(arrow));
    }
    grid.drawnSteps = steps;
    if (frame.figure !== null) {
      const first = run.report.figures[frame.figure - 1];
      const [fx, fy] = centre(first.row, first.column);
      grid.first.setAttribute("x", fx - grid.size / 2 + 2);
      grid.first.setAttribute("y", fy - grid.size / 2 + 2);
      grid.first.style.display = "";
      const [cx, cy] = centre(frame.cursor[0], frame.cursor[1]);
      grid.cursor.setAttribute("x", cx - grid.size / 2 + 1);
      grid.cursor.setAttribute("y", cy - grid.size / 2 + 1);
      grid.cursor.style.display = "";
      keepInView(cx, cy);
    } else {
      grid.first.style.display = "none";
      grid.cursor.style.display = "none";
    }
  }

  // A grid larger than its box is scrolled to keep the cursor in it.
  function keepInView(x, y) {
    if (ZOOMS[zoom] === null) return;
    const margin = grid.size * 2;
    if (x - margin < board.scrollLeft || x + margin > board.scrollLeft + board.clientWidth) {
      board.scrollLeft = x - board.clientWidth / 2;
    }
    if (y - margin < board.scrollTop || y + margin > board.scrollTop + board.clientHeight) {
      board.scrollTop = y - board.clientHeight / 2;
    }
  }

  let shown = { index: 0, playing: false };

  // Frame `index` of the run, and whether the walk is playing.
  function showFrame(index, playing) {
    shown = { index, playing };
    const { report, frames, walk } = run;
    const frame = frames[index];
    const facts = frameFacts(report, frame, index, frames.length);
    setText("walk-step", facts.step);
    setText("walk-figure", facts.figure);
    setText("walk-cursor", facts.cursor);
    setText("walk-direction", facts.direction);
    setText("walk-size", facts.size);
    setText("walk-taken", facts.taken);
    setText("walk-text", facts.text);
    setText("walk-play", playing ? "⏸ Pause" : "▶ Play");
    if (grid && frame) drawGrid(frame, walk.moveTo(index));
  }

  // Drawn again at another zoom, or when the box's width changes a fitted grid's cells.
  function redraw() {
    if (!run || !run.read || !grid) return;
    showRun(run.report, run.read, run.frames);
    showFrame(shown.index, shown.playing);
  }
  $("walk-zoom").addEventListener("change", () => {
    zoom = $("walk-zoom").value;
    board.classList.toggle("zoomed", ZOOMS[zoom] !== null);
    redraw();
  });
  new ResizeObserver(() => {
    const width = board.parentElement.clientWidth;
    if (width === boxWidth) return;
    boxWidth = width;
    if (ZOOMS[zoom] === null) redraw();
  }).observe(board.parentElement);

  // The moves' legend, in the drawing's words.
  $("walk-moves").replaceChildren(...Object.entries(looks).map(([move, look]) => {
    const entry = document.createElement("li");
    const sample = svgElement("svg", { width: 28, height: 10, "aria-hidden": "true" });
    const line = { x1: 2, y1: 5, x2: 26, y2: 5, stroke: look.colour, "stroke-width": look.width };
    if (look.dashes) line["stroke-dasharray"] = look.dashes;
    sample.append(svgElement("line", line));
    entry.dataset.move = move;
    entry.append(sample, ` ${look.words}`);
    return entry;
  }));

  return { showRun, showFrame, needsGrid };
}
