// The playground page: its one state, the changes of its picture with their undo and redo, and
// the views. Every fact it shows comes from the program's own code, which runs in a worker
// (run_client.mjs): the picture's bytes go in, figures-explain's JSON comes out, and the page's
// thread never runs the WebAssembly. Each view is drawn again only when what it shows has
// changed.
import { cellIndex, drawingBytes, emptyCells, fragmentPicture, hexBytes, sameBytes, takePageWords,
  textOf } from "./bytes.mjs";
import { createEditor } from "./editor.mjs";
import { createHistory, UNDO_BYTES, UNDO_STEPS } from "./history.mjs";
import { createPictureControls, UNREADABLE } from "./picture_controls.mjs";
import { createRunClient } from "./run_client.mjs";
import { showBytes, showHeader, showJson, showResult, showSource, showWarnings, watchByteView } from "./run_view.mjs";
import { createShare } from "./share.mjs";
import { createStepList } from "./step_list.mjs";
import { pictureRead, readDrawing } from "./view_model.mjs";
import { createWalk } from "./walk.mjs";
import { createWalkControls } from "./walk_controls.mjs";
import { walkFrames } from "./walk_model.mjs";

const $ = (id) => document.getElementById(id);

const state = {
  bytes: new Uint8Array(0), // the picture, as it is now
  source: "",
  picked: null, // the ready-made picture it is, unchanged, by its place in the list
  // The editor's picture; cells outside the counts are kept, so shrinking and growing again
  // loses nothing. Made once the grid's side is known.
  drawing: null,
  drawingVersion: 0, // counts changes made to the drawing in place
  drawable: true, // the bytes are the usual layout of the drawing
  typed: null, // the bytes last taken from the text box
  notice: null, // what the page has to say of the address it was given
  keepAddress: false, // the address is left as it was given until the picture changes
  // The run shown: {bytes, source, report, reportText, read, readDrawing, drawable, frames}; the
  // picture's newest run once the worker has answered.
  shown: null,
  frame: 0,
  playing: null,
  jsonOpen: false,
};

let editor = null;
let walk = null;
let list = null;
let share = null;
let client = null;
let walkControls = null;
let pictureControls = null;
const asked = new Map(); // run -> {bytes, source}, for the runs not answered yet

// The picture the editor shows: the drawing, or the picture as read.
const editorPicture = () => (state.drawable ? state.drawing : state.shown && state.shown.readDrawing);

// Undo and redo: each entry is the picture as it was, with a copy of the drawing.
const history = createHistory({ sizeOf: (picture) => picture.bytes.length + picture.drawing.cells.length });
const present = () => ({ bytes: state.bytes, source: state.source, picked: state.picked,
  drawing: { ...state.drawing, cells: state.drawing.cells.slice() } });

const samePicture = (a, b) => a.source === b.source && a.picked === b.picked && sameBytes(a.bytes, b.bytes) &&
  a.drawing.rows === b.drawing.rows && a.drawing.columns === b.drawing.columns && sameBytes(a.drawing.cells, b.drawing.cells);

// A change of the picture: one step of the undo, or a part of the growing one of its group; a
// change that leaves the picture as it was is none.
function change(apply, group = null) {
  const before = present();
  apply();
  if (!samePicture(before, present())) history.change(before, group);
  render();
}

function restore(picture) {
  state.drawing = picture.drawing;
  state.typed = null;
  ++state.drawingVersion;
  request(picture.bytes, picture.source, { picked: picture.picked,
    drawn: sameBytes(drawingBytes(picture.drawing), picture.bytes) });
}

function undo() {
  const picture = history.undo(present());
  if (picture) restore(picture);
}

function redo() {
  const picture = history.redo(present());
  if (picture) restore(picture);
}

// The bytes are now the picture: run them, and show them once the worker answers. A drawing's
// bytes are drawable, so the editor shows the drawing at once.
function request(bytes, source, options = {}) {
  walkControls.stopTimer();
  state.notice = options.notice || null;
  state.keepAddress = Boolean(options.notice);
  state.bytes = bytes;
  state.source = source;
  state.picked = options.picked === undefined ? null : options.picked;
  if (options.drawn) state.drawable = true;
  document.body.dataset.running = "true";
  const run = client.run(bytes);
  asked.set(run, { bytes, source });
  render();
}

const count = (name) => Number(document.body.dataset[name] || 0);

// An answer of the worker: shown at once. Only the newest run's changes the editor's drawing
// and counts in data-runs once the page shows it whole (a walk of a new grid a frame later),
// for anyone waiting on a change; a run asked for later is on its way otherwise. While a
// picture is still to be run or shown, data-running says so.
function answered(run, reportText) {
  const { bytes, source } = asked.get(run);
  for (const older of asked.keys()) if (older <= run) asked.delete(older);
  const report = JSON.parse(reportText);
  const read = pictureRead(report);
  const drawing = readDrawing(read);
  const drawable = drawing !== null && sameBytes(drawingBytes(drawing), bytes);
  // The walk's frames are made when the walk is first drawn, which for a new grid is after the
  // frame that shows the picture.
  let frames = null;
  state.shown = { bytes, source, report, reportText, read, readDrawing: drawing, drawable,
    get frames() {
      if (frames === null) frames = walkFrames(report);
      return frames;
    } };
  state.frame = Math.max((report.frames || []).length - 1, 0);
  const walkShown = walkDrawn(read);
  const newest = run === client.latest();
  if (newest) {
    state.drawable = drawable;
    if (drawable && !sameBytes(drawingBytes(state.drawing), bytes)) {
      state.drawing = drawing;
      ++state.drawingVersion;
    }
  }
  render();
  if (!newest) return;
  walkShown.then(() => {
    if (run !== client.latest()) return;
    delete document.body.dataset.running;
    document.body.dataset.runs = String(count("runs") + 1);
    if (!document.body.dataset.ready) document.body.dataset.ready = "true";
  });
}

// A cell drawn shows at once, and the drawing runs at once; the worker takes the latest
// drawing whenever it is free, so that a drag over a large picture never waits on a queue.
let stroke = false; // a stroke has begun and changed no cell yet

function paint(row, column, filled) {
  const index = cellIndex(row, column);
  if (state.drawing.cells[index] === (filled ? 1 : 0)) return;
  // A stroke is one step, from its first cell changed.
  if (stroke) history.change(present());
  stroke = false;
  state.drawing.cells[index] = filled ? 1 : 0;
  editor.showOne(row, column);
  request(drawingBytes(state.drawing), "drawn picture", { drawn: true });
}

function setCount(field, value) {
  if (value === state.drawing[field]) return;
  change(() => {
    state.drawing[field] = value;
    ++state.drawingVersion;
    request(drawingBytes(state.drawing), "drawn picture", { drawn: true });
  }, `count ${field}`);
}

// A view drawn again only when one of its inputs is no longer the same value, and once it may
// be drawn (ready; its inputs are not asked for before).
function view(inputs, draw, ready = () => true) {
  let last = null;
  return () => {
    if (!ready()) return;
    const now = inputs();
    if (last && now.every((value, at) => value === last[at])) return;
    last = now;
    draw(...now);
  };
}

// A walk whose grid is made anew (the first picture, another size) is drawn in a task after the
// frame that shows the picture, so that neither task is long.
let walkHeld = null; // the walk waits: settles once it is drawn
const walkReady = () => walkHeld === null;

// Settles once the walk of the run shown is drawn, held for a frame when its grid is new.
function walkDrawn(read) {
  if (!walk.needsGrid(read)) return walkHeld || Promise.resolve();
  const held = new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => {
    if (walkHeld === held) {
      walkHeld = null;
      render();
    }
    resolve();
  }, 0)));
  walkHeld = held;
  return held;
}

// The text box follows the picture, unless the picture came from it: typing is left alone.
function showText(bytes) {
  if (bytes === state.typed) return;
  const text = textOf(bytes);
  $("text").value = text ? text.text : "";
  if (text && text.lineEnd) $("line-ends").value = text.lineEnd;
  $("text-note").hidden = text !== null;
}

function showNotice(notice) {
  $("notice").hidden = notice === null;
  $("notice").textContent = notice || "";
}

function showHistory({ undo: undoCount, redo: redoCount }) {
  $("undo").disabled = undoCount === 0;
  $("redo").disabled = redoCount === 0;
}

let views = [];

function setUpViews() {
  const shown = (name) => () => [state.shown[name]];
  views = [
    view(() => [state.shown.bytes, state.shown.source, state.shown.drawable], showSource),
    view(() => [editorPicture(), state.drawable, state.drawingVersion], (picture, drawable) => editor.show(picture, drawable)),
    view(() => [state.shown.report, state.shown.bytes], showBytes),
    view(shown("report"), showHeader),
    view(shown("report"), showWarnings),
    view(shown("report"), showResult),
    view(() => [state.shown.report, state.shown.read, state.shown.frames], (report, read, frames) => {
      walk.showRun(report, read, frames);
      list.showRun(report, frames);
      walkControls.showControls(frames.length);
    }, walkReady),
    view(() => [state.shown.frames, state.frame, state.playing !== null], (frames, index, playing) => {
      walk.showFrame(index, playing);
      list.showFrame(frames.length ? index : -1);
      walkControls.showPosition(index);
    }, walkReady),
    view(() => [state.bytes, state.keepAddress], (bytes, keepAddress) => share.follow(bytes, keepAddress)),
    view(() => [state.notice], showNotice),
    view(() => [state.bytes], showText),
    view(() => [state.shown.reportText, state.jsonOpen], showJson),
    view(() => [state.picked], () => pictureControls.showPicked()),
    view(() => Object.values(history.counts()), () => showHistory(history.counts())),
  ];
}

function render() {
  if (state.shown === null) return; // the first answer is on its way
  for (const draw of views) draw();
}

// Ctrl-Z undoes the last change of the picture, Ctrl-Shift-Z and Ctrl-Y redo it; in a field
// that edits text they stay the field's own.
function undoKeys(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
  const letter = event.key.toLowerCase();
  const isUndo = letter === "z" && !event.shiftKey;
  const isRedo = (letter === "z" && event.shiftKey) || (letter === "y" && !event.shiftKey);
  if (!isUndo && !isRedo) return;
  const field = event.target.closest && event.target.closest("textarea, input");
  if (field && !field.readOnly && field.type !== "range" && field.type !== "file") return;
  event.preventDefault();
  if (isUndo) undo();
  else redo();
}

// The first picture: the shared address's, else the ready-made "bars".
function firstPicture() {
  const shared = fragmentPicture(window.location.hash);
  if (shared && shared.bytes) return { bytes: shared.bytes, source: "shared picture", options: {}, shared: true };
  const ready = window.FIGURES_PICTURES || [];
  const bars = ready.findIndex((picture) => picture.name === "bars");
  const notice = shared && shared.broken ? `${UNREADABLE} Shown instead: the ready-made picture "bars".` : null;
  if (bars < 0) return { bytes: drawingBytes({ rows: 2, columns: 5, cells: [] }), source: "drawn picture", options: { notice, drawn: true } };
  return { bytes: hexBytes(ready[bars].hex), source: `ready-made picture "bars"`, options: { notice, picked: bars } };
}

// The worker starts at once and is asked for the first picture before it is ready; the page
// sets itself up once the program has given its words.
performance.mark("figures:script");
const first = firstPicture();
client = createRunClient(window.FIGURES_WORKER, {
  words(text) {
    performance.mark("figures:words");
    const words = JSON.parse(text);
    takePageWords(words);
    state.drawing = { rows: 2, columns: 5, cells: emptyCells() };
    editor = createEditor({
      paint,
      count: setCount,
      countDone: () => history.endGroup(),
      beforeChange: () => {
        stroke = true;
      },
    });
    walk = createWalk(Object.fromEntries(words.moves.map((look) => [look.move, look])));
    list = createStepList({ step: (index) => walkControls.stepTo(index) });
    share = createShare();
    walkControls = createWalkControls({ state, render });
    pictureControls = createPictureControls({ state, change, request, render, editorPicture,
      endGroup: () => history.endGroup(), focusGrid: () => $("editor").focus() });
    setUpViews();
    watchByteView();
    document.addEventListener("keydown", undoKeys);
    $("undo-bounds").textContent = `the last ${UNDO_STEPS} changes are kept, and up to ${UNDO_BYTES / 1048576} MiB of pictures`;
    $("undo").addEventListener("click", undo);
    $("redo").addEventListener("click", redo);
    // The first picture, asked for already, becomes the page's picture.
    Object.assign(state, { bytes: first.bytes, source: first.source, picked: first.options.picked ?? null,
      notice: first.options.notice || null, keepAddress: Boolean(first.options.notice) });
  },
  answer(run, reportText) {
    if (reportText === null) return; // the address held no picture
    if (run === firstRun) performance.mark("figures:answered");
    answered(run, reportText);
    if (run === firstRun) performance.mark("figures:drawn");
  },
  failed(words) {
    state.notice = `The program stopped: ${words}. Load the page again to go on.`;
    render();
  },
});
// The address's picture is run 0, asked for as the worker started.
const firstRun = first.shared ? 0 : client.run(first.bytes);
asked.set(firstRun, { bytes: first.bytes, source: first.source });
