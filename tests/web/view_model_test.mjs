// The playground's view model and bytes, without a browser: what the page works out from
// figures-explain's JSON (its frames read in order among it) is compared with what
// figures-explain itself prints for the same picture (its picture, its walk grid, each figure's
// cells taken, its summary), for every example and golden case; the bytes' roles, the share
// address, the undo's steps and bounds, the step list's window, the figures' starts, the
// grid's labels with tables of cases, and the run client with a worker of its own.
//   FIGURES_EXPLAIN=PROGRAM node --test view_model_test.mjs
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import assert from "node:assert/strict";

import { ADDRESS_LIMIT, TEXT_LIMIT, byteName, drawingBytes, emptyCells, cellIndex, fragmentPicture, gridSide,
  shareFragment, takePageWords, textOf } from "../../src/web/bytes.mjs";
import { explainedPageWords } from "./explained_words.mjs";
import { byteRoles, headerLines, isFilled, pictureRead, readDrawing, resultWords } from "../../src/web/view_model.mjs";
import { cellOf, createGridWalk, frameFacts, frameWords, key, nextFigure, previousFigure, stepsSoFar,
  walkFrames } from "../../src/web/walk_model.mjs";
import { createHistory } from "../../src/web/history.mjs";
import { createRunClient } from "../../src/web/run_client.mjs";
import { listWindow } from "../../src/web/step_list.mjs";
import { BAR_LIMIT, addressPlaces } from "../../src/web/share.mjs";
import { fittedSize, isLabelled, labelEvery } from "../../src/web/walk.mjs";

const project = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..", "..");
const explainProgram = process.env.FIGURES_EXPLAIN;
assert.ok(explainProgram, "FIGURES_EXPLAIN names the figures-explain to compare with");

const work = fs.mkdtempSync(path.join(os.tmpdir(), "figures-view-model-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));

// figures-explain on the bytes as test.dat, as text and as JSON.
function explain(bytes) {
  const folder = fs.mkdtempSync(path.join(work, "case-"));
  fs.writeFileSync(path.join(folder, "test.dat"), bytes);
  const run = (args) => {
    const result = spawnSync(explainProgram, args, { cwd: folder, encoding: "latin1", maxBuffer: 1 << 26, env: { ...process.env, NO_COLOR: "1" } });
    assert.ok(result.status === 0 || result.status === 1, `figures-explain: ${result.stderr}`);
    return result.stdout;
  };
  return { text: run([]), report: JSON.parse(run(["--json"])) };
}

// The page's own words, which the program gives it, as figures-explain tells them.
const pageWords = await explainedPageWords(explainProgram, fs.mkdtempSync(path.join(work, "words-")));
takePageWords(pageWords);

// Every example and golden case, and pictures whose walk the cases do not show.
function cases() {
  const found = [];
  for (const parent of ["examples", path.join("tests", "golden")]) {
    for (const name of fs.readdirSync(path.join(project, parent)).sort()) {
      const file = path.join(project, parent, name, "test.dat");
      if (fs.existsSync(file)) found.push({ name: path.join(parent, name), bytes: fs.readFileSync(file) });
    }
  }
  found.push({ name: "a first move onto a cell an earlier figure took", bytes: Buffer.from("3 3 \r\n # ####  ", "latin1") });
  return found;
}

// A part of figures-explain's text: its lines after the heading, up to the next empty line.
function part(text, heading) {
  const lines = text.split("\n");
  const at = lines.findIndex((line) => line.startsWith(`${heading} (`) || line === heading);
  if (at < 0) return null;
  const end = lines.indexOf("", at);
  return lines.slice(at + 1, end < 0 ? undefined : end);
}

// A grid of figures-explain's text as a map from "row,column" to its label: a row label of six
// characters, then cells of `width` characters, a space after each when wider than one.
function gridCells(lines, width) {
  const cells = new Map();
  for (const line of lines) {
    const row = /^ *(\d+)  /.exec(line.slice(0, 6)); // a ruler's line starts with six spaces
    if (!row) continue;
    const step = width > 1 ? width + 1 : width;
    for (let at = 6, column = 1; at < line.length; at += step, ++column) {
      const label = line.substr(at, width).trim();
      if (label) cells.set(key(Number(row[1]), column), label);
    }
  }
  return cells;
}

test("the picture, the walk's cells, the figures and the summary as figures-explain prints them", () => {
  let compared = 0;
  for (const { name, bytes } of cases()) {
    const { text, report } = explain(bytes);
    // The header's lines and test.res as figures-explain prints them (its quotes aside).
    assert.deepEqual(headerLines(report).map((line) => `  ${line}`), part(text, "Header"), `${name}: the header`);
    const written = /^  test\.res: (.*) \(\d+ bytes\)$/m.exec(text);
    if (written) assert.equal(resultWords(report).result, written[1].replace(/"/g, ""), `${name}: test.res`);
    const read = pictureRead(report);
    const pictureLines = part(text, "Picture");
    if (!read) {
      assert.equal(pictureLines, null, `${name}: figures-explain shows a picture the page has not`);
      continue;
    }
    if (pictureLines === null) {
      // A count of 0: a picture of no cells, which figures-explain does not draw.
      assert.equal(read.rows * read.columns, 0, `${name}: figures-explain draws no picture of cells`);
      assert.equal(read.cells.length, 0, name);
      continue;
    }
    // The filled cells.
    const filled = [...gridCells(pictureLines.slice(1), 1)].filter(([, label]) => label !== ".").map(([cell]) => cell);
    const readCells = [];
    for (let at = 0; at < read.cells.length; at += 2) readCells.push(key(read.cells[at], read.cells[at + 1]));
    assert.deepEqual(readCells.sort(), filled.sort(), `${name}: the filled cells`);
    assert.deepEqual(filled.filter((cell) => !isFilled(read, ...cellOf(cell))), [], `${name}: filled as asked`);
    const filledSet = new Set(filled);
    const emptyButFilled = [];
    for (let row = 1; row <= read.rows; ++row) {
      for (let column = 1; column <= read.columns; ++column) {
        if (!filledSet.has(key(row, column)) && isFilled(read, row, column)) emptyButFilled.push(key(row, column));
      }
    }
    assert.deepEqual(emptyButFilled, [], `${name}: empty as asked`);

    // After the last frame: which figure took each cell, and the cells marked while not filled.
    const frames = walkFrames(report);
    const { owner, blanks } = createGridWalk(frames).moveTo(frames.length - 1);
    const width = String(Math.max(report.figureCount, 1)).length;
    const walk = gridCells(part(text, "Walk"), width);
    const expectedOwner = [...walk].filter(([, label]) => /^\d+$/.test(label)).map(([cell, label]) => `${cell} ${label}`);
    assert.deepEqual([...owner].map(([cell, number]) => `${cell} ${number}`).sort(), expectedOwner.sort(), `${name}: the cells taken`);
    // Each of those cells taken in one frame, by its figure.
    const takes = frames.filter((frame) => frame.takes).map((frame) => `${key(...frame.cursor)} ${frame.figure}`);
    assert.deepEqual(takes.sort(), expectedOwner.sort(), `${name}: the frames that take a cell`);
    assert.deepEqual([...blanks].sort(), [...walk].filter(([, label]) => label === "+").map(([cell]) => cell).sort(),
      `${name}: the cells marked while not filled`);

    // Each figure's cells taken, as its end frame tells them.
    const ends = frames.filter((frame) => frame.kind === "end").map((frame) =>
      `figure ${frame.figure}: ${frame.taken} cell${frame.taken === 1 ? "" : "s"} taken`);
    const told = (part(text, "Figures") || []).filter((line) => /^  figure /.test(line)).map((line) =>
      line.replace(/^  (figure \d+):.*, (\d+ cells? taken)$/, "$1: $2"));
    assert.deepEqual(ends, told, `${name}: the cells each figure took`);

    // The second number, as the summary works it out.
    const second = /second number P \+ 1 - L = (\d+) \+ 1 - (\d+) = (\d+)/.exec(part(text, "Summary").join("\n"));
    assert.ok(second, `${name}: figures-explain's summary gives the second number`);
    assert.match(frameFacts(report, frames.at(-1), frames.length - 1, frames.length).text,
      new RegExp(`P \\+ 1 − L = ${second[1]} \\+ 1 − ${second[2]} = ${second[3]}\\.`), name);

    // The frames read in order against the figures' steps: a start on the figure's first cell
    // with its direction, each move where its step goes with its direction and size, the end
    // with the figure's size, and the words of each from its figure or the summary.
    const inFigures = [];
    const inFrames = [];
    for (const figure of report.figures) {
      inFigures.push(`start ${figure.number} ${figure.row},${figure.column} ${figure.carriedStep} 1 ${figure.start.label}`);
      figure.steps.forEach((step, at) => inFigures.push(`move ${figure.number} ${step.to} ${step.lastStep} ${step.size} ${at} ${step.label}`));
      inFigures.push(`end ${figure.number} ${figure.size} ${figure.end.label}`);
    }
    inFigures.push(`summary ${report.summary.label}`);
    for (const frame of frames) {
      const words = frameWords(report, frame).label;
      if (frame.kind === "start") inFrames.push(`start ${frame.figure} ${frame.cursor} ${frame.lastStep} ${frame.size} ${words}`);
      if (frame.kind === "move") inFrames.push(`move ${frame.figure} ${frame.cursor} ${frame.lastStep} ${frame.size} ${frame.stepIndex} ${words}`);
      if (frame.kind === "end") inFrames.push(`end ${frame.figure} ${frame.size} ${words}`);
      if (frame.kind === "summary") inFrames.push(`summary ${words}`);
    }
    assert.deepEqual(inFrames, inFigures, `${name}: the frames`);
    // Each move starts where the cursor was, a restart at the figure's first cell, and the grid
    // stepped to each frame is the grid walked there at once.
    const stepped = createGridWalk(frames);
    frames.forEach((frame, at) => {
      if (frame.kind === "move") {
        const figure = report.figures[frame.figure - 1];
        const from = frame.step.move === "restart" ? [figure.row, figure.column] : frames[at - 1].cursor;
        assert.deepEqual(frame.step.from, from, `${name}: frame ${at}'s move`);
      }
      const here = stepped.moveTo(at);
      if (at % Math.ceil(frames.length / 100) !== 0 && at !== frames.length - 1) return;
      const fresh = createGridWalk(frames).moveTo(at);
      assert.deepEqual([[...here.owner], [...here.blanks], here.steps], [[...fresh.owner], [...fresh.blanks], fresh.steps],
        `${name}: the grid at frame ${at}`);
    });
    ++compared;
  }
  assert.ok(compared > 20, `only ${compared} cases have a picture`);
});

test("the README's walk of examples/plus: the cursor, the direction, the size and the cells taken", () => {
  const { report } = explain(fs.readFileSync(path.join(project, "examples", "plus", "test.dat")));
  const frames = walkFrames(report);
  const facts = frames.map((frame, index) => {
    const shown = frameFacts(report, frame, index, frames.length);
    return [shown.figure, shown.cursor, shown.direction, shown.size, shown.taken].join(" ");
  });
  assert.deepEqual(facts, [
    "1 of 3 (1, 2) none 1 1", "1 of 3 (1, 2) none 1 1", "1 of 3 (2, 2) down 1 2", "1 of 3 (3, 2) down 1 3",
    "1 of 3 (3, 2) down 1 3", "2 of 3 (2, 1) down 1 1", "2 of 3 (2, 1) down 1 1", "3 of 3 (2, 3) down 1 1",
    "3 of 3 (2, 3) down 1 1", "– – – – –",
  ]);
  assert.match(frameFacts(report, frames.at(-1), frames.length - 1, frames.length).text, /P = 3.*L = 2.*P \+ 1 − L = 3 \+ 1 − 2 = 2/);
  // The grid at each frame: the cells taken so far, and the steps it draws, the current figure's
  // so far and all of them at its end.
  const grids = frames.map((frame, index) => createGridWalk(frames).moveTo(index));
  assert.deepEqual(grids.map((grid) => grid.owner.size), [1, 1, 2, 3, 3, 4, 4, 5, 5, 5]);
  const down3 = ["untested", "down", "down"];
  assert.deepEqual(grids.map((grid) => grid.steps.map((step) => step.move)),
    [[], down3.slice(0, 1), down3.slice(0, 2), down3, down3, [], [], [], [], []]);
  // Past the frames: nothing to tell but that there is no walk.
  assert.equal(frameFacts(report, undefined, 0, 0).step, "–");
});

test("each byte's role, from the header the JSON reports", () => {
  const cases = [
    // bytes, roles: c count, p passed over, d discarded, s line skip, x cell, l never read
    ["2 5 \r\n##  #    #", "cpcdssxxxxxxxxxx"],
    ["  2 1 \r\n##\r\n", "ppcpcdssxxll"], // the line end after the cells is never read
    ["2 3\r\n#  \r\n ##", "cpcdssssssxxx"], // no space: the CR is discarded, the next line skipped
    ["2 3 \n# ## #", "cpcdsssssss"], // bare LF: the skip runs to the end
    ["2 x \r\n", "cpclll"], // no number: what follows is never read
    ["2 5 \r\n", "cpcdss"], // counts only: the cells are past the data
  ];
  const letters = { count: "c", passed: "p", discarded: "d", skip: "s", cell: "x", left: "l" };
  for (const [text, expected] of cases) {
    const bytes = Buffer.from(text, "latin1");
    const { report } = explain(bytes);
    const roles = byteRoles(report, bytes.length).map((role) => letters[role]).join("");
    assert.equal(roles, expected, JSON.stringify(text));
    // Only the bytes shown are worked out, and the same.
    assert.equal(byteRoles(report, bytes.length, 3).map((role) => letters[role]).join(""), expected.slice(0, 3));
  }
});

test("a run that stops before the walk says so, in the list and beside the grid", () => {
  const { report } = explain(Buffer.from("2 x \r\n", "latin1"));
  assert.deepEqual(walkFrames(report), []);
  assert.equal(frameFacts(report, undefined, 0, 0).text, "No walk: the run stops before it reads the cells: Runtime error 106 at 0001:0005.");
  assert.equal(resultWords(report).message, "Runtime error 106 at 0001:0005. CR LF");
});

test("a drawing in the usual layout, and read back as the editor holds it", () => {
  const cells = emptyCells();
  for (const [row, column] of [[1, 1], [1, 2], [1, 5], [2, 5]]) cells[cellIndex(row, column)] = 1;
  const bytes = drawingBytes({ rows: 2, columns: 5, cells });
  assert.deepEqual(Buffer.from(bytes), fs.readFileSync(path.join(project, "examples", "bars", "test.dat")));
  const drawn = readDrawing(pictureRead(explain(bytes).report));
  assert.deepEqual(drawingBytes(drawn), bytes);
  assert.equal(readDrawing({ rows: 61, columns: 1, filled: new Set() }), null, "beyond the grid");
});

test("bytes in the README's words, and the grid's side, as the program gives them", () => {
  const bytes = [50, 32, 49, 13, 10, 0, 9, 26, 127, 0xc3, 34, 92];
  assert.equal(bytes.map(byteName).join(" "), "2 SP 1 CR LF NUL TAB SUB 0x7F 0xC3 \" \\");
  assert.equal(new Set(pageWords.byteNames).size, 256, "a name for each byte, no two alike");
  assert.equal(gridSide(), 60);
});

test("the text box holds the bytes when it gives them back exactly", () => {
  const cases = [
    ["2 5 \r\n##  #    #", { text: "2 5 \n##  #    #", lineEnd: "crlf" }],
    ["2 5 \n##\n", { text: "2 5 \n##\n", lineEnd: "lf" }],
    ["\n2 5", { text: "\n2 5", lineEnd: "lf" }],
    ["2 5 ", { text: "2 5 ", lineEnd: null }],
    ["\xef\xbb\xbf1 1 \r\n#", { text: "\ufeff1 1 \n#", lineEnd: "crlf" }], // a byte order mark is kept
    ["2 5 \r\n##\n", null], // both line ends
    ["2 5 \r##", null], // a CR alone
    ["2 5 \r", null],
    ["1 1 \r\n\xff", null], // not UTF-8
  ];
  for (const [bytes, expected] of cases) assert.deepEqual(textOf(Buffer.from(bytes, "latin1")), expected, JSON.stringify(bytes));
  assert.notEqual(textOf(new Uint8Array(TEXT_LIMIT).fill(35)), null);
  assert.equal(textOf(new Uint8Array(TEXT_LIMIT + 1).fill(35)), null);
});

test("the share address carries every byte, in base64url", () => {
  // Bytes whose base64 has + and /, which base64url writes as - and _.
  for (const bytes of [[], [0xfb], [0xfb, 0xff], [0xff, 0xff, 0xfe], [...Array(256).keys()]]) {
    const fragment = shareFragment(Uint8Array.from(bytes));
    assert.match(fragment, /^#dat=[A-Za-z0-9_-]*$/);
    assert.deepEqual([...fragmentPicture(fragment).bytes], bytes, fragment);
  }
  assert.equal(shareFragment(Uint8Array.from([0xfb, 0xff])), "#dat=-_8");
  assert.deepEqual([...fragmentPicture("#dat=MyAz").bytes], [51, 32, 51]);
  assert.deepEqual([...fragmentPicture("#dat=").bytes], [], "an empty file");
  // The address's length: the page's own and the fragment within the limit, one more is not.
  const fits = Math.floor((3 * (ADDRESS_LIMIT - 100 - "#dat=".length)) / 4);
  assert.equal(shareFragment(new Uint8Array(fits), 100).length + 100, ADDRESS_LIMIT);
  assert.equal(shareFragment(new Uint8Array(fits + 1), 100), null);
  // A fragment meant to hold a picture that cannot be read, and one that says nothing of one.
  for (const broken of ["#dat=A", "#dat=%41%41", "#dat=AB=", "#DAT=MyAz", "#dat=MyAz!", "#dat=MyAzI"]) {
    assert.deepEqual(fragmentPicture(broken), { broken: true }, broken);
  }
  assert.equal(fragmentPicture(""), null);
  assert.equal(fragmentPicture("#walk-panel"), null);
});

test("the undo keeps each change as a step, within its steps and bytes", () => {
  // A picture is a letter and its size; a step of a group grows while the group goes on.
  const sizeOf = (picture) => picture.length;
  const cases = [
    // [what is done, in turn, and what each undo then gives back, latest first]
    { name: "each change a step", steps: 5, do: ["a", "b", "c"], undo: ["c", "b", "a", null] },
    { name: "a group's changes one step", steps: 5, do: ["a", "b:t", "c:t", "d"], undo: ["d", "b", "a", null] },
    { name: "a group ended", steps: 5, do: ["a", "b:t", "!", "c:t"], undo: ["c", "b", "a", null] },
    { name: "another group", steps: 5, do: ["a:t", "b:u", "c:t"], undo: ["c", "b", "a", null] },
    { name: "past its depth", steps: 2, do: ["a", "b", "c"], undo: ["c", "b", null] },
    { name: "past its bytes", steps: 5, bytes: 5, do: ["aa", "bb", "cc"], undo: ["cc", "bb", null] },
    { name: "a picture too large alone", steps: 5, bytes: 3, do: ["a", "bbbb", "c"], undo: ["c", null] },
  ];
  for (const c of cases) {
    const history = createHistory({ steps: c.steps, bytes: c.bytes || 100, sizeOf });
    for (const action of c.do) {
      if (action === "!") history.endGroup();
      else history.change(action.split(":")[0], action.split(":")[1] || null);
    }
    const back = c.undo.map(() => history.undo("now"));
    assert.deepEqual(back, c.undo, c.name);
  }

  // Redo gives back what each undo replaced, and a new change drops it.
  const history = createHistory({ steps: 5, bytes: 100, sizeOf });
  history.change("a");
  history.change("b");
  assert.equal(history.undo("c"), "b");
  assert.equal(history.undo("b"), "a");
  assert.deepEqual(history.counts(), { undo: 0, redo: 2, bytes: 2 });
  assert.equal(history.redo("a"), "b");
  assert.equal(history.redo("b"), "c");
  assert.equal(history.redo("c"), null);
  assert.equal(history.undo("c"), "b");
  history.change("x");
  assert.equal(history.redo("x"), null, "a change drops what could be redone");
  assert.equal(history.undo("y"), "x");
  assert.equal(history.undo("x"), "a");
  // Undo ends a group: the group's next change is a step of its own.
  const grouped = createHistory({ steps: 5, bytes: 100, sizeOf });
  grouped.change("a", "t");
  assert.equal(grouped.undo("b"), "a");
  assert.equal(grouped.change("a", "t"), true);
});

test("the step list makes the items in view and a few around them", () => {
  const cases = [
    // [scrolled to, height shown, item height, items] -> [first, end)
    [[0, 200, 20, 0], [0, 0]],
    [[0, 200, 20, 5], [0, 5]],
    [[0, 200, 20, 3641], [0, 18]],
    [[1000, 200, 20, 3641], [42, 68]],
    [[72620, 200, 20, 3641], [3623, 3641]],
    [[99999, 200, 20, 3641], [3641, 3641]],
    [[0, 0, 20, 3641], [0, 8]],
  ];
  for (const [[top, height, item, count], [first, end]] of cases) {
    assert.deepEqual(listWindow(top, height, item, count), { first, end }, `${top} ${height} ${item} ${count}`);
  }
});

test("the figures' starts and the steps so far, read from the frames", () => {
  const frames = walkFrames(explain(fs.readFileSync(path.join(project, "examples", "bars", "test.dat"))).report);
  const kinds = frames.map((frame) => frame.kind[0]).join("");
  assert.equal(kinds, "smmesmeses");
  // From each frame: the next figure's start (the summary after the last) and the previous one's.
  assert.deepEqual(frames.map((frame, at) => nextFigure(frames, at)), [4, 4, 4, 4, 7, 7, 7, 9, 9, 9]);
  assert.deepEqual(frames.map((frame, at) => previousFigure(frames, at)), [0, 0, 0, 0, 0, 4, 4, 4, 7, 7]);
  assert.deepEqual(frames.map((frame, at) => stepsSoFar(frames, at).length), [0, 1, 2, 2, 0, 1, 1, 0, 0, 0]);
  assert.equal(stepsSoFar(frames, 5)[0].move, "untested");
});

test("the share address goes into the bar, the field and Copy as far as each takes it", () => {
  const page = "http://127.0.0.1/";
  const long = page + "#dat=" + "A".repeat(BAR_LIMIT);
  // A full 60 x 60 drawing's address, its 3,608 bytes in base64url.
  const drawing = page + "#dat=" + "A".repeat(Math.ceil((3608 * 4) / 3));
  const cases = [
    [[`${page}#dat=MyAz`, false], { bar: `${page}#dat=MyAz`, field: true, copy: true }],
    [[drawing, false], { bar: drawing, field: true, copy: true }],
    [[`${page}#dat=MyAz`, true], { bar: null, field: true, copy: true }], // the address as given
    [[long, false], { bar: page, field: false, copy: true }],
    [[long.slice(0, BAR_LIMIT), false], { bar: long.slice(0, BAR_LIMIT), field: false, copy: true }],
    [[null, false], { bar: page, field: false, copy: false }], // too large to share
    [[null, true], { bar: null, field: false, copy: false }],
  ];
  for (const [[address, keep], places] of cases) {
    assert.deepEqual(addressPlaces(address, page, keep), places, `${address && address.length} ${keep}`);
  }
});

test("the walk's grid fits its box and labels its lines with room between them", () => {
  assert.equal(fittedSize(640, 60), 10);
  assert.equal(fittedSize(100, 60), 6, "never smaller than 6 pixels");
  assert.equal(fittedSize(2000, 2), 44, "never larger than 44");
  for (const size of [6, 8, 10, 12, 20, 44]) {
    const every = labelEvery(size);
    const lines = Array.from({ length: 61 }, (_, at) => at + 1).filter((line) => isLabelled(line, every));
    assert.equal(lines[0], 1);
    const gaps = lines.slice(1).map((line, at) => (line - lines[at]) * size);
    assert.ok(Math.min(...gaps) >= 20, `cells of ${size}: labels ${lines.join(" ")}`);
    assert.ok(Math.max(...gaps) <= 10 * Math.max(size, 20), `cells of ${size}: labels ${lines.join(" ")}`);
  }
});

test("the run client hands on the worker's words before any answer, and runs only the latest picture asked", async () => {
  // The worker as figures_worker.js gives it: what it says is kept until the page listens.
  const early = [{ data: { words: "words" } }];
  const worker = { posted: [], postMessage(message) { this.posted.push(message); } };
  worker.onmessage = (message) => early.push(message);
  const heard = [];
  const client = createRunClient({ worker, early }, {
    words: (text) => heard.push(["words", text]),
    answer: (run, report) => heard.push(["answer", run, report]),
    failed: (words) => heard.push(["failed", words]),
  });
  // Run 0's answer arrives after the words, before the page is ready to hear either.
  worker.onmessage({ data: { run: 0, report: "the address's" } });
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.deepEqual(heard, [["words", "words"], ["answer", 0, "the address's"]]);

  // While a run is on its way, of the pictures asked only the latest waits for it.
  const bytes = (byte) => Uint8Array.of(byte);
  assert.deepEqual([client.run(bytes(1)), client.run(bytes(2)), client.run(bytes(3))], [1, 2, 3]);
  assert.deepEqual(worker.posted.map(({ run, bytes: sent }) => [run, [...sent]]), [[1, [1]]]);
  worker.onmessage({ data: { run: 1, report: "one" } });
  assert.deepEqual(worker.posted.map(({ run, bytes: sent }) => [run, [...sent]]), [[1, [1]], [3, [3]]]);
  worker.onmessage({ data: { run: 3, report: "three" } });
  assert.deepEqual(heard.slice(2), [["answer", 1, "one"], ["answer", 3, "three"]]);
  assert.equal(client.latest(), 3);
});
