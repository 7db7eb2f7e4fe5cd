// The playground page in the system's headless Chromium, served by `python3 -m http.server`
// from the built folder on 127.0.0.1, driven through its own controls:
//   - every example and golden case: the result, the stop message, the status, the figures, the
//     steps and the warnings shown, and the JSON the page's worker gave, equal to
//     figures-explain --json on the same bytes;
//   - examples/bars drawn cell by cell with the mouse and the keyboard, its downloaded test.dat
//     and test.res equal to the example's files, and the cells shown read off the editor's
//     canvas;
//   - the walk of examples/plus stepped through, the cursor and the size after each step as the
//     README's worked example tells them, Back at the first step staying there, the cells taken
//     read off the grid's canvas; then played to its end, and played again from there, which
//     starts from the first step;
//   - a shared address opened in a fresh browser context shows the same picture and result, bytes
//     whose base64url holds - and _ included, and a new address set in an open page its picture;
//   - a file too large for an address read with progress and kept out of the address, and an
//     address that holds no readable picture said to be one and left as it was;
//   - the page opened from disk; nothing fetched from anywhere but the page's folder, which
//     stays under 1 MB;
//   - a screenshot of the walk of examples/bars;
//   - the editing (playground_edit_test.mjs) and the walk's views (playground_walk_test.mjs);
//   - in every page, no WebAssembly made or run on the page's own thread.
//
//   node playground_test.mjs --page DIR --project DIR --explain PROGRAM [--screenshot FILE]
//
// Exits with 77 (skipped) when Chromium (FIGURES_CHROMIUM, else /usr/bin/chromium), python3
// or the npm packages of this folder (npm ci) are missing.
import { createHash } from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { cellCentre, filledCells, takenCells } from "./playground_canvas.mjs";
import { PAGES_AT_ONCE, assert, barsAddress, base, caseFolders, changing, download, expected, explainNatively,
  explainProgram, load, newPage, nodeTest, openPage, pageDir, project, screenshotFile, setCount, sharedAddress,
  shown, test, tests, text, work } from "./playground_support.mjs";
import "./playground_edit_test.mjs";
import "./playground_walk_test.mjs";

const { explainedPageWords } = await import("./explained_words.mjs");

// The JSON the page shows, when it is `expected`; else all of it, for the message. The page
// tells its digest, so that the large cases' megabytes of JSON need not cross the protocol of
// the browser, whose one main thread all its pages share.
async function shownJson(page, expected) {
  const digest = await page.$eval("#json", async (pre) => {
    const hash = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(pre.textContent));
    return [...new Uint8Array(hash)].map((byte) => byte.toString(16).padStart(2, "0")).join("");
  });
  if (digest === createHash("sha256").update(expected, "utf8").digest("hex")) return expected;
  return text(page, "#json");
}

// The cases in parts, each part a test of its own in a page of its own, run beside the others.
const CASE_PARTS = 6;

function caseTest(part) {
  return async () => {
    // Every CASE_PARTS-th case, so that the large pictures, whose names run together, are spread.
    const mine = caseFolders().filter((folder, at) => at % CASE_PARTS === part);
    const page = await openPage();
    await page.$eval("#json-view", (details) => { details.open = true; });
    const left = [];
    let compared = 0;
    for (const folder of mine) {
      const picture = path.join(folder, "test.dat");
      const name = path.relative(project, folder);
      if (!fs.existsSync(picture)) {
        left.push(name);
        continue;
      }
      const native = await explainNatively(picture);
      await load(page, picture);
      assert.deepEqual(await shown(page), expected(JSON.parse(native)), name);
      assert.equal(await shownJson(page, native), native, `${name}: the page's JSON`);
      ++compared;
    }
    assert.notEqual(compared, 0, "no case was compared");
    console.log(`# part ${part + 1}: compared ${compared} cases; without a test.dat, so left out: ${left.join(", ") || "none"}`);
    assert.deepEqual(page.problems, []);
    await page.close();
  };
}

for (let part = 0; part < CASE_PARTS; ++part) {
  test(`every example and golden case shows what figures-explain --json tells, part ${part + 1} of ${CASE_PARTS}`, caseTest(part));
}

test("examples/bars drawn cell by cell gives the example's test.dat and test.res", async () => {
  const page = await openPage();
  // Away from the first picture: another size, everything cleared, then the bars' counts.
  await setCount(page, "rows", 3);
  await setCount(page, "columns", 3);
  await changing(page, () => page.click("#clear"));
  assert.deepEqual(await filledCells(page), []);
  assert.equal(await text(page, "#result"), "0 SP 0 CR LF");
  await setCount(page, "rows", 2);
  await setCount(page, "columns", 5);

  // The mouse: one drag across the first two cells, and a cell clicked twice is empty again.
  const [x11, y11] = await cellCentre(page, 1, 1);
  const [x12, y12] = await cellCentre(page, 1, 2);
  await changing(page, async () => {
    await page.mouse.move(x11, y11);
    await page.mouse.down();
    await page.mouse.move(x12, y12, { steps: 4 });
    await page.mouse.up();
  });
  assert.deepEqual(await filledCells(page), ["1,1", "1,2"]);
  assert.equal(await text(page, "#result"), "1 SP 1 CR LF", "the result follows each change");
  const [x23, y23] = await cellCentre(page, 2, 3);
  await changing(page, () => page.mouse.click(x23, y23));
  assert.deepEqual(await filledCells(page), ["1,1", "1,2", "2,3"]);
  await changing(page, () => page.mouse.click(x23, y23));

  // The keyboard: from (2, 3) right twice and up, Space fills (1, 5); down and # fills (2, 5).
  for (const key of ["ArrowRight", "ArrowRight", "ArrowUp"]) await page.keyboard.press(key);
  await changing(page, () => page.keyboard.press("Space"));
  // The grid tells the cell under the keyboard's cursor in its label and aloud.
  assert.match(await page.$eval("#editor", (editor) => editor.getAttribute("aria-label")), /^Row 1, column 5, filled; /);
  assert.equal(await text(page, "#editor-cell"), "Row 1, column 5, filled");
  await page.keyboard.press("ArrowDown");
  assert.equal(await text(page, "#editor-cell"), "Row 2, column 5, empty");
  await changing(page, () => page.keyboard.type("#"));
  assert.deepEqual(await filledCells(page), ["1,1", "1,2", "1,5", "2,5"]);
  assert.equal(await text(page, "#result"), "2 SP 1 CR LF");

  const dat = await download(page, "#download-dat", "test.dat");
  assert.deepEqual(dat, fs.readFileSync(path.join(project, "examples", "bars", "test.dat")));
  const res = await download(page, "#download-res", "test.res");
  assert.deepEqual(res, fs.readFileSync(path.join(project, "examples", "bars", "expected.res")));
  assert.equal(await sharedAddress(page), barsAddress());
  assert.equal(page.url(), barsAddress());
  assert.deepEqual(page.problems, []);
  await page.close();
});

// What a shared address shows, opened in a fresh browser context.
async function shareTo(address) {
  const page = await openPage(address, true);
  const seen = { ...(await shown(page)), cells: await filledCells(page),
    source: await text(page, "#source"), redraw: await page.$eval("#redraw-note", (note) => !note.hidden),
    link: await sharedAddress(page) };
  assert.deepEqual(page.problems, []);
  await page.close();
  return seen;
}

test("the shared address shows the same picture and walk in a fresh browser context", async () => {
  const bars = await shareTo(barsAddress());
  const report = JSON.parse(await explainNatively(path.join(project, "examples", "bars", "test.dat")));
  assert.deepEqual({ ...bars, cells: undefined, source: undefined, redraw: undefined, link: undefined },
    { ...expected(report), cells: undefined, source: undefined, redraw: undefined, link: undefined });
  assert.deepEqual(bars.cells, ["1,1", "1,2", "1,5", "2,5"]);
  assert.match(bars.source, /^shared picture: 16 bytes, in the usual layout/);
  assert.equal(bars.redraw, false);

  // Bytes whose base64url holds - and _, where base64 has + and /.
  const odd = Buffer.from("1 2 \r\n\xfb\xff", "latin1");
  assert.match(odd.toString("base64url"), /-.*_|_.*-/);
  const oddFile = path.join(work, "odd.dat");
  fs.writeFileSync(oddFile, odd);
  const oddShared = await shareTo(`${base}#dat=${odd.toString("base64url")}`);
  assert.deepEqual({ ...oddShared, cells: undefined, source: undefined, redraw: undefined, link: undefined },
    { ...expected(JSON.parse(await explainNatively(oddFile))), cells: undefined, source: undefined, redraw: undefined, link: undefined });
  assert.match(oddShared.source, /^shared picture: 8 bytes/);
  assert.equal(oddShared.link, `${base}#dat=${odd.toString("base64url")}`, "the address written back the same");
});

test("a shared address carries bytes the editor cannot draw as they are", async () => {
  const page = await openPage();
  const bare = path.join(project, "tests", "golden", "header_bare_line_feeds", "test.dat");
  await load(page, bare);
  const address = await sharedAddress(page);
  await page.close();
  const shared = await shareTo(address);
  const bareReport = JSON.parse(await explainNatively(bare));
  assert.equal(shared.result, expected(bareReport).result);
  assert.deepEqual(shared.warnings, expected(bareReport).warnings);
  assert.match(shared.source, new RegExp(`^shared picture: ${fs.statSync(bare).size} bytes, kept exactly`));
  assert.equal(shared.redraw, true);
});

test("a new address set in an open page shows its picture", async () => {
  const open = await openPage(barsAddress());
  await changing(open, () => open.evaluate(() => { window.location.hash = "#dat=MyAzIA0KIyMjIyAjIyMj"; }));
  assert.match(await text(open, "#source"), /^shared picture: 15 bytes/);
  assert.equal(await text(open, "#result"), "1 SP 1 CR LF", "the ring");
  assert.deepEqual(open.problems, []);
  await open.close();
});

test("the byte view names every byte and the editor stops at the grid's side, as figures-explain tells them", async () => {
  const words = await explainedPageWords(explainProgram, fs.mkdtempSync(path.join(work, "words-")));
  const every = Buffer.from([...Array(256).keys()]);
  const page = await openPage(`${base}#dat=${every.toString("base64url")}`);
  const chips = await page.$$eval("#bytes .byte", (spans) => spans.map((span) => [span.textContent, span.title]));
  assert.equal(chips.length, 256);
  chips.forEach(([name, title], byte) => {
    assert.equal(name, words.byteNames[byte], `byte ${byte}`);
    assert.ok(title.startsWith(`offset ${byte}: ${name}, `), title);
  });
  const limits = await page.$$eval("#rows, #columns", (inputs) => inputs.map((input) => input.max));
  assert.deepEqual(limits, [String(words.gridSide), String(words.gridSide)]);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("a file too large for an address: read with its progress shown, and no dead link made", async () => {
  const page = await openPage();
  // examples/bars followed by 10 MB that the run never reads.
  const big = path.join(work, "big.dat");
  fs.writeFileSync(big, Buffer.concat([fs.readFileSync(path.join(project, "examples", "bars", "test.dat")),
    Buffer.alloc(10 << 20, "#")]));
  await page.$eval("#reading-progress", (progress) => {
    window.progressShown = [];
    new MutationObserver(() => window.progressShown.push(progress.value)).observe(progress, { attributes: true });
  });
  await load(page, big);
  const shown = await page.evaluate(() => window.progressShown);
  assert.ok(shown.some((fraction) => fraction > 0 && fraction < 1), `the progress on the way: ${shown}`);
  assert.equal(await page.$eval("#reading", (reading) => reading.hidden), true, "the progress gone when done");
  assert.match(await text(page, "#source"), new RegExp(`^file big.dat: ${fs.statSync(big).size} bytes`));
  assert.equal(await text(page, "#result"), "2 SP 1 CR LF");
  // The byte view makes its first chips at once and the rest as it is scrolled, up to the most it
  // shows, then counts the bytes left.
  const chips = () => page.$$eval("#bytes .byte", (spans) => spans.length);
  assert.ok((await chips()) < 1000, `${await chips()} chips at first`);
  for (let turn = 0; turn < 20 && (await chips()) < 4000; ++turn) {
    await page.$eval("#bytes", (view) => new Promise((resolve) => {
      view.scrollTop = view.scrollHeight;
      requestAnimationFrame(() => setTimeout(resolve, 0));
    }));
  }
  assert.equal(await chips(), 4000);
  assert.match(await text(page, "#bytes"), / … 10481776 more bytes$/, "bars, then 10 MiB of which the view shows 4000 bytes in all");
  assert.equal(await sharedAddress(page), "");
  assert.match(await text(page, "#share-note"), /^This picture is too large to share in an address/);
  assert.ok(!page.url().includes("#"), `no fragment in the address: ${page.url().length} characters`);
  // A picture that fits has its address again.
  await changing(page, () => page.select("#pictures", "1"));
  await sharedAddress(page);
  assert.match(page.url(), /#dat=[A-Za-z0-9_-]+$/);
  assert.equal(await page.$eval("#share-note", (note) => note.hidden), true);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("a share address that holds no readable picture says so and is left as it was", async () => {
  for (const fragment of ["#dat=A", "#dat=%41%41", "#dat=AB=", "#DAT=MyAz", "#dat=MyAz!"]) {
    const page = await openPage(base + fragment);
    assert.match(await text(page, "#notice"), /^This address holds no readable picture: .*"bars"\.$/, fragment);
    assert.equal(page.url(), base + fragment, "the address as it was given");
    assert.match(await text(page, "#source"), /"bars"/, fragment);
    assert.deepEqual(page.problems, []);
    await page.close();
  }
  // In an open page: the picture before stays, and so does the address; the next picture
  // takes the notice away and has its own address.
  const page = await openPage();
  await changing(page, () => page.select("#pictures", "1"));
  await page.evaluate(() => { window.location.hash = "#dat=A"; });
  await page.waitForFunction(() => !document.getElementById("notice").hidden);
  assert.match(await text(page, "#notice"), /^This address holds no readable picture: .*the one before\.$/);
  assert.match(await text(page, "#source"), /"plus"/);
  assert.equal(page.url(), `${base}#dat=A`);
  await changing(page, () => page.select("#pictures", "0"));
  assert.equal(await page.$eval("#notice", (notice) => notice.hidden), true);
  await sharedAddress(page);
  assert.notEqual(page.url(), `${base}#dat=A`);
  await page.close();
});

// The README's worked example: figure 1 from (1, 2) with the direction none, its first move
// staying put, then down twice; figures 2 and 3 single cells, with the direction down.
const PLUS_WALK = [
  ["1 of 3", "(1, 2)", "none", "1", "1"],
  ["1 of 3", "(1, 2)", "none", "1", "1"],
  ["1 of 3", "(2, 2)", "down", "1", "2"],
  ["1 of 3", "(3, 2)", "down", "1", "3"],
  ["1 of 3", "(3, 2)", "down", "1", "3"],
  ["2 of 3", "(2, 1)", "down", "1", "1"],
  ["2 of 3", "(2, 1)", "down", "1", "1"],
  ["3 of 3", "(2, 3)", "down", "1", "1"],
  ["3 of 3", "(2, 3)", "down", "1", "1"],
  ["–", "–", "–", "–", "–"],
];

test("the walk of examples/plus, step by step: the cursor and the size after each", async () => {
  const page = await openPage();
  await changing(page, () => page.select("#pictures", "1"));
  assert.match(await text(page, "#source"), /"plus"/);
  await page.click("#walk-first");
  const walk = PLUS_WALK;
  const facts = () => page.evaluate(() =>
    ["walk-figure", "walk-cursor", "walk-direction", "walk-size", "walk-taken"].map(
      (id) => document.getElementById(id).textContent));
  for (let step = 0; step < walk.length; ++step) {
    if (step > 0) await page.click("#walk-forward");
    assert.equal(await text(page, "#walk-step"), `${step + 1} of ${walk.length}`);
    assert.deepEqual(await facts(), walk[step], `after step ${step + 1}`);
  }
  assert.match(await text(page, "#walk-text"), /P = 3.*L = 2.*P \+ 1 − L = 3 \+ 1 − 2 = 2/);
  // Past the end nothing moves; back again shows the earlier step; back at the first stays there.
  await page.click("#walk-forward");
  assert.equal(await text(page, "#walk-step"), `${walk.length} of ${walk.length}`);
  await page.click("#walk-back");
  assert.deepEqual(await facts(), walk[walk.length - 2]);
  await page.click("#walk-first");
  await page.click("#walk-back");
  assert.equal(await text(page, "#walk-step"), `1 of ${walk.length}`);
  assert.deepEqual(await facts(), walk[0]);
  // On the grid after the fourth step: the three cells of the bar taken in figure 1's colour.
  await page.click("#walk-first");
  for (let step = 1; step < 4; ++step) await page.click("#walk-forward");
  const colours = JSON.parse(await explainNatively(path.join(project, "examples", "plus", "test.dat"))).figures.map((f) => f.colour);
  assert.equal(new Set(colours).size, 3, "three figures in three colours");
  assert.deepEqual(await takenCells(page, colours), ["1,2 1", "2,2 1", "3,2 1"]);

  assert.deepEqual(page.problems, []);
  await page.close();
});

// Played, the walk runs to the summary and stops there; played from there, it starts again
// from the first step.
for (const from of ["first", "last"]) {
  test(`the walk of examples/plus played from the ${from} step runs from the first to its end and stops`, async () => {
    const page = await openPage();
    await changing(page, () => page.select("#pictures", "1"));
    assert.match(await text(page, "#source"), /"plus"/);
    const steps = PLUS_WALK.length;
    await page.select("#walk-speed", "200");
    await page.click(`#walk-${from}`);
    assert.equal(await text(page, "#walk-step"), from === "first" ? `1 of ${steps}` : `${steps} of ${steps}`);
    // Every step the counter shows from the click on, however fast the page is asked.
    await page.evaluate(() => {
      const counter = document.getElementById("walk-step");
      window.stepsShown = [];
      new MutationObserver(() => window.stepsShown.push(counter.textContent))
        .observe(counter, { childList: true, characterData: true, subtree: true });
    });
    await page.click("#walk-play");
    await page.waitForFunction((last) => document.getElementById("walk-step").textContent === last,
      { timeout: 10000 }, `${steps} of ${steps}`);
    await page.waitForFunction(() => document.getElementById("walk-play").textContent.includes("Play"));
    const shown = (await page.evaluate(() => window.stepsShown)).filter((step, at, all) => step !== all[at - 1]);
    const expected = Array.from({ length: steps }, (_, at) => `${at + 1} of ${steps}`);
    assert.deepEqual(shown, from === "first" ? expected.slice(1) : expected, "rewound, then every step in turn");
    assert.deepEqual(page.problems, []);
    await page.close();
  });
}

test("offline: opened from disk it works, and nothing comes from outside its folder", async () => {
  const page = await newPage();
  const address = `${pathToFileURL(path.join(pageDir, "index.html")).href}#dat=MyAzIA0KIyMjIyAjIyMj`;
  await page.goto(address);
  await page.waitForSelector("body[data-ready]", { timeout: 20000 });
  assert.equal(await text(page, "#result"), "1 SP 1 CR LF", "the ring, from the address");
  const folder = pathToFileURL(pageDir).href;
  // The worker's script comes from the page itself, as a Blob.
  assert.deepEqual(page.requests.filter((url) => !url.startsWith(folder) && !/^(data|blob):/.test(url)), []);
  assert.equal(page.workers().length, 1, "the program runs in the page's one worker");
  assert.deepEqual(page.problems, []);
  await page.close();

  let size = 0;
  for (const file of fs.readdirSync(pageDir)) size += fs.statSync(path.join(pageDir, file)).size;
  console.log(`# the page's folder: ${size} bytes`);
  assert.ok(size < 1000000, `the page's folder holds ${size} bytes`);
});

test("a screenshot of the walk of examples/bars", { skip: screenshotFile === null }, async () => {
  const page = await openPage();
  await page.setViewport({ width: 900, height: 1000 });
  assert.match(await text(page, "#source"), /"bars"/);
  // Figure 2's first move without looking, onto the cell beyond the picture.
  const frame = await page.$eval("#steps li[data-move=untested]", (li) => Number(li.dataset.frame));
  await page.$eval("#steps", (list, index) => list.querySelector(`li[data-frame="${index}"]`).click(), frame);
  assert.equal(await text(page, "#walk-cursor"), "(1, 6)");
  fs.mkdirSync(path.dirname(screenshotFile), { recursive: true });
  await (await page.$("#walk-panel")).screenshot({ path: screenshotFile });
  const png = fs.readFileSync(screenshotFile);
  assert.deepEqual([...png.subarray(1, 4)], [..."PNG"].map((c) => c.charCodeAt(0)));
  console.log(`# screenshot: ${screenshotFile}`);
  await page.close();
});

// FIGURES_WEB_ONLY=PATTERN runs only the tests whose names it matches.
const only = process.env.FIGURES_WEB_ONLY ? new RegExp(process.env.FIGURES_WEB_ONLY) : null;
nodeTest.describe("the playground page", { concurrency: PAGES_AT_ONCE }, () => {
  for (const args of tests) if (!only || only.test(args[0])) nodeTest.test(...args);
});
