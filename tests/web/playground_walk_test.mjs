// The playground page's walk: the step list, which makes only the items in view, by the mouse
// and the keys; the previous and next figure; each move drawn in the colours of figures-explain's
// own drawing, and the path's moves so far after every step; a 60 x 60 grid fitted to its panel
// or drawn larger, with readable labels and the cursor kept in view.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { assert, base, changing, explainNatively, explainProgram, openPage, project, test, text,
  work } from "./playground_support.mjs";

const FULL = Buffer.from(`60 60 \r\n${"#".repeat(3600)}`, "latin1");
const fullAddress = () => `${base}#dat=${FULL.toString("base64url")}`;

// The items of the step list that are elements, by their fields.
const madeItems = (page) => page.$$eval("#steps li[data-frame]", (items) => items.map((li) => ({
  frame: Number(li.dataset.frame), place: Number(li.getAttribute("aria-posinset")), of: Number(li.getAttribute("aria-setsize")),
  number: li.value, tab: li.tabIndex, current: li.getAttribute("aria-current"), label: li.textContent,
})).sort((a, b) => a.frame - b.frame));

const focusedFrame = (page) => page.evaluate(() => {
  const li = document.activeElement.closest && document.activeElement.closest("li[data-frame]");
  return li ? Number(li.dataset.frame) : null;
});

test("the step list makes only the steps in view, each focusable, the current one marked", async () => {
  const page = await openPage(fullAddress());
  const report = JSON.parse(await explainNatively(writePicture("full", FULL)));
  const labels = report.figures.flatMap((figure) => [figure.start.label, ...figure.steps.map((step) => step.label),
    figure.end.label]).concat(report.summary.label);
  assert.equal(labels.length, 3641);
  const check = async (wanted) => {
    const items = await madeItems(page);
    assert.ok(items.length > 10 && items.length < 80, `${items.length} items made`);
    for (const item of items) {
      assert.deepEqual([item.place, item.of, item.number, item.label], [item.frame + 1, 3641, item.frame + 1, labels[item.frame]]);
      assert.equal(item.current === "step", item.frame === wanted, `frame ${item.frame} current`);
      assert.equal(item.tab, item.frame === wanted ? 0 : -1);
    }
    assert.ok(items.some((item) => item.frame === wanted), `frame ${wanted} made`);
    assert.equal(await text(page, "#walk-step"), `${wanted + 1} of 3641`);
  };
  await check(3640);
  // Scrolled to the middle, the list makes the items there.
  await page.$eval("#steps-box", (box) => { box.scrollTop = box.scrollHeight / 2; });
  await page.waitForFunction(() => [...document.querySelectorAll("#steps li[data-frame]")].some((li) => li.dataset.frame === "1820"));
  // The keys, with a step focused: the focus follows the current step.
  await page.$eval("#steps li[aria-current]", (li) => li.focus());
  // Where each figure starts: after the figures before it, each a start, its moves and an end.
  const startOf = (number) => report.figures.slice(0, number - 1).reduce((at, figure) => at + figure.steps.length + 2, 0);
  const last = labels.length - 1;
  const keys = [["Home", 0], ["ArrowDown", 1], ["ArrowDown", 2], ["ArrowUp", 1], ["ArrowRight", 2], ["End", last],
    ["ArrowDown", last], ["PageUp", startOf(report.figures.length)], ["Home", 0], ["ArrowUp", 0], ["PageDown", startOf(2)]];
  for (const [key, frame] of keys) {
    await page.keyboard.press(key);
    await check(frame);
    assert.equal(await focusedFrame(page), frame, `the focus after ${key}`);
  }
  // A click on a step goes to it.
  await page.keyboard.press("Home");
  await page.$eval("#steps li[data-frame='5']", (li) => li.click());
  await check(5);
  await page.close();
});

// The picture written into a folder of its own, for figures-explain.
function writePicture(name, bytes) {
  const file = path.join(fs.mkdtempSync(path.join(work, `${name}-`)), "test.dat");
  fs.writeFileSync(file, bytes);
  return file;
}

test("the previous and next figure, by their buttons and Page Up and Page Down", async () => {
  const page = await openPage();
  const step = () => text(page, "#walk-step");
  await page.click("#walk-first");
  const moves = [["#walk-next-figure", "5 of 10"], ["#walk-next-figure", "8 of 10"], ["#walk-next-figure", "10 of 10"],
    ["#walk-next-figure", "10 of 10"], ["#walk-previous-figure", "8 of 10"], ["#walk-back", "7 of 10"],
    ["#walk-previous-figure", "5 of 10"], ["#walk-previous-figure", "1 of 10"], ["#walk-previous-figure", "1 of 10"]];
  for (const [button, wanted] of moves) {
    await page.click(button);
    assert.equal(await step(), wanted, button);
    assert.equal(await text(page, "#walk-figure"), wanted === "10 of 10" ? "–" : `${{ 1: 1, 5: 2, 7: 2, 8: 3 }[wanted.split(" ")[0]]} of 3`);
  }
  await page.focus("#walk-last");
  for (const [key, wanted] of [["PageDown", "5 of 10"], ["PageDown", "8 of 10"], ["PageUp", "5 of 10"]]) {
    await page.keyboard.press(key);
    assert.equal(await step(), wanted, key);
  }
  await page.close();
});

// Each kind of move as figures-explain --svg draws it: its colour, from the drawing's markers,
// and its words, from the drawing's legend.
function drawnMoves(picture) {
  const folder = fs.mkdtempSync(path.join(work, "drawing-"));
  fs.copyFileSync(picture, path.join(folder, "test.dat"));
  spawnSync(explainProgram, ["--svg", "drawing.svg"], { cwd: folder });
  const svg = fs.readFileSync(path.join(folder, "drawing.svg"), "utf8");
  const colours = {};
  for (const [, id, colour] of svg.matchAll(/<marker id="(\w+)"[^>]*>.*? stroke="(#[0-9a-f]{6})"/g)) colours[id] = colour;
  const words = [...svg.matchAll(/<text x="50" y="\d+" font-size="12">([^<]*)<\/text>/g)].map((match) => match[1]);
  return { colours, words };
}

test("each move is drawn in the drawing's colours, and the path after every step is the figure's moves so far", async () => {
  const page = await openPage();
  const ring = path.join(project, "examples", "ring", "test.dat");
  await changing(page, () => page.select("#pictures", "2"));
  const report = JSON.parse(await explainNatively(ring));
  const drawing = drawnMoves(ring);
  const markerOf = { down: "down", right: "right", up: "up", untested: "first", restart: "restart" };
  const legend = await page.$$eval("#walk-moves li", (items) => items.map((li) => li.textContent.trim()));
  assert.deepEqual(legend, drawing.words, "the moves' words as the drawing's legend");
  const steps = report.figures[0].steps;
  await page.click("#walk-first");
  for (let frame = 1; frame <= steps.length + 1; ++frame) {
    await page.click("#walk-forward");
    const drawn = await page.$$eval("#walk-grid .move", (moves) => moves.map((move) => {
      const line = move.firstElementChild;
      return `${line.getAttribute("class").replace("arrow ", "")} ${line.getAttribute("stroke")}`;
    }));
    const wanted = steps.slice(0, Math.min(frame, steps.length)).map((step) => `${step.move} ${drawing.colours[markerOf[step.move]]}`);
    assert.deepEqual(drawn, wanted, `after frame ${frame + 1}`);
  }
  assert.equal(new Set(Object.values(drawing.colours)).size, 5, "five moves in five colours");
  // Back a step, the last move goes again; at the summary no path is drawn.
  await page.click("#walk-back");
  assert.equal(await page.$$eval("#walk-grid .move", (moves) => moves.length), steps.length);
  await page.click("#walk-last");
  assert.equal(await page.$$eval("#walk-grid .move", (moves) => moves.length), 0);
  await page.close();
});

test("a 60 x 60 walk fits its panel or is drawn larger, its labels readable and its cursor in view", async () => {
  const page = await openPage(fullAddress());
  const look = () => page.evaluate(() => {
    const board = document.getElementById("walk-board");
    const labels = [...document.querySelectorAll("#walk-grid .axis:not(.end)")].map((label) => label.getBoundingClientRect());
    const cursor = document.querySelector("#walk-grid .cursor").getBoundingClientRect();
    const box = board.getBoundingClientRect();
    return {
      size: Number(document.getElementById("walk-cells").dataset.size),
      smallest: Math.min(...labels.map((label) => label.height)),
      overlapping: labels.slice(1).filter((label, at) => label.left < labels[at].right + 2).length,
      scrolls: board.scrollWidth > board.clientWidth,
      cursorSeen: cursor.left >= box.left && cursor.right <= box.right && cursor.top >= box.top && cursor.bottom <= box.bottom,
      width: box.width,
      panel: document.getElementById("walk-panel").getBoundingClientRect().width,
    };
  });
  await page.click("#walk-first");
  const fit = await look();
  assert.ok(fit.size >= 8 && !fit.scrolls, `fitted: ${JSON.stringify(fit)}`);
  assert.ok(fit.smallest >= 10 && fit.overlapping === 0, `labels: ${JSON.stringify(fit)}`);
  for (const zoom of ["large", "larger"]) {
    await page.select("#walk-zoom", zoom);
    await page.click("#walk-last");
    await page.click("#walk-back");
    const larger = await look();
    assert.ok(larger.size > fit.size && larger.scrolls, `${zoom}: ${JSON.stringify(larger)}`);
    assert.ok(larger.smallest >= 10 && larger.overlapping === 0, `${zoom}: ${JSON.stringify(larger)}`);
    assert.ok(larger.cursorSeen, `${zoom}: the cursor in view at the last step`);
    await page.click("#walk-first");
    assert.ok((await look()).cursorSeen, `${zoom}: the cursor in view at the first step`);
  }
  await page.close();
});
