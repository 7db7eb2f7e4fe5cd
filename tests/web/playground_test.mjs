// The playground page in the system's headless Chromium, served by `python3 -m http.server`
// from the built folder on 127.0.0.1, driven through its own controls:
//   - every example and golden case: the result, the stop message, the status, the figures, the
//     steps and the warnings shown, and the JSON, equal to figures-explain --json on the same
//     bytes;
//   - examples/bars drawn cell by cell with the mouse and the keyboard, its downloaded test.dat
//     and test.res equal to the example's files, and the cells shown read off the editor's
//     canvas;
//   - the walk of examples/plus stepped through, the cursor and the size after each step as the
//     README's worked example tells them, Back at the first step staying there, the cells taken
//     read off the grid's canvas; then played to its end, and played again from there, which
//     starts from the first step;
//   - a shared address opened in a fresh browser context shows the same picture and result, bytes
//     whose base64url holds - and _ included, and a new address set in an open page its picture;
//   - Ctrl-Z undoing the grid's changes, and the text box following the grid;
//   - a file too large for an address read with progress and kept out of the address, and an
//     address that holds no readable picture said to be one and left as it was;
//   - the page opened from disk; nothing fetched from anywhere but the page's folder, which
//     stays under 1 MB;
//   - a screenshot of the walk of examples/bars;
//   - in every page, each run's first sight (drawn from the report without the walk's steps)
//     showing what the run shows once whole, its step list and JSON aside.
// The tests run side by side, each in its own page (PAGES_AT_ONCE at most, over BROWSERS).
//
//   node playground_test.mjs --page DIR --project DIR --explain PROGRAM [--screenshot FILE]
//
// Exits with 77 (skipped) when Chromium (FIGURES_CHROMIUM, else /usr/bin/chromium), python3
// or the npm packages of this folder (npm ci) are missing.
import { spawn, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const SKIPPED = 77;

function argument(name, required = true) {
  const at = process.argv.indexOf(`--${name}`);
  if (at < 0 || at + 1 >= process.argv.length) {
    if (!required) return null;
    console.error(`usage: node playground_test.mjs --page DIR --project DIR --explain PROGRAM [--screenshot FILE]`);
    process.exit(2);
  }
  return path.resolve(process.argv[at + 1]);
}

const pageDir = argument("page");
const project = argument("project");
const explainProgram = argument("explain");
const screenshotFile = argument("screenshot", false);
const chromium = process.env.FIGURES_CHROMIUM || "/usr/bin/chromium";

function skip(reason) {
  console.log(`skipped: ${reason}`);
  process.exit(SKIPPED);
}

if (!fs.existsSync(chromium)) skip(`no browser at ${chromium} (Debian's chromium)`);
if (spawnSync("python3", ["--version"]).status !== 0) skip("no python3 to serve the page");
let puppeteer;
try {
  puppeteer = createRequire(import.meta.url)("puppeteer-core");
} catch (error) {
  skip(`no puppeteer-core: run PUPPETEER_SKIP_DOWNLOAD=1 npm ci in ${path.dirname(new URL(import.meta.url).pathname)}`);
}
for (const file of ["index.html", "playground.js", "figures_core.js", "pictures.js"]) {
  if (!fs.existsSync(path.join(pageDir, file))) {
    console.error(`the page is not built: ${path.join(pageDir, file)} is missing`);
    process.exit(1);
  }
}

const { explainedPageWords, explainJson } = await import("./explained_words.mjs");
const nodeTest = await import("node:test");
const { before, after } = nodeTest;
const assert = (await import("node:assert/strict")).default;

// The tests run side by side, each in a page of its own (a fresh context where it needs one),
// at most this many pages at once, over this many browsers (the browser's main thread, which
// every page and every command of the protocol goes through, is what limits a browser's pages
// side by side); none waits for another's work.
const PAGES_AT_ONCE = 6;
const BROWSERS = 2;
const tests = [];
const test = (...args) => tests.push(args);

// ---------------------------------------------------------------------------------------------
// The server, the browser and the cases

let server = null;
let browsers = [];
let base = "";
const work = fs.mkdtempSync(path.join(os.tmpdir(), "figures-playground-test-"));

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
      "--directory", pageDir], { stdio: ["ignore", "pipe", "pipe"] });
    let said = "";
    const timer = setTimeout(() => reject(new Error(`the server said nothing usable: ${said}`)), 15000);
    child.stdout.on("data", (chunk) => {
      said += chunk;
      const port = /port (\d+)/.exec(said);
      if (port) {
        clearTimeout(timer);
        resolve({ child, port: Number(port[1]) });
      }
    });
    child.stderr.on("data", () => {}); // its request log
    child.on("exit", (code) => reject(new Error(`the server ended with ${code}: ${said}`)));
  });
}

const running = (child) => child.exitCode === null && child.signalCode === null;

// Ends the server this test started, by its own process id.
function stopServer() {
  if (!server || !running(server.child)) return Promise.resolve();
  return new Promise((resolve) => {
    server.child.once("exit", resolve);
    process.kill(server.child.pid, "SIGTERM");
  });
}

before(async () => {
  server = await startServer();
  base = `http://127.0.0.1:${server.port}/`;
  const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
  // Each browser that started is kept, even when another did not, so that it is closed.
  const launched = await Promise.allSettled(Array.from({ length: BROWSERS },
    () => puppeteer.launch({ executablePath: chromium, headless: true, args })));
  browsers = launched.filter((start) => start.status === "fulfilled")
    .map((start) => ({ browser: start.value, spare: [], open: 0 }));
  const refused = launched.find((start) => start.status === "rejected");
  if (refused) throw refused.reason;
});

after(async () => {
  await Promise.all(browsers.map(({ browser }) => browser.close()));
  await stopServer();
  fs.rmSync(work, { recursive: true, force: true });
});

// Whatever way the test ends, the server and the browsers it started end with it.
process.on("exit", () => {
  if (server && running(server.child)) process.kill(server.child.pid, "SIGTERM");
  for (const { browser } of browsers) {
    const child = browser.process();
    if (child && running(child)) child.kill("SIGKILL");
  }
});

// Every folder of examples/ and tests/golden/; those without a test.dat are left out, since the
// page always has a picture.
function caseFolders() {
  const folders = [];
  for (const parent of ["examples", path.join("tests", "golden")]) {
    for (const name of fs.readdirSync(path.join(project, parent)).sort()) {
      const folder = path.join(project, parent, name);
      if (fs.statSync(folder).isDirectory()) folders.push(folder);
    }
  }
  return folders;
}

// figures-explain --json on the case's test.dat, run where test.dat is, as a user would.
// Run as a child the test waits for, not in the one thread that drives every page at once.
function explainNatively(picture) {
  const folder = fs.mkdtempSync(path.join(work, "case-"));
  fs.copyFileSync(picture, path.join(folder, "test.dat"));
  return explainJson(explainProgram, folder);
}

// Bytes as the README writes a file: runs of printable characters together, others by name.
// ---------------------------------------------------------------------------------------------
// The page

// In every page before its own script: the page draws each run first from the lighter report
// (its first sight, counted in data-shown) and then whole (counted in data-runs). What the first
// sight showed is read off the page as it is counted, before anything else runs, and compared
// with the same once the run is shown whole; a difference is reported as the page's own error.
// The list of every step and the JSON, which the first sight leaves to the whole report, and
// the byte chips not made yet are not compared.
function watchFirstSight() {
  const seen = () => {
    const $ = (id) => document.getElementById(id);
    const texts = (selector) => [...document.querySelectorAll(selector)].map((element) => element.textContent);
    const canvas = (element) => (element && !element.hidden ? element.toDataURL() : null);
    const fields = {};
    for (const id of ["result", "message", "status", "source", "notice", "walk-step", "walk-figure", "walk-cursor",
      "walk-direction", "walk-size", "walk-taken", "walk-text", "walk-play", "redraw-note"]) {
      fields[id] = [$(id).textContent, $(id).hidden];
    }
    for (const id of ["rows", "columns", "walk-position", "share-link"]) fields[id] = [$(id).value, $(id).max, $(id).disabled];
    fields.controls = [...document.querySelectorAll("#walk-controls button, #walk-controls select, #download-res")]
      .map((control) => `${control.id} ${control.disabled}`);
    fields.board = $("walk-board").style.display;
    const svg = $("walk-grid");
    return {
      fields,
      header: texts("#header li"),
      warnings: texts("#warnings li"),
      chips: [...document.querySelectorAll("#bytes .byte")].map((chip) => `${chip.className} ${chip.textContent} ${chip.title}`),
      marks: [...svg.querySelectorAll(".mark")].map((mark) => `${mark.getAttribute("x")} ${mark.getAttribute("y")}`).sort(),
      drawn: [...svg.querySelectorAll(".arrow, .stay, .first-cell, .cursor")].map((mark) =>
        `${mark.getAttribute("class")} ${mark.style.display} ${mark.getAttribute("x")} ${mark.getAttribute("y")}`),
      walkCells: canvas($("walk-cells")),
      editorCells: canvas(document.querySelector("#editor canvas")),
    };
  };
  let sight = null;
  new MutationObserver((changes) => {
    for (const change of changes) {
      const body = change.target;
      if (change.attributeName === "data-shown") {
        sight = { run: body.dataset.shown, seen: seen() };
      } else if (change.attributeName === "data-runs" && sight && sight.run === body.dataset.shown) {
        const whole = seen();
        const first = sight.seen;
        whole.chips = whole.chips.slice(0, first.chips.length);
        const differing = Object.keys(whole).filter((part) => JSON.stringify(whole[part]) !== JSON.stringify(first[part]));
        for (const part of differing) {
          // A canvas's pixels, as the image they make, would tell nothing read as text.
          const told = part.endsWith("Cells") ? ""
            : `: ${JSON.stringify(first[part]).slice(0, 300)} against ${JSON.stringify(whole[part]).slice(0, 300)}`;
          console.error(`run ${sight.run}: its first sight shows other ${part} than the run shown whole${told}`);
        }
        sight = null;
      }
    }
  }).observe(document, { attributes: true, attributeFilter: ["data-shown", "data-runs"], subtree: true });
}

// Pages are kept and handed on from test to test, each in a browser context of its own: pages
// side by side in one context share its window, where all but the front one are hidden, with no
// animation frames and slowed timers, and making a window costs the browser's one main thread
// more than most tests' own work. A page asked for `fresh` is made anew, in a new context, and
// closed for good. A page is taken from the browser with the fewest open. Each page gathers what
// it is asked for and the errors it reports.
async function newPage(fresh = false) {
  const chosen = browsers.reduce((best, next) => (next.open < best.open ? next : best));
  ++chosen.open;
  let page = fresh ? null : chosen.spare.pop();
  if (!page) {
    const context = await chosen.browser.createBrowserContext();
    page = await context.newPage();
    page.on("pageerror", (error) => page.problems.push(error.message));
    page.on("console", (message) => {
      if (message.type() === "error") page.problems.push(message.text());
    });
    page.on("request", (request) => page.requests.push(request.url()));
    await page.evaluateOnNewDocument(watchFirstSight);
    // Closing a page also fails its test when the page reported an error (a first sight that
    // differs from its run shown whole among them), whether or not the test looked.
    const release = fresh
      ? () => context.close()
      // Handed on, away from its document, so that the next test's address loads anew.
      : async () => {
        await page.goto("about:blank");
        chosen.spare.push(page);
      };
    page.close = async () => {
      const problems = page.problems;
      await release();
      --chosen.open;
      assert.deepEqual(problems, [], "the page reported errors");
    };
  }
  page.problems = [];
  page.requests = [];
  await page.setViewport({ width: 1280, height: 1000 });
  return page;
}

async function openPage(address = base, fresh = false) {
  const page = await newPage(fresh);
  await page.goto(address);
  await page.waitForSelector("body[data-ready]", { timeout: 20000 });
  return page;
}

const runs = (page) => page.$eval("body", (body) => Number(body.dataset.runs || 0));

// Does what changes the picture and waits until the page has run the new bytes.
async function changing(page, action) {
  const before = await runs(page);
  await action();
  await page.waitForFunction((count) => Number(document.body.dataset.runs) > count, { timeout: 20000, polling: "mutation" }, before);
}

async function load(page, picture) {
  const input = await page.$("#open-file");
  await changing(page, () => input.uploadFile(picture));
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

// What the page shows, read off its elements.
function shown(page) {
  return page.evaluate(() => {
    const list = (selector, read) => [...document.querySelectorAll(selector)].map(read);
    return {
      result: document.getElementById("result").textContent,
      message: document.getElementById("message").textContent,
      status: document.getElementById("status").textContent,
      starts: list("#steps li[data-kind=start]", (li) => `${li.dataset.figure} at ${li.dataset.at} ${li.dataset.lastStep}`),
      ends: list("#steps li[data-kind=end]", (li) => `${li.dataset.figure} size ${li.dataset.size}`),
      steps: list("#steps li[data-move]", (li) =>
        `${li.dataset.figure} ${li.dataset.move} ${li.dataset.from} ${li.dataset.to} ${li.dataset.lastStep} ${li.dataset.size}`),
      warnings: list("#warnings li[data-kind]", (li) => li.dataset.kind),
    };
  });
}

// The same, as figures-explain's JSON tells it.
function expected(report) {
  return {
    result: report.resultWords,
    message: report.messageWords,
    status: String(report.status),
    starts: report.figures.map((f) => `${f.number} at ${f.row},${f.column} ${f.carriedStep}`),
    ends: report.figures.map((f) => `${f.number} size ${f.size}`),
    steps: report.figures.flatMap((f) => f.steps.map((s) =>
      `${f.number} ${s.move} ${s.from.join(",")} ${s.to.join(",")} ${s.lastStep} ${s.size}`)),
    warnings: report.warnings.map((w) => w.kind),
  };
}

// ---------------------------------------------------------------------------------------------
// The tests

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

// Where a cell of the editor is on the screen: the editor draws its cells on a canvas, one
// pixel of line around each, and says on it how many there are and how large.
async function cellCentre(page, row, column) {
  return page.$eval("#editor canvas", (canvas, row, column) => {
    const box = canvas.getBoundingClientRect();
    const size = Number(canvas.dataset.size);
    assert(row <= Number(canvas.dataset.rows) && column <= Number(canvas.dataset.columns));
    return [box.left + 1 + (column - 1) * (size + 1) + size / 2, box.top + 1 + (row - 1) * (size + 1) + size / 2];
    function assert(ok) {
      if (!ok) throw new Error(`no cell (${row}, ${column}) in the editor`);
    }
  }, row, column);
}

async function setCount(page, id, value) {
  await changing(page, async () => {
    await page.click(`#${id}`, { clickCount: 3 });
    await page.keyboard.type(String(value));
  });
}

// The cells the editor shows filled, "row,column" each, read off the canvas's pixels: each
// cell's middle is in the colour of a filled cell (as drawn or as read), or of an empty one.
async function filledCells(page) {
  return page.$eval("#editor", (editor) => {
    const canvas = editor.querySelector("canvas");
    if (canvas.hidden) return [];
    const style = getComputedStyle(editor);
    const rgb = (colour) => {
      const probe = document.createElement("canvas").getContext("2d");
      probe.fillStyle = colour;
      probe.fillRect(0, 0, 1, 1);
      return [...probe.getImageData(0, 0, 1, 1).data.slice(0, 3)].join(" ");
    };
    const filled = [rgb(style.getPropertyValue("--filled")), rgb(style.getPropertyValue("--editor-readonly"))];
    const empty = rgb(style.getPropertyValue("--editor-empty"));
    const context = canvas.getContext("2d");
    const scale = canvas.width / canvas.getBoundingClientRect().width;
    const size = Number(canvas.dataset.size);
    const cells = [];
    for (let row = 1; row <= Number(canvas.dataset.rows); ++row) {
      for (let column = 1; column <= Number(canvas.dataset.columns); ++column) {
        const x = Math.floor((1 + (column - 1) * (size + 1) + size / 2) * scale);
        const y = Math.floor((1 + (row - 1) * (size + 1) + size / 2) * scale);
        const pixel = [...context.getImageData(x, y, 1, 1).data.slice(0, 3)].join(" ");
        if (filled.includes(pixel)) cells.push(`${row},${column}`);
        else if (pixel !== empty) throw new Error(`cell (${row}, ${column}) is drawn in ${pixel}`);
      }
    }
    return cells.sort();
  });
}

function waitForDownload(folder, name) {
  const file = path.join(folder, name);
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const look = () => {
      if (fs.existsSync(file) && !fs.readdirSync(folder).some((entry) => entry.endsWith(".crdownload"))) {
        resolve(fs.readFileSync(file));
      } else if (Date.now() - started > 10000) {
        reject(new Error(`no ${name} was downloaded`));
      } else {
        setTimeout(look, 50);
      }
    };
    look();
  });
}

async function download(page, button, name) {
  const folder = fs.mkdtempSync(path.join(work, "download-"));
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder,
    browserContextId: page.browserContext().id });
  await page.click(button);
  const bytes = await waitForDownload(folder, name);
  await session.detach();
  return bytes;
}

// The share address of examples/bars, which the drawing of it must give and which opens it.
const barsAddress = () => `${base}#dat=${fs.readFileSync(path.join(project, "examples", "bars", "test.dat")).toString("base64url")}`;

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
  assert.equal(await page.$eval("#share-link", (input) => input.value), barsAddress());
  assert.equal(page.url(), barsAddress());
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("Ctrl-Z undoes the grid's last change, Clear included; the text box follows the grid", async () => {
  const page = await openPage();
  const undo = () => changing(page, async () => {
    await page.keyboard.down("Control");
    await page.keyboard.press("z");
    await page.keyboard.up("Control");
  });
  const bars = ["1,1", "1,2", "1,5", "2,5"];
  const textBox = () => page.evaluate(() => [document.getElementById("text").value, document.getElementById("line-ends").value]);
  assert.deepEqual(await textBox(), ["2 5 \n##  #    #", "crlf"]);

  // A cell, then Clear, each undone in turn.
  const [x, y] = await cellCentre(page, 2, 1);
  await changing(page, () => page.mouse.click(x, y));
  await changing(page, () => page.click("#clear"));
  assert.deepEqual(await filledCells(page), []);
  assert.deepEqual(await textBox(), ["2 5 \n          ", "crlf"]);
  await undo();
  assert.deepEqual(await filledCells(page), ["1,1", "1,2", "1,5", "2,1", "2,5"]);
  await undo();
  assert.deepEqual(await filledCells(page), bars);
  assert.match(await text(page, "#source"), /^ready-made picture "bars": 16 bytes/);
  assert.deepEqual(await textBox(), ["2 5 \n##  #    #", "crlf"]);

  // Bytes not in the usual layout come back exactly after Clear, and after a new drawing.
  const bare = path.join(project, "tests", "golden", "header_bare_line_feeds", "test.dat");
  const native = await explainNatively(bare);
  await page.$eval("#json-view", (details) => { details.open = true; });
  for (const button of ["#clear", "#redraw"]) {
    await load(page, bare);
    await changing(page, () => page.click(button));
    assert.match(await text(page, "#source"), /^drawn picture: /);
    await undo();
    assert.match(await text(page, "#source"), /^file test\.dat: \d+ bytes, kept exactly/, button);
    assert.equal(await text(page, "#json"), native, `${button} undone`);
  }
  assert.deepEqual(await textBox(), [fs.readFileSync(bare, "latin1"), "lf"]);

  // Drawn anew, the text box holds the new picture: taken from the box, it is the same.
  await changing(page, () => page.click("#redraw"));
  const drawn = { cells: await filledCells(page), result: await text(page, "#result") };
  assert.equal((await textBox())[1], "crlf");
  await page.click("#text-entry summary");
  await changing(page, () => page.$eval("#text", (box) => box.dispatchEvent(new Event("input"))));
  assert.match(await text(page, "#source"), /^typed text with CR LF line ends: \d+ bytes, in the usual layout/);
  assert.deepEqual({ cells: await filledCells(page), result: await text(page, "#result") }, drawn);
  assert.deepEqual(page.problems, []);
  await page.close();
});

// What a shared address shows, opened in a fresh browser context.
async function shareTo(address) {
  const page = await openPage(address, true);
  const seen = { ...(await shown(page)), cells: await filledCells(page),
    source: await text(page, "#source"), redraw: await page.$eval("#redraw-note", (note) => !note.hidden),
    link: await page.$eval("#share-link", (input) => input.value) };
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
  const address = await page.$eval("#share-link", (input) => input.value);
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
  assert.equal(await page.$eval("#share-link", (input) => input.value), "");
  assert.match(await text(page, "#share-note"), /^This picture is too large to share in an address/);
  assert.ok(!page.url().includes("#"), `no fragment in the address: ${page.url().length} characters`);
  // A picture that fits has its address again.
  await changing(page, () => page.select("#pictures", "1"));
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
  assert.notEqual(page.url(), `${base}#dat=A`);
  await page.close();
});

// The cells of the walk's grid drawn in a figure's colour, "row,column figure" each, read off
// the canvas's pixels at each cell's middle (the marks and arrows are drawn over it apart).
function takenCells(page, colours) {
  return page.$eval("#walk-cells", (canvas, colours) => {
    const rgb = (colour) => {
      const probe = document.createElement("canvas").getContext("2d");
      probe.fillStyle = colour;
      probe.fillRect(0, 0, 1, 1);
      return [...probe.getImageData(0, 0, 1, 1).data.slice(0, 3)].join(" ");
    };
    const figures = colours.map(rgb);
    const { rows, columns, size, left, top } = Object.fromEntries(Object.entries(canvas.dataset).map(([k, v]) => [k, Number(v)]));
    const scale = canvas.width / (left + columns * size + 4);
    const context = canvas.getContext("2d");
    const taken = [];
    for (let row = 1; row <= rows; ++row) {
      for (let column = 1; column <= columns; ++column) {
        const x = Math.floor((left + (column - 0.5) * size) * scale);
        const y = Math.floor((top + (row - 0.5) * size) * scale);
        const figure = figures.indexOf([...context.getImageData(x, y, 1, 1).data.slice(0, 3)].join(" "));
        if (figure >= 0) taken.push(`${row},${column} ${figure + 1}`);
      }
    }
    return taken.sort();
  }, colours);
}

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
    await page.click("#walk-play");
    if (from === "last") assert.equal(await text(page, "#walk-step"), `1 of ${steps}`, "rewound");
    await page.waitForFunction(() => document.getElementById("walk-step").textContent.startsWith("2 of"), { timeout: 10000 });
    await page.waitForFunction((last) => document.getElementById("walk-step").textContent === last,
      { timeout: 10000 }, `${steps} of ${steps}`);
    await page.waitForFunction(() => document.getElementById("walk-play").textContent.includes("Play"));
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
  assert.deepEqual(page.requests.filter((url) => !url.startsWith(folder) && !url.startsWith("data:")), []);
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

nodeTest.describe("the playground page", { concurrency: PAGES_AT_ONCE }, () => {
  for (const args of tests) nodeTest.test(...args);
});
