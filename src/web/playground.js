// The playground page. Every fact it shows comes from one call into the program's own code
// (explainBytes: the picture's bytes in, figures-explain's JSON out); this script only keeps the
// bytes, draws the JSON and moves through its steps. It decides no rule of reading or walking.
"use strict";

(function () {
  const MAX_COUNT = 60;
  const CR = 13;
  const LF = 10;
  const SP = 32;

  const $ = (id) => document.getElementById(id);

  // ---------------------------------------------------------------------------------------
  // Bytes

  // The usual layout of a drawn picture: the counts, one space, CR LF, then the cells row after
  // row with nothing between rows, a filled cell as # and an empty one as a space.
  function drawingBytes(drawing) {
    const header = `${drawing.rows} ${drawing.columns} `;
    const bytes = new Uint8Array(header.length + 2 + drawing.rows * drawing.columns);
    let at = 0;
    for (const ch of header) bytes[at++] = ch.charCodeAt(0);
    bytes[at++] = CR;
    bytes[at++] = LF;
    for (let row = 1; row <= drawing.rows; ++row) {
      for (let column = 1; column <= drawing.columns; ++column) {
        bytes[at++] = drawing.cells[cellIndex(row, column)] ? 35 : SP;
      }
    }
    return bytes;
  }

  function cellIndex(row, column) {
    return (row - 1) * MAX_COUNT + (column - 1);
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // The JSON gives byte strings with one character per byte (codes 0 to 255).
  function stringBytes(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
    return bytes;
  }

  // A byte for a reader, in the README's notation.
  function byteName(byte) {
    switch (byte) {
      case SP: return "SP";
      case CR: return "CR";
      case LF: return "LF";
      case 9: return "TAB";
      case 0: return "NUL";
      case 26: return "SUB";
      default:
        if (byte > 32 && byte < 127) return String.fromCharCode(byte);
        return "0x" + byte.toString(16).toUpperCase().padStart(2, "0");
    }
  }

  // Bytes as the README writes a file: runs of printable characters together, others by name.
  function bytesWords(bytes) {
    const words = [];
    let run = "";
    for (const byte of bytes) {
      if (byte > 32 && byte < 127) {
        run += String.fromCharCode(byte);
        continue;
      }
      if (run) words.push(run);
      run = "";
      words.push(byteName(byte));
    }
    if (run) words.push(run);
    return words.join(" ");
  }

  // A line of text as it reads, its control bytes by name: the stop message and its CR LF.
  function textWords(bytes) {
    let text = "";
    for (const byte of bytes) {
      text += byte >= 32 && byte < 127 ? String.fromCharCode(byte) : ` ${byteName(byte)}`;
    }
    return text;
  }

  function toBase64Url(bytes) {
    let binary = "";
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  function fromBase64Url(text) {
    const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
    return stringBytes(binary);
  }

  function hexBytes(hex) {
    const bytes = new Uint8Array(hex.length / 2);
    for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
    return bytes;
  }

  // ---------------------------------------------------------------------------------------
  // The program

  let core = null;

  // The JSON text as the program wrote it, byte for byte what figures-explain --json prints.
  function explainBytes(bytes) {
    const at = core._malloc(Math.max(bytes.length, 1));
    core.HEAPU8.set(bytes, at);
    const text = core.UTF8ToString(core._explainBytes(at, bytes.length));
    core._free(at);
    return text;
  }

  // ---------------------------------------------------------------------------------------
  // State

  const state = {
    bytes: new Uint8Array(0),
    source: "",
    report: null,
    reportText: "",
    // The editor's picture; cells outside the counts are kept, so shrinking and growing again
    // loses nothing.
    drawing: { rows: 2, columns: 5, cells: new Uint8Array(MAX_COUNT * MAX_COUNT) },
    drawable: true, // the bytes are the usual layout of the drawing
    readPicture: null, // the picture as read: {rows, columns, filled: Set of "row,column"}
    frames: [],
    frame: 0,
    playing: null,
    active: { row: 1, column: 1 },
  };

  const key = (row, column) => `${row},${column}`;

  // The picture as the run read it, from the JSON alone: every filled cell of the picture ends up
  // taken by exactly one figure, so the figures' cells are the filled cells.
  function pictureRead(report) {
    if (!report.summary || report.rows === null) return null;
    const filled = new Set();
    for (const figure of report.figures) {
      for (const [row, column] of figure.cells) filled.add(key(row, column));
    }
    return { rows: report.rows, columns: report.columns, filled };
  }

  // Takes new bytes: runs them through the program and shows everything again.
  function setBytes(bytes, source, options = {}) {
    if (pending !== null) {
      cancelAnimationFrame(pending);
      pending = null;
    }
    state.bytes = bytes;
    state.source = source;
    state.reportText = explainBytes(bytes);
    state.report = JSON.parse(state.reportText);
    state.readPicture = pictureRead(state.report);
    const read = state.readPicture;
    state.drawable = false;
    if (read && read.rows <= MAX_COUNT && read.columns <= MAX_COUNT) {
      const drawing = { rows: read.rows, columns: read.columns, cells: new Uint8Array(MAX_COUNT * MAX_COUNT) };
      for (const cell of read.filled) {
        const [row, column] = cell.split(",").map(Number);
        drawing.cells[cellIndex(row, column)] = 1;
      }
      if (sameBytes(drawingBytes(drawing), bytes)) {
        state.drawable = true;
        if (!options.keepDrawing) state.drawing = drawing;
      }
    }
    showAll();
    // How many pictures the page has run, for anyone waiting on a change to be shown.
    document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
  }

  function drawingChanged() {
    setBytes(drawingBytes(state.drawing), "drawn picture", { keepDrawing: true });
  }

  // ---------------------------------------------------------------------------------------
  // Showing the picture and the bytes

  function showAll() {
    showSource();
    showEditor();
    showBytes();
    showHeader();
    showWarnings();
    showResult();
    buildWalk();
    showShare();
    showJson();
  }

  // The JSON is long for a large picture: it is put in only while it is open.
  function showJson() {
    $("json").textContent = $("json-view").open ? state.reportText : "";
  }

  function showSource() {
    const count = state.bytes.length;
    let text = `${state.source}: ${count} byte${count === 1 ? "" : "s"}`;
    text += state.drawable
      ? ", in the usual layout (the counts, one space, CR LF, then the cells with no line ends between rows)."
      : ", kept exactly as they are.";
    $("source").textContent = text;
  }

  let editorShape = "";

  function editorPicture() {
    if (state.drawable) return state.drawing;
    const read = state.readPicture;
    if (!read || read.rows > MAX_COUNT || read.columns > MAX_COUNT) return null;
    const cells = new Uint8Array(MAX_COUNT * MAX_COUNT);
    for (const cell of read.filled) {
      const [row, column] = cell.split(",").map(Number);
      cells[cellIndex(row, column)] = 1;
    }
    return { rows: read.rows, columns: read.columns, cells };
  }

  function showEditor() {
    const editor = $("editor");
    const picture = editorPicture();
    $("rows").disabled = !state.drawable;
    $("columns").disabled = !state.drawable;
    $("redraw-note").hidden = state.drawable || picture === null;
    editor.classList.toggle("readonly", !state.drawable);
    editor.setAttribute("aria-readonly", String(!state.drawable));
    if (picture === null) {
      editorShape = "";
      $("rows").value = "";
      $("columns").value = "";
      editor.replaceChildren();
      const none = document.createElement("p");
      none.className = "note";
      none.textContent = "No picture: the run stops before it reads the cells.";
      editor.append(none);
      return;
    }
    $("rows").value = picture.rows;
    $("columns").value = picture.columns;
    const shape = `${picture.rows}x${picture.columns}`;
    if (shape !== editorShape) {
      editorShape = shape;
      editor.replaceChildren();
      const size = Math.max(8, Math.min(26, Math.floor(520 / Math.max(picture.columns, 1))));
      editor.style.setProperty("--cell", `${size}px`);
      editor.style.gridTemplateColumns = `repeat(${picture.columns}, var(--cell))`;
      for (let row = 1; row <= picture.rows; ++row) {
        const line = document.createElement("div");
        line.setAttribute("role", "row");
        line.className = "editor-row";
        for (let column = 1; column <= picture.columns; ++column) {
          const cell = document.createElement("div");
          cell.className = "cell";
          cell.id = `cell-${row}-${column}`;
          cell.setAttribute("role", "gridcell");
          cell.dataset.row = row;
          cell.dataset.column = column;
          line.append(cell);
        }
        editor.append(line);
      }
      if (picture.rows === 0 || picture.columns === 0) {
        const none = document.createElement("p");
        none.className = "note";
        none.textContent = "No cells: with a count of 0 the header announces none.";
        editor.append(none);
      }
    }
    for (const cell of editor.querySelectorAll(".cell")) {
      const filled = picture.cells[cellIndex(+cell.dataset.row, +cell.dataset.column)] === 1;
      cell.classList.toggle("filled", filled);
      cell.setAttribute("aria-label",
        `row ${cell.dataset.row}, column ${cell.dataset.column}, ${filled ? "filled" : "empty"}`);
    }
    showActiveCell();
  }

  function showActiveCell() {
    const editor = $("editor");
    const picture = editorPicture();
    if (!picture || picture.rows === 0 || picture.columns === 0) {
      editor.removeAttribute("aria-activedescendant");
      return;
    }
    state.active.row = Math.min(Math.max(state.active.row, 1), picture.rows);
    state.active.column = Math.min(Math.max(state.active.column, 1), picture.columns);
    for (const old of editor.querySelectorAll(".cell.active")) old.classList.remove("active");
    const id = `cell-${state.active.row}-${state.active.column}`;
    $(id).classList.add("active");
    editor.setAttribute("aria-activedescendant", id);
  }

  // A drawn cell shows at once; the run follows within the next frame, so that a drag over a
  // large picture runs it once per frame rather than once per cell.
  function setCell(row, column, filled) {
    const index = cellIndex(row, column);
    if (state.drawing.cells[index] === (filled ? 1 : 0)) return;
    state.drawing.cells[index] = filled ? 1 : 0;
    const cell = $(`cell-${row}-${column}`);
    if (cell) cell.classList.toggle("filled", filled);
    if (pending === null) {
      pending = requestAnimationFrame(() => {
        pending = null;
        drawingChanged();
      });
    }
  }

  let pending = null;

  // Where each byte went, from the header as the JSON reports it.
  function byteRoles(report, length) {
    const roles = new Array(length).fill("passed");
    const header = report.header;
    const mark = (from, count, role) => {
      for (let at = from; at < Math.min(from + count, length); ++at) roles[at] = role;
    };
    for (const count of [header.rows, header.columns]) {
      if (count) mark(count.offset, count.bytes.length, "count");
    }
    if (header.discarded) mark(header.discarded.offset, 1, "discarded");
    if (header.skip) mark(header.skip.offset, header.skip.bytes.length, "skip");
    if (header.cellsOffset !== null) {
      const cells = report.summary ? report.rows * report.columns : 0;
      mark(header.cellsOffset, cells, "cell");
      mark(header.cellsOffset + cells, length, "left");
    } else {
      const last = [header.rows, header.columns].filter(Boolean).pop();
      mark(last ? last.offset + last.bytes.length : 0, length, "left");
    }
    return roles;
  }

  const BYTES_SHOWN = 4000;

  function showBytes() {
    const view = $("bytes");
    view.replaceChildren();
    const roles = byteRoles(state.report, state.bytes.length);
    const shown = Math.min(state.bytes.length, BYTES_SHOWN);
    for (let at = 0; at < shown; ++at) {
      const span = document.createElement("span");
      span.className = `byte ${roles[at]}`;
      span.textContent = byteName(state.bytes[at]);
      span.title = `offset ${at}: ${byteName(state.bytes[at])}, ${roleWords[roles[at]]}`;
      view.append(span);
      if (state.bytes[at] === LF) view.append(document.createElement("br"));
    }
    if (shown < state.bytes.length) {
      view.append(document.createTextNode(` … ${state.bytes.length - shown} more bytes`));
    }
    if (state.bytes.length === 0) view.textContent = "(empty file)";
  }

  const roleWords = {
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

  function showHeader() {
    const report = state.report;
    const header = report.header;
    const list = $("header");
    list.replaceChildren();
    const add = (text) => {
      const item = document.createElement("li");
      item.textContent = text;
      list.append(item);
    };
    // Code 106 tells that the last count read is no number.
    const refused = report.status === 106 && report.rows === null ? (header.columns || header.rows) : null;
    const count = (name, read) => {
      if (!read) return;
      if (read.bytes.length === 0) {
        add(`${name}: the data ends before the count, which reads as 0`);
        return;
      }
      const bytes = stringBytes(read.bytes);
      let text = `${name}: ${bytesWords(bytes)} at ${offsets(read.offset, bytes.length)}, `;
      if (read === refused) text += "not a number";
      else if (read.value === read.kept) text += `${read.kept}`;
      else text += `${read.value}, which keeps its low 16 bits: ${read.kept}`;
      add(text);
    };
    count("row count", header.rows);
    count("column count", header.columns);
    if (report.rows === null) {
      if (report.message) add(`the run stops here: ${report.message.trim()}`);
      return;
    }
    if (header.discarded) {
      add(`discarded after the second count: ${byteName(header.discarded.bytes.charCodeAt(0))} at offset ${header.discarded.offset}`);
    } else {
      add("discarded after the second count: nothing, the data has ended");
    }
    const skip = stringBytes(header.skip.bytes);
    add(`line skip: took ${skip.length} byte${skip.length === 1 ? "" : "s"}` +
      (skip.length ? ` (${bytesWords(skip)}) at ${offsets(header.skip.offset, skip.length)}` : "") +
      `, ended at ${header.skip.end}`);
    const cells = report.rows * report.columns;
    add(`cells start at offset ${header.cellsOffset}: ${report.rows} × ${report.columns} = ${cells} cell${cells === 1 ? "" : "s"}`);
    if (!report.summary && report.message) add(`the run stops here: ${report.message.trim()}`);
  }

  function showWarnings() {
    const list = $("warnings");
    list.replaceChildren();
    for (const warning of state.report.warnings) {
      const item = document.createElement("li");
      item.dataset.kind = warning.kind;
      const kind = document.createElement("strong");
      kind.textContent = warning.kind;
      item.append(kind, `: ${warning.text}`);
      list.append(item);
    }
    if (state.report.warnings.length === 0) appendNone(list, "none");
  }

  // The one item of a list that has nothing to list.
  function appendNone(list, words) {
    const item = document.createElement("li");
    item.className = "none";
    item.textContent = words;
    list.append(item);
  }

  function showResult() {
    const report = state.report;
    let result;
    if (report.result === null) result = "(not created)";
    else if (report.result === "") result = "(created, left empty)";
    else result = bytesWords(stringBytes(report.result));
    $("result").textContent = result;
    $("message").textContent = report.message === null ? "(nothing)" : textWords(stringBytes(report.message));
    $("status").textContent = String(report.status);
    $("download-res").disabled = report.result === null;
  }

  function showShare() {
    const address = new URL(window.location.href);
    address.hash = `dat=${toBase64Url(state.bytes)}`;
    if (window.location.hash !== address.hash) history.replaceState(null, "", address.href);
    $("share-link").value = address.href;
  }

  // ---------------------------------------------------------------------------------------
  // The walk

  // Each frame is one moment of the walk: a figure's start, one of its moves, its end, and at
  // last the summary. What a frame changes on the grid is worked out from the JSON's lists.
  function makeFrames(report) {
    const frames = [];
    const read = state.readPicture;
    if (!read) return frames;
    for (const figure of report.figures) {
      const mine = new Set(figure.cells.map(([row, column]) => key(row, column)));
      const taken = new Set([key(figure.row, figure.column)]);
      const first = [figure.row, figure.column];
      frames.push({ kind: "start", figure, cursor: first, lastStep: figure.carriedStep, size: 1,
        took: key(figure.row, figure.column), taken: 1 });
      let last = frames[frames.length - 1];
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

  function figureColour(number) {
    return `hsl(${Math.floor((number - 1) * 137.508) % 360},70%,72%)`;
  }

  const SVG = "http://www.w3.org/2000/svg";

  function svgElement(name, attributes) {
    const element = document.createElementNS(SVG, name);
    for (const [attribute, value] of Object.entries(attributes)) element.setAttribute(attribute, value);
    return element;
  }

  let grid = null; // the drawn grid: cell elements by key, the layers for marks and paths

  function buildWalk() {
    stopPlaying();
    const report = state.report;
    state.frames = makeFrames(report);
    const svg = $("walk-grid");
    svg.replaceChildren();
    grid = null;
    const read = state.readPicture;
    const controls = $("walk-controls").querySelectorAll("button, select");
    for (const control of controls) control.disabled = state.frames.length === 0;
    $("walk-position").disabled = state.frames.length === 0;
    $("walk-position").max = Math.max(state.frames.length - 1, 0);
    buildStepList();
    if (!read || read.rows === 0 || read.columns === 0) {
      svg.setAttribute("viewBox", "0 0 10 10");
      svg.style.display = "none";
      state.frame = Math.max(state.frames.length - 1, 0);
      showFrame();
      return;
    }
    svg.style.display = "";
    // One row and one column beyond the picture: the walk may take cells there.
    const rows = read.rows + 1;
    const columns = read.columns + 1;
    const size = Math.max(9, Math.min(44, Math.floor(560 / columns)));
    const left = 24;
    const top = 20;
    svg.setAttribute("viewBox", `0 0 ${left + columns * size + 4} ${top + rows * size + 4}`);
    svg.style.maxWidth = `${left + columns * size + 4}px`;
    grid = { size, left, top, cells: new Map(), marks: svgElement("g", {}), path: svgElement("g", {}) };
    const defs = svgElement("defs", {});
    const marker = svgElement("marker", { id: "arrow", viewBox: "0 0 10 10", refX: "9", refY: "5",
      markerWidth: "6", markerHeight: "6", orient: "auto-start-reverse" });
    marker.append(svgElement("path", { d: "M0 0 L10 5 L0 10 z", fill: "#222" }));
    const hatch = svgElement("pattern", { id: "beyond", width: "6", height: "6",
      patternUnits: "userSpaceOnUse", patternTransform: "rotate(45)" });
    hatch.append(svgElement("rect", { width: "6", height: "6", fill: "#f1f1f1" }),
      svgElement("line", { x1: "0", y1: "0", x2: "0", y2: "6", stroke: "#d4d4d4", "stroke-width": "2" }));
    defs.append(marker, hatch);
    svg.append(defs);
    const labelEvery = columns > 30 || rows > 30 ? 5 : 1;
    for (let column = 1; column <= columns; ++column) {
      if (column % labelEvery && column !== 1) continue;
      const label = svgElement("text", { x: left + (column - 0.5) * size, y: top - 6, class: "axis" });
      label.textContent = column;
      svg.append(label);
    }
    for (let row = 1; row <= rows; ++row) {
      if (row % labelEvery && row !== 1) continue;
      const label = svgElement("text", { x: left - 5, y: top + (row - 0.5) * size + 4, class: "axis end" });
      label.textContent = row;
      svg.append(label);
    }
    for (let row = 1; row <= rows; ++row) {
      for (let column = 1; column <= columns; ++column) {
        const beyond = row > read.rows || column > read.columns;
        const rect = svgElement("rect", { x: left + (column - 1) * size, y: top + (row - 1) * size,
          width: size, height: size, class: "grid-cell" });
        rect.dataset.row = row;
        rect.dataset.column = column;
        rect.dataset.base = beyond ? "border" : read.filled.has(key(row, column)) ? "filled" : "empty";
        svg.append(rect);
        grid.cells.set(key(row, column), rect);
      }
    }
    grid.first = svgElement("rect", { width: size - 4, height: size - 4, class: "first-cell" });
    grid.cursor = svgElement("rect", { width: size - 2, height: size - 2, rx: size * 0.25, class: "cursor" });
    svg.append(grid.marks, grid.path, grid.first, grid.cursor);
    state.frame = state.frames.length - 1;
    showFrame();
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

  function where(row, column) {
    return `(${row}, ${column})`;
  }

  function beyondPicture(row, column) {
    const read = state.readPicture;
    return row > read.rows || column > read.columns;
  }

  // What the cell a move landed on was, for the words of a move without looking.
  function landing(frame) {
    const [row, column] = frame.step.to;
    if (frame.took) return ", and takes it";
    if (frame.blank) {
      return beyondPicture(row, column)
        ? ", a cell just beyond the picture, never filled; it is marked all the same"
        : ", an empty cell; it is marked all the same";
    }
    return ", a cell already taken";
  }

  function frameWords(frame) {
    const report = state.report;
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
              : `The cell below F is filled, so the path begins. First move, without looking: the cursor moves ${frame.lastStep} from F onto ${to}${landing(frame)}.`;
          case "down":
            return `Path: the cell below is filled: step down onto ${to} and take it; remember down.`;
          case "right":
            return `Path: the cell to the right is filled: step right onto ${to} and take it; remember right.`;
          case "up":
            return `Path: nothing is filled below or to the right, and the cell above is filled: step up onto ${to} and take it; size + 1 = ${step.size}. The remembered direction stays ${step.lastStep}.`;
          case "restart":
            return `Restart: the cell right of F is still filled. Size + 1 = ${step.size}. ` + (stays
              ? "The cursor goes back to F; the direction is none, so it stays there and takes nothing."
              : `The cursor goes back to F and moves ${step.lastStep} without looking, onto ${to}${landing(frame)}.`);
          default:
            return step.move;
        }
      }
      case "end": {
        const figure = frame.figure;
        const counted = report.summary.slots.some((slot) => slot.slot === figure.number);
        let text = `Figure ${figure.number} ends: size ${figure.size} = 1 + ${figure.upSteps} step${figure.upSteps === 1 ? "" : "s"} up + ` +
          `${figure.restarts} restart${figure.restarts === 1 ? "" : "s"}; ${frame.taken} cell${frame.taken === 1 ? "" : "s"} taken.`;
        if (!counted) text += ` It is not counted: figures numbered above the row count ${report.rows} are not.`;
        return text;
      }
      case "summary":
        return summaryWords(report);
      default:
        return "";
    }
  }

  function summaryWords(report) {
    const summary = report.summary;
    const p = summary.positiveCount;
    const sizes = report.figures.map((figure) => figure.size);
    let text = report.figures.length === 0
      ? "No figure: no cell is filled."
      : `Sizes: ${sizes.join(", ")}.`;
    text += ` P = ${p}: ${report.figureCount} figure${report.figureCount === 1 ? "" : "s"}, counting no more than the row count ${report.rows}.`;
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

  function stepLabel(frame) {
    switch (frame.kind) {
      case "start":
        return `figure ${frame.figure.number} starts at ${where(frame.figure.row, frame.figure.column)}, direction ${frame.lastStep}`;
      case "move": {
        const step = frame.step;
        return `${moveWords[step.move]} ${where(step.from[0], step.from[1])} → ${where(step.to[0], step.to[1])}, direction ${step.lastStep}, size ${step.size}`;
      }
      case "end":
        return `figure ${frame.figure.number} ends, size ${frame.size}`;
      case "summary":
        return `summary: ${state.report.result ? bytesWords(stringBytes(state.report.result)) : state.report.message.trim()}`;
      default:
        return "";
    }
  }

  // The moves in the README's words; the JSON's own names stay on each item as data-move.
  const moveWords = {
    untested: "first move without looking",
    down: "down",
    right: "right",
    up: "up",
    restart: "restart",
  };

  function buildStepList() {
    const list = $("steps");
    list.replaceChildren();
    state.frames.forEach((frame, index) => {
      const item = document.createElement("li");
      item.dataset.frame = index;
      item.dataset.kind = frame.kind;
      if (frame.figure) item.dataset.figure = frame.figure.number;
      if (frame.kind === "start") {
        item.dataset.at = `${frame.figure.row},${frame.figure.column}`;
        item.dataset.lastStep = frame.lastStep;
      }
      if (frame.kind === "end") item.dataset.size = frame.size;
      if (frame.kind === "move") {
        item.dataset.move = frame.step.move;
        item.dataset.from = frame.step.from.join(",");
        item.dataset.to = frame.step.to.join(",");
        item.dataset.lastStep = frame.step.lastStep;
        item.dataset.size = frame.step.size;
      }
      item.textContent = stepLabel(frame);
      if (frame.figure) item.style.setProperty("--figure", figureColour(frame.figure.number));
      list.append(item);
    });
    if (state.frames.length === 0) appendNone(list, "No walk: the run stops before it reads the cells.");
  }

  function showFrame() {
    const frames = state.frames;
    const frame = frames[state.frame];
    $("walk-position").value = state.frame;
    for (const item of $("steps").querySelectorAll("li[aria-current]")) item.removeAttribute("aria-current");
    const item = $("steps").querySelector(`li[data-frame="${state.frame}"]`);
    if (item) {
      item.setAttribute("aria-current", "step");
      const list = $("steps");
      const top = item.offsetTop - list.offsetTop;
      if (top < list.scrollTop || top > list.scrollTop + list.clientHeight - item.offsetHeight) {
        list.scrollTop = top - list.clientHeight / 2;
      }
    }
    if (!frame) {
      for (const id of ["walk-step", "walk-figure", "walk-cursor", "walk-direction", "walk-size", "walk-taken"]) $(id).textContent = "–";
      $("walk-text").textContent = state.report.message
        ? `No walk: the run stops before it reads the cells (${state.report.message.trim()}).`
        : "";
      return;
    }
    $("walk-step").textContent = `${state.frame + 1} of ${frames.length}`;
    const figure = frame.figure;
    $("walk-figure").textContent = figure ? `${figure.number} of ${state.report.figures.length}` : "–";
    $("walk-cursor").textContent = frame.cursor ? where(frame.cursor[0], frame.cursor[1]) : "–";
    $("walk-direction").textContent = frame.lastStep || "–";
    $("walk-size").textContent = frame.size === undefined ? "–" : String(frame.size);
    $("walk-taken").textContent = frame.taken === undefined ? "–" : String(frame.taken);
    $("walk-text").textContent = frameWords(frame);
    $("walk-play").textContent = state.playing ? "⏸ Pause" : "▶ Play";
    if (grid) drawFrame();
  }

  function drawFrame() {
    const frames = state.frames;
    const frame = frames[state.frame];
    const owner = new Map();
    const blanks = new Set();
    for (let index = 0; index <= state.frame; ++index) {
      const done = frames[index];
      if (done.took) owner.set(done.took, done.figure.number);
      if (done.blank) blanks.add(done.blank);
    }
    for (const [cell, rect] of grid.cells) {
      const number = owner.get(cell);
      rect.setAttribute("class", `grid-cell ${number ? "taken" : rect.dataset.base}`);
      rect.style.fill = number ? figureColour(number) : "";
    }
    grid.marks.replaceChildren();
    for (const cell of blanks) {
      const [row, column] = cell.split(",").map(Number);
      const [x, y] = centre(row, column);
      const plus = svgElement("text", { x, y: y + grid.size * 0.22, class: "mark" });
      plus.textContent = "+";
      grid.marks.append(plus);
    }
    grid.path.replaceChildren();
    const current = frame.figure;
    if (current) {
      for (const step of current.steps.slice(0, frame.kind === "move" ? frame.index + 1 : frame.kind === "end" ? current.steps.length : 0)) {
        grid.path.append(arrow(step));
      }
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

  function goTo(index) {
    if (state.frames.length === 0) return;
    state.frame = Math.min(Math.max(index, 0), state.frames.length - 1);
    showFrame();
  }

  function stopPlaying() {
    if (state.playing) clearInterval(state.playing);
    state.playing = null;
    $("walk-play").textContent = "▶ Play";
  }

  function play() {
    if (state.playing) {
      stopPlaying();
      return;
    }
    if (state.frames.length === 0) return;
    if (state.frame >= state.frames.length - 1) goTo(0);
    state.playing = setInterval(() => {
      if (state.frame >= state.frames.length - 1) {
        stopPlaying();
        return;
      }
      goTo(state.frame + 1);
    }, Number($("walk-speed").value));
    showFrame();
  }

  // ---------------------------------------------------------------------------------------
  // Controls

  function countValue(input) {
    const value = Number(input.value);
    if (input.value === "" || !Number.isInteger(value)) return null;
    return Math.min(Math.max(value, 0), MAX_COUNT);
  }

  function setUp() {
    for (const [id, field] of [["rows", "rows"], ["columns", "columns"]]) {
      $(id).addEventListener("input", () => {
        const value = countValue($(id));
        if (value === null || !state.drawable || value === state.drawing[field]) return;
        state.drawing[field] = value;
        drawingChanged();
      });
      $(id).addEventListener("change", () => {
        if (state.drawable) $(id).value = state.drawing[field];
      });
    }
    // Clear also leaves a file for an empty drawing of its size, or of the last drawing's.
    $("clear").addEventListener("click", () => {
      const picture = editorPicture();
      if (picture) state.drawing = picture;
      state.drawing.cells.fill(0);
      setBytes(drawingBytes(state.drawing), "drawn picture");
    });

    const pictures = $("pictures");
    (window.FIGURES_PICTURES || []).forEach((picture, index) => {
      const option = document.createElement("option");
      option.value = String(index);
      option.textContent = `${picture.name}: ${picture.words}`;
      pictures.append(option);
    });
    pictures.addEventListener("change", () => {
      const picture = window.FIGURES_PICTURES[Number(pictures.value)];
      if (picture) setBytes(hexBytes(picture.hex), `ready-made picture "${picture.name}"`);
      pictures.value = "";
    });

    $("open-file").addEventListener("change", async (event) => {
      const file = event.target.files[0];
      if (!file) return;
      setBytes(new Uint8Array(await file.arrayBuffer()), `file ${file.name}`);
      event.target.value = "";
    });
    const panel = $("picture-panel");
    panel.addEventListener("dragover", (event) => event.preventDefault());
    panel.addEventListener("drop", async (event) => {
      event.preventDefault();
      const file = event.dataTransfer.files[0];
      if (file) setBytes(new Uint8Array(await file.arrayBuffer()), `file ${file.name}`);
    });

    const readText = () => {
      const lineEnd = $("line-ends").value === "crlf" ? "\r\n" : "\n";
      const text = $("text").value.replace(/\r\n|\r|\n/g, lineEnd);
      const name = lineEnd === "\r\n" ? "CR LF" : "LF";
      setBytes(new TextEncoder().encode(text), `typed text with ${name} line ends`);
    };
    $("text").addEventListener("input", readText);
    $("line-ends").addEventListener("change", readText);

    $("redraw").addEventListener("click", () => {
      const picture = editorPicture();
      if (!picture) return;
      state.drawing = picture;
      setBytes(drawingBytes(picture), "drawn picture");
    });

    $("download-dat").addEventListener("click", () => download(state.bytes, "test.dat"));
    $("download-res").addEventListener("click", () => {
      if (state.report.result !== null) download(stringBytes(state.report.result), "test.res");
    });
    $("copy-link").addEventListener("click", async () => {
      const field = $("share-link");
      try {
        await navigator.clipboard.writeText(field.value);
      } catch (error) {
        field.select();
        document.execCommand("copy");
      }
    });
    window.addEventListener("hashchange", () => {
      const bytes = bytesFromAddress();
      if (bytes && !sameBytes(bytes, state.bytes)) setBytes(bytes, "shared picture");
    });

    $("json-view").addEventListener("toggle", showJson);

    setUpEditor();
    setUpWalk();
  }

  function download(bytes, name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  function setUpEditor() {
    const editor = $("editor");
    let painting = null; // the state a drag gives every cell it crosses
    const cellAt = (event) => {
      const element = document.elementFromPoint(event.clientX, event.clientY);
      return element && element.closest ? element.closest("#editor .cell") : null;
    };
    editor.addEventListener("pointerdown", (event) => {
      const cell = cellAt(event);
      if (!cell || !state.drawable || event.button !== 0) return;
      event.preventDefault();
      editor.focus();
      const row = +cell.dataset.row;
      const column = +cell.dataset.column;
      state.active = { row, column };
      painting = state.drawing.cells[cellIndex(row, column)] !== 1;
      editor.setPointerCapture(event.pointerId);
      setCell(row, column, painting);
      showActiveCell();
    });
    editor.addEventListener("pointermove", (event) => {
      if (painting === null) return;
      const cell = cellAt(event);
      if (cell) setCell(+cell.dataset.row, +cell.dataset.column, painting);
    });
    const stop = () => {
      painting = null;
    };
    editor.addEventListener("pointerup", stop);
    editor.addEventListener("pointercancel", stop);
    editor.addEventListener("keydown", (event) => {
      const picture = editorPicture();
      if (!picture || picture.rows === 0 || picture.columns === 0) return;
      const active = state.active;
      const moves = {
        ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1],
      };
      if (moves[event.key]) {
        active.row += moves[event.key][0];
        active.column += moves[event.key][1];
      } else if (event.key === "Home") {
        active.column = 1;
      } else if (event.key === "End") {
        active.column = picture.columns;
      } else if (state.drawable && (event.key === " " || event.key === "Enter")) {
        setCell(active.row, active.column, state.drawing.cells[cellIndex(active.row, active.column)] !== 1);
      } else if (state.drawable && event.key === "#") {
        setCell(active.row, active.column, true);
      } else if (state.drawable && (event.key === "." || event.key === "Delete" || event.key === "Backspace")) {
        setCell(active.row, active.column, false);
      } else {
        return;
      }
      event.preventDefault();
      showActiveCell();
    });
  }

  function setUpWalk() {
    $("walk-first").addEventListener("click", () => { stopPlaying(); goTo(0); });
    $("walk-back").addEventListener("click", () => { stopPlaying(); goTo(state.frame - 1); });
    $("walk-forward").addEventListener("click", () => { stopPlaying(); goTo(state.frame + 1); });
    $("walk-last").addEventListener("click", () => { stopPlaying(); goTo(state.frames.length - 1); });
    $("walk-play").addEventListener("click", play);
    $("walk-speed").addEventListener("change", () => {
      if (state.playing) {
        stopPlaying();
        play();
      }
    });
    $("walk-position").addEventListener("input", () => { stopPlaying(); goTo(Number($("walk-position").value)); });
    $("steps").addEventListener("click", (event) => {
      const item = event.target.closest("li[data-frame]");
      if (item) { stopPlaying(); goTo(Number(item.dataset.frame)); }
    });
    $("walk-panel").addEventListener("keydown", (event) => {
      if (event.target.closest("select, input")) return;
      const keys = { ArrowLeft: -1, ArrowRight: 1 };
      if (keys[event.key]) { stopPlaying(); goTo(state.frame + keys[event.key]); }
      else if (event.key === "Home") { stopPlaying(); goTo(0); }
      else if (event.key === "End") { stopPlaying(); goTo(state.frames.length - 1); }
      else if (event.key === "p" || event.key === "P") play();
      else return;
      event.preventDefault();
    });
  }

  function bytesFromAddress() {
    const match = /^#dat=([A-Za-z0-9_-]*)$/.exec(window.location.hash);
    if (!match) return null;
    try {
      return fromBase64Url(match[1]);
    } catch (error) {
      return null;
    }
  }

  window.createFiguresCore().then((module) => {
    core = module;
    setUp();
    const shared = bytesFromAddress();
    if (shared) {
      setBytes(shared, "shared picture");
    } else {
      const bars = (window.FIGURES_PICTURES || []).find((picture) => picture.name === "bars");
      if (bars) setBytes(hexBytes(bars.hex), `ready-made picture "bars"`);
      else drawingChanged();
    }
    document.body.dataset.ready = "true";
  });
})();
