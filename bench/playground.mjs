// How fast the playground page paints, in the system's headless Chromium, for each page folder
// given (a built build/web/playground, or an older one to set beside it), beside the floor
// page (bench/playground_floor.html: the address decoded, both canvases drawn, a result shown,
// a cell drawn again, and nothing of the program run), on a full 60 x 60 picture (3,641 steps):
//   - the picture opened from its shared address, from the start of navigation to the frame
//     painted after its result is shown, and to the one after the page is settled (data-ready:
//     its lists whole);
//   - one cell changed with the mouse, from the press to the frame painted after it (the cell
//     drawn), and to the one after the page has shown the run of the changed picture whole
//     (data-runs, with data-running gone);
//   - one step of the walk with Forward, from the click to the frame painted after it;
//   - the longest task on the page's thread during each of these (the browser's long tasks, of
//     50 ms and more);
// and in fewer rounds:
//   - typing into a text of 1.4 MB in the text box: each key, from its press to the frame
//     painted after it, and the longest task from the first key until the page is settled and
//     its address has followed the typing (the floor's text box does nothing with a key: the
//     browser's own cost);
//   - for each page but the floor, a file of 50 MB opened: the time until the page has shown
//     it, and the longest task.
// "Painted" is a task posted as the frame that paints the change begins, which runs once it is
// painted: that frame itself when the page made the change while drawing it (in an animation
// callback), else the next one, so a time includes the wait for that frame, up to 16.7 ms at 60
// frames a second (a step, drawn at once, always waits). A benchmark, not a test: it prints
// medians, the worst of each and each page's ratios to the floor, and asserts nothing.
//
//   node bench/playground.mjs [--runs N] PAGE...
//
// Needs Chromium (FIGURES_CHROMIUM, else /usr/bin/chromium) and the npm packages of tests/web
// (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci).
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const project = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
const puppeteer = createRequire(path.join(project, "tests", "web", "package.json"))("puppeteer-core");
const FLOOR = path.join(project, "bench", "playground_floor.html");

const args = process.argv.slice(2);
let runs = 20;
const given = [];
for (let at = 0; at < args.length; ++at) {
  if (args[at] === "--runs") runs = Number(args[++at]);
  else given.push(path.resolve(args[at]));
}
if (given.length === 0 || !(runs > 0)) {
  console.error("usage: node bench/playground.mjs [--runs N] PAGE...");
  process.exit(2);
}
const pages = [{ name: "floor", address: pathToFileURL(FLOOR).href, floor: true },
  ...given.map((folder) => ({ name: folder, address: pathToFileURL(path.join(folder, "index.html")).href, floor: false }))];

// A full 60 x 60 picture in the usual layout, as its share address's fragment.
const SIDE = 60;
const picture = Buffer.from(`${SIDE} ${SIDE} \r\n${"#".repeat(SIDE * SIDE)}`, "latin1");
const fragment = `#dat=${picture.toString("base64url")}`;
// A text of 1.4 MB: a 60 x 60 picture's text and then rows of cells beyond its data.
let longText = `${SIDE} ${SIDE} \n`;
while (longText.length < 1400000) longText += `${"# ".repeat(SIDE / 2)}\n`;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "figures-playground-bench-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));
const bigFile = path.join(work, "test.dat");
fs.writeFileSync(bigFile, Buffer.concat([picture, Buffer.alloc(50 * 1000 * 1000, "#")]));

// In the page before its own script: the time a frame is painted is taken by a task posted as
// the frame begins, before anything the page's own animation callbacks post, so that work the
// page leaves for after the frame is not counted in it; and the page's long tasks are kept.
function watchPaints() {
  let painted = null; // settles with the time once the frame being drawn is painted
  const begun = () => {
    if (painted) return;
    const channel = new MessageChannel();
    painted = new Promise((resolve) => {
      channel.port1.onmessage = () => {
        painted = null;
        resolve(performance.now());
      };
    });
    channel.port2.postMessage(0);
  };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    begun();
    callback(time);
  });
  window.afterPaint = () => new Promise((resolve) => request(() => {
    begun();
    painted.then(resolve);
  }));
  // A change made while a frame is drawn (in an animation callback) is painted in it, any other
  // in the next.
  window.whenPainted = () => painted || window.afterPaint();
  const paintedOnce = (happened) => new Promise((resolve) => {
    new MutationObserver((changes, observer) => {
      if (!happened()) return;
      observer.disconnect();
      window.whenPainted().then(resolve);
    }).observe(document, { attributes: true, childList: true, characterData: true, subtree: true });
  });
  window.shownAt = paintedOnce(() => document.getElementById("result") && document.getElementById("result").textContent);
  window.readyAt = paintedOnce(() => document.body && document.body.dataset.ready);
  window.longTasks = [];
  new PerformanceObserver((list) => {
    for (const task of list.getEntries()) window.longTasks.push([task.startTime, task.duration]);
  }).observe({ type: "longtask", buffered: true });
  // The longest task that began after `from`.
  window.longestSince = (from) => Math.max(0, ...window.longTasks.filter(([start]) => start >= from).map(([, took]) => took));
}

// Waits until the page has shown its newest run whole and has none left, and its address has
// followed; gives the time then.
const settled = (page, before) => page.waitForFunction((count) => Number(document.body.dataset.runs) > count &&
  !document.body.dataset.running && !document.body.dataset.addressPending, { timeout: 60000, polling: 20 }, before)
  .then(() => page.evaluate(() => performance.now()));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const summary = (values) => (values.length ? `median ${median(values).toFixed(1)} ms, worst ${Math.max(...values).toFixed(1)} ms` : "-");
const longest = (values) => (values.some((value) => value > 0) ? `${Math.max(...values).toFixed(0)} ms` : "none of 50 ms or more");

const chromium = process.env.FIGURES_CHROMIUM || "/usr/bin/chromium";
const browser = await puppeteer.launch({ executablePath: chromium, headless: true,
  args: process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [] });

async function open(address) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 1000 });
  await page.evaluateOnNewDocument(watchPaints);
  await page.goto(address);
  return page;
}

const runsOf = (page) => page.evaluate(() => Number(document.body.dataset.runs || 0));

// One round on the shared address: shown, settled, a cell, steps.
async function round(entry, results) {
  const page = await open(entry.address + fragment);
  results.shown.push(await page.evaluate(() => window.shownAt));
  results.ready.push(await page.evaluate(() => window.readyAt));
  if (!entry.floor) await settled(page, (await runsOf(page)) - 1);
  for (const [name, at] of await page.evaluate(() => performance.getEntriesByType("mark")
    .filter((mark) => mark.name.startsWith("figures:")).map((mark) => [mark.name.slice(8), mark.startTime]))) {
    if (!(name in results.stages)) results.stages[name] = [];
    results.stages[name].push(at);
  }
  results.loadTasks.push(await page.evaluate(() => window.longestSince(0)));

  // One cell, pressed and released: timed to the frame painted after the press and to the one
  // after the page has settled.
  const [x, y] = await page.evaluate((row, column) => {
    const canvas = document.querySelector("#editor canvas");
    const box = canvas.getBoundingClientRect();
    const size = Number(canvas.dataset.size);
    return [box.left + 1 + (column - 1) * (size + 1) + size / 2, box.top + 1 + (row - 1) * (size + 1) + size / 2];
  }, 30, 30);
  await page.evaluate(() => {
    window.cellTimes = new Promise((resolve) => {
      document.addEventListener("pointerdown", (event) => {
        const pressed = event.timeStamp;
        const before = Number(document.body.dataset.runs);
        const whole = new Promise((done) => {
          new MutationObserver((changes, observer) => {
            if (!(Number(document.body.dataset.runs) > before && !document.body.dataset.running)) return;
            observer.disconnect();
            window.whenPainted().then((at) => done(at - pressed));
          }).observe(document.body, { attributes: true });
        });
        Promise.all([window.afterPaint().then((at) => at - pressed), whole, pressed]).then(resolve);
      }, { once: true, capture: true });
    });
  });
  await page.mouse.click(x, y);
  const [cellPainted, cellWhole, pressed] = await page.evaluate(() => window.cellTimes);
  results.cell.push(cellPainted);
  results.cellWhole.push(cellWhole);
  results.cellTasks.push(await page.evaluate((from) => window.longestSince(from), pressed));

  // Steps from the first: each click to its painted frame.
  if (!entry.floor) {
    await page.click("#walk-first");
    for (let at = 0; at < 5; ++at) {
      await page.evaluate(() => {
        window.stepPainted = new Promise((resolve) => {
          document.addEventListener("click", (event) => {
            const clicked = event.timeStamp;
            window.afterPaint().then((painted) => resolve(painted - clicked));
          }, { once: true, capture: true });
        });
      });
      await page.click("#walk-forward");
      results.step.push(await page.evaluate(() => window.stepPainted));
    }
  }
  await page.close();
}

// Typing into the long text, and the 50 MB file.
async function heavyRound(entry, results) {
  const page = await open(entry.address);
  await page.waitForSelector("body[data-ready]");
  if (!entry.floor) await page.click("#text-entry summary");
  let before = await runsOf(page);
  await page.$eval("#text", (box, text) => {
    box.value = text;
    box.dispatchEvent(new Event("input"));
  }, longText);
  if (!entry.floor) await settled(page, before);
  await page.focus("#text");
  await page.$eval("#text", (box) => box.setSelectionRange(box.value.length, box.value.length));
  const from = await page.evaluate(() => performance.now());
  before = await runsOf(page);
  await page.evaluate(() => {
    window.keyTimes = [];
    document.addEventListener("keydown", (event) => {
      const pressed = event.timeStamp;
      window.afterPaint().then((at) => window.keyTimes.push(at - pressed));
    }, { capture: true });
  });
  for (let at = 0; at < 10; ++at) await page.keyboard.type("#", { delay: 30 });
  if (entry.floor) await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
  else await settled(page, before);
  results.keys.push(...await page.evaluate(() => window.keyTimes));
  results.typingTasks.push(await page.evaluate((since) => window.longestSince(since), from));
  if (entry.floor) {
    await page.close();
    return;
  }

  before = await runsOf(page);
  const opened = await page.evaluate(() => performance.now());
  await (await page.$("#open-file")).uploadFile(bigFile);
  const done = await settled(page, before);
  results.file.push(done - opened);
  results.fileTasks.push(await page.evaluate((since) => window.longestSince(since), opened));
  await page.close();
}

// The pages take turns, one run each, so that a change in the machine's load falls on all alike.
const results = pages.map(() => ({ shown: [], ready: [], cell: [], cellWhole: [], step: [], stages: {},
  loadTasks: [], cellTasks: [], keys: [], typingTasks: [], file: [], fileTasks: [] }));
for (let run = 0; run < runs; ++run) {
  for (const [at, entry] of pages.entries()) await round(entry, results[at]);
}
for (let run = 0; run < Math.max(1, Math.ceil(runs / 5)); ++run) {
  for (const [at, entry] of pages.entries()) await heavyRound(entry, results[at]);
}
const floor = results[0];
const ratio = (mine, theirs) => `${(median(mine) / median(theirs)).toFixed(2)}x the floor`;
for (const [at, entry] of pages.entries()) {
  const r = results[at];
  console.log(`${entry.name} (${runs} runs, a full ${SIDE} x ${SIDE} picture)`);
  console.log(`  shared address, shown:        ${summary(r.shown)} after navigation starts${entry.floor ? "" : `, ${ratio(r.shown, floor.shown)}`}`);
  console.log(`  shared address, settled:      ${summary(r.ready)}${entry.floor ? "" : `, ${ratio(r.ready, floor.shown)}`}`);
  console.log(`  one cell changed, painted:    ${summary(r.cell)}${entry.floor ? "" : `, ${ratio(r.cell, floor.cell)}`}`);
  console.log(`  one cell changed, settled:    ${summary(r.cellWhole)}${entry.floor ? "" : `, ${ratio(r.cellWhole, floor.cell)}`}`);
  console.log(`  longest task: loading ${longest(r.loadTasks)}, a cell ${longest(r.cellTasks)}`);
  console.log(`  a key in 1.4 MB of text:      ${summary(r.keys)}${entry.floor ? "" : `, ${ratio(r.keys, floor.keys)}`}; longest task ${longest(r.typingTasks)}`);
  if (entry.floor) continue;
  console.log(`  one step forward, painted:    ${summary(r.step)}`);
  console.log(`  a 50 MB file, shown:          ${summary(r.file)}; longest task ${longest(r.fileTasks)}`);
  if (Object.keys(r.stages).length) {
    console.log(`  the shared address's stages, medians after navigation starts: ${Object.entries(r.stages)
      .map(([name, times]) => `${name} ${median(times).toFixed(1)}`).join(", ")} ms`);
  }
}
await browser.close();
