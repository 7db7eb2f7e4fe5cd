// The walk view: the grid with the figures' cells, the marks and the path so far, the facts of
// the current step, and the list of every step. It shows a run's frames (view_model.mjs) and one
// frame of them, or before the frames are known the run's first sight (its last frame alone,
// with the list left to the frames); elements are kept and changed in place, so a new run of a
// picture of the same size, or another step, touches only what differs.
import { figureColour, frameFacts, gridAt, isFilled, key, stepData, stepLabel } from "./view_model.mjs";

const $ = (id) => document.getElementById(id);
const SVG = "http://www.w3.org/2000/svg";

function svgElement(name, attributes) {
  const element = document.createElementNS(SVG, name);
  for (const [attribute, value] of Object.entries(attributes)) element.setAttribute(attribute, value);
  return element;
}

const texts = new Map(); // what each element of the facts was last given

function setText(id, text) {
  if (texts.get(id) === text) return;
  texts.set(id, text);
  $(id).textContent = text;
}

// What a cell of the grid is before the walk: beyond the picture, filled or empty.
function cellBase(read, row, column) {
  if (row > read.rows || column > read.columns) return "border";
  return isFilled(read, row, column) ? "filled" : "empty";
}

export function createWalk() {
  const board = $("walk-board");
  const canvas = $("walk-cells");
  const svg = $("walk-grid");
  const list = $("steps");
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
  let run = null; // {report, read, frames, sight, count}: frames null while only the sight is known
  let grid = null; // the drawn grid: its shape and geometry, what each cell shows, the layers
  let items = []; // the step list's items, by frame
  let noneItem = null;

  const cellAt = (row, column) => (row - 1) * grid.columns + (column - 1);

  // The cells are drawn on a canvas, the few marks, arrows and labels over it in SVG: a cell per
  // element was thousands of elements to style, lay out and paint.
  function buildGrid(read) {
    const parts = document.createDocumentFragment();
    // One row and one column beyond the picture: the walk may take cells there.
    const rows = read.rows + 1;
    const columns = read.columns + 1;
    const size = Math.max(9, Math.min(44, Math.floor(560 / columns)));
    const left = 24;
    const top = 20;
    const width = left + columns * size + 4;
    const height = top + rows * size + 4;
    svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
    board.style.maxWidth = `${width}px`;
    const scale = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * scale);
    canvas.height = Math.round(height * scale);
    // For anyone reading the drawing by its pixels: where the cells lie.
    Object.assign(canvas.dataset, { rows, columns, size, left, top });
    context.setTransform(scale, 0, 0, scale, 0, 0);
    context.fillStyle = "#fff";
    context.fillRect(0, 0, width, height);
    context.fillStyle = fills.line;
    context.fillRect(left, top, columns * size + 1, rows * size + 1);
    grid = { shape: `${read.rows}x${read.columns}`, rows, columns, size, left, top,
      base: new Array(rows * columns), drawn: new Array(rows * columns).fill(null), index: null,
      marks: svgElement("g", {}), path: svgElement("g", {}), drawnSteps: [], drawnBlanks: "" };
    const defs = svgElement("defs", {});
    const marker = svgElement("marker", { id: "arrow", viewBox: "0 0 10 10", refX: "9", refY: "5",
      markerWidth: "6", markerHeight: "6", orient: "auto-start-reverse" });
    marker.append(svgElement("path", { d: "M0 0 L10 5 L0 10 z", fill: "#222" }));
    defs.append(marker);
    parts.append(defs);
    const labelEvery = columns > 30 || rows > 30 ? 5 : 1;
    for (let column = 1; column <= columns; ++column) {
      if (column % labelEvery && column !== 1) continue;
      const label = svgElement("text", { x: left + (column - 0.5) * size, y: top - 6, class: "axis" });
      label.textContent = column;
      parts.append(label);
    }
    for (let row = 1; row <= rows; ++row) {
      if (row % labelEvery && row !== 1) continue;
      const label = svgElement("text", { x: left - 5, y: top + (row - 0.5) * size + 4, class: "axis end" });
      label.textContent = row;
      parts.append(label);
    }
    grid.first = svgElement("rect", { width: size - 4, height: size - 4, class: "first-cell" });
    grid.cursor = svgElement("rect", { width: size - 2, height: size - 2, rx: size * 0.25, class: "cursor" });
    parts.append(grid.marks, grid.path, grid.first, grid.cursor);
    svg.replaceChildren(parts);
  }

  function centre(row, column) {
    return [grid.left + (column - 0.5) * grid.size, grid.top + (row - 0.5) * grid.size];
  }

  function arrow(step) {
    const [x1, y1] = centre(step.from[0], step.from[1]);
    const [x2, y2] = centre(step.to[0], step.to[1]);
    if (x1 === x2 && y1 === y2) {
      return svgElement("circle", { cx: x1, cy: y1, r: grid.size * 0.42, class: "stay" });
    }
    if (step.move === "restart") {
      const bendX = (x1 + x2) / 2 + (y2 - y1) / 2 + (y1 === y2 ? 0 : 8);
      const bendY = (y1 + y2) / 2 - (x2 - x1) / 2 - (x1 === x2 ? 0 : 8);
      return svgElement("path", { d: `M${x1} ${y1} Q${bendX} ${bendY} ${x2} ${y2}`,
        class: "arrow restart", "marker-end": "url(#arrow)" });
    }
    return svgElement("line", { x1, y1, x2, y2, class: `arrow ${step.move}`, "marker-end": "url(#arrow)" });
  }

  // Items made in one go: a large picture's thousands of steps are added a part at a time after
  // the picture is shown, each part after a frame is painted, since laying out their text is
  // most of the work of showing the picture.
  const ITEMS_FIRST = 40; // more than the list shows in its box
  const ITEMS_LATER = 1200;
  let making = 0; // which making of the list the next part belongs to
  let listed = Promise.resolve(); // settled once the list of the run is whole
  let whole = () => {};

  // Item `index` of the list shows its frame; an item whose label and figure are the same is
  // left as it is, since the label tells every field of the item but its figure.
  function showItem(index) {
    const { report, frames } = run;
    const frame = frames[index];
    const entry = items[index];
    const label = stepLabel(report, frame);
    const figure = frame.figure ? frame.figure.number : null;
    if (entry.label === label && entry.figure === figure) return;
    const data = stepData(frame);
    for (const name of Object.keys(entry.data)) if (!(name in data)) delete entry.item.dataset[name];
    for (const [name, value] of Object.entries(data)) {
      if (entry.data[name] !== value) entry.item.dataset[name] = value;
    }
    entry.data = data;
    if (entry.label !== label) entry.item.textContent = label;
    entry.label = label;
    if (entry.figure !== figure) {
      if (figure) entry.item.style.setProperty("--figure", figureColour(report, figure));
      else entry.item.style.removeProperty("--figure");
      entry.figure = figure;
    }
  }

  // The list of every step, its items kept and changed in place, from item `from` on.
  function showList(from = 0) {
    const { report, frames } = run;
    const mine = from === 0 ? ++making : making;
    if (noneItem) {
      noneItem.remove();
      noneItem = null;
    }
    while (items.length > frames.length) items.pop().item.remove();
    const added = document.createDocumentFragment();
    // Items already there are brought up to date a part at a time too, the ones in sight first
    // (showFrame): a change of one cell may change the words of thousands of steps.
    const end = Math.min(frames.length, from + (from ? ITEMS_LATER : ITEMS_FIRST));
    for (let index = from; index < end; ++index) {
      if (!items[index]) {
        const item = document.createElement("li");
        item.dataset.frame = index;
        added.append(item);
        items[index] = { item, data: {}, label: null, figure: null };
      }
      showItem(index);
    }
    list.append(added);
    if (frames.length === 0) {
      noneItem = document.createElement("li");
      noneItem.className = "none";
      noneItem.textContent = report.noWalk;
      list.append(noneItem);
    }
    if (end < frames.length) {
      requestAnimationFrame(() => setTimeout(() => {
        if (mine !== making) return; // a new run makes its own list
        showList(end);
        showFrame(shownIndex, shownPlaying);
      }, 0));
    } else {
      whole();
    }
  }

  // A new run: its frames, or its first sight (firstSight) until they are known.
  function showRun(report, read, frames, sight) {
    const count = frames ? frames.length : sight.count;
    run = { report, read, frames, sight, count };
    listed = new Promise((resolve) => {
      whole = resolve;
    });
    const controls = $("walk-controls").querySelectorAll("button, select");
    for (const control of controls) control.disabled = count === 0;
    $("walk-position").disabled = count === 0;
    $("walk-position").max = Math.max(count - 1, 0);
    // The list waits for the frames; the parts of an older one still to come are dropped.
    list.setAttribute("aria-busy", String(!frames));
    if (frames) showList();
    else ++making;
    if (!read || read.rows === 0 || read.columns === 0) {
      svg.replaceChildren();
      grid = null;
      board.style.display = "none";
      return;
    }
    board.style.display = "";
    if (!grid || grid.shape !== `${read.rows}x${read.columns}`) buildGrid(read);
    for (let row = 1; row <= grid.rows; ++row) {
      for (let column = 1; column <= grid.columns; ++column) grid.base[cellAt(row, column)] = cellBase(read, row, column);
    }
    grid.drawnSteps = null; // the path is drawn again for the new run
  }

  // Each cell's place by its "row,column" key, made when first asked for.
  function indexOf(cell) {
    if (grid.index === null) {
      grid.index = new Map();
      for (let row = 1; row <= grid.rows; ++row) {
        for (let column = 1; column <= grid.columns; ++column) grid.index.set(key(row, column), cellAt(row, column));
      }
    }
    return grid.index.get(cell);
  }

  // The grid at `frame`: the cells taken as gridAt gives them (owner) or as the first sight does
  // (taken), the cells marked while not filled and the steps of the path.
  function drawGrid(frame, { owner, taken, blanks, steps }) {
    // The cells that changed, each fill's as one path filled once: a fill per cell costs more
    // than adding the cell to a path.
    const fillAt = grid.base.map((base) => fills[base]);
    if (owner) {
      for (const [cell, number] of owner) fillAt[indexOf(cell)] = figureColour(run.report, number);
    } else {
      for (let at = 0; at < taken.length; at += 3) {
        fillAt[cellAt(taken[at], taken[at + 1])] = figureColour(run.report, taken[at + 2]);
      }
    }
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
        context.rect(grid.left + (at % grid.columns) * grid.size + 1, grid.top + Math.floor(at / grid.columns) * grid.size + 1,
          grid.size - 1, grid.size - 1);
      }
      context.fill();
    }
    const blankKey = [...blanks].join(" ");
    if (grid.drawnBlanks !== blankKey) {
      grid.drawnBlanks = blankKey;
      grid.marks.replaceChildren();
      for (const cell of blanks) {
        const [row, column] = cell.split(",").map(Number);
        const [x, y] = centre(row, column);
        const plus = svgElement("text", { x, y: y + grid.size * 0.22, class: "mark" });
        plus.textContent = "+";
        grid.marks.append(plus);
      }
    }
    // The path: only the arrows added or dropped since the last frame drawn.
    const drawn = grid.drawnSteps;
    if (drawn === null || steps.length < drawn.length || steps.some((step, at) => at < drawn.length && drawn[at] !== step)) {
      grid.path.replaceChildren(...steps.map(arrow));
    } else {
      for (const step of steps.slice(drawn.length)) grid.path.append(arrow(step));
    }
    grid.drawnSteps = steps;
    const current = frame && frame.figure;
    if (current) {
      const [fx, fy] = centre(current.row, current.column);
      grid.first.setAttribute("x", fx - grid.size / 2 + 2);
      grid.first.setAttribute("y", fy - grid.size / 2 + 2);
      grid.first.style.display = "";
      const [cx, cy] = centre(frame.cursor[0], frame.cursor[1]);
      grid.cursor.setAttribute("x", cx - grid.size / 2 + 1);
      grid.cursor.setAttribute("y", cy - grid.size / 2 + 1);
      grid.cursor.style.display = "";
    } else {
      grid.first.style.display = "none";
      grid.cursor.style.display = "none";
    }
  }

  let current = null; // the item marked as the current step
  let scrolled = false; // the list has been scrolled to it

  // Frame `index` of the run, and whether the walk is playing.
  let shownIndex = 0;
  let shownPosition = null;
  let shownPlaying = false;

  const IN_SIGHT = 16; // more items than the list's box shows on either side of the current one

  function showFrame(index, playing) {
    shownIndex = index;
    shownPlaying = playing;
    const { report, frames, sight, count } = run;
    if (frames) {
      for (let at = Math.max(index - IN_SIGHT, 0); at < Math.min(index + IN_SIGHT, items.length, frames.length); ++at) showItem(at);
    }
    if (shownPosition !== index) $("walk-position").value = index;
    shownPosition = index;
    if (frames) {
      const item = items[index] && index < frames.length ? items[index].item : null;
      if (item !== current) {
        if (current) current.removeAttribute("aria-current");
        current = item;
        scrolled = false;
      }
      // The list is scrolled to a new current step once: reading where it lies lays the page out.
      if (current && !scrolled) {
        scrolled = true;
        current.setAttribute("aria-current", "step");
        const top = current.offsetTop - list.offsetTop;
        if (top < list.scrollTop || top > list.scrollTop + list.clientHeight - current.offsetHeight) {
          list.scrollTop = top - list.clientHeight / 2;
        }
      }
    }
    // Before the frames are known, the list stays as it is, and the sight has one frame: the last.
    const frame = frames ? frames[index] : index === count - 1 ? sight.last : undefined;
    const facts = frameFacts(report, frame, index, count);
    setText("walk-step", facts.step);
    setText("walk-figure", facts.figure);
    setText("walk-cursor", facts.cursor);
    setText("walk-direction", facts.direction);
    setText("walk-size", facts.size);
    setText("walk-taken", facts.taken);
    setText("walk-text", facts.text);
    setText("walk-play", playing ? "⏸ Pause" : "▶ Play");
    if (grid && frame) drawGrid(frame, frames ? gridAt(frames, index) : sight);
  }

  // Settles once the list of the last run shown is whole.
  const whenListed = () => listed;

  return { showRun, showFrame, whenListed };
}
