// How fast the playground page paints on a full 60 x 60 picture (3,641 steps), in the system's
// headless Chromium, for each page folder given (a built build/web/playground, or an older one
// to set beside it):
//   - one cell changed with the mouse, from the press to the frame painted after the run is
//     shown (data-shown: the page may first draw it from a report without the walk's steps),
//     and to the one after the page has shown it whole (data-runs: the whole report, and its
//     list of every step brought up to date, which the page may do in parts after the first
//     frame);
//   - the picture opened from a shared address, from the start of navigation to the frame
//     painted after its result is shown, and to the one after the page is ready (its list of
//     every step whole, which the page may fill in parts after showing the picture);
//   - one step of the walk with Forward, from the click to the frame painted after it;
//   - where the page marks them (performance marks named figures:STAGE), the medians of its
//     stages on the way to the shared address's picture, and to it shown whole.
// "Painted" is a task posted as the frame that paints the change begins, which runs once it is
// painted: that frame itself when the page made the change while drawing it (in an animation
// callback), else the next one, so a time includes the wait for that frame, up to 16.7 ms at 60
// frames a second (a step, drawn at once, always waits). A benchmark, not a test: it prints
// medians and the worst of each, and
// asserts nothing.
//
//   node bench/playground.mjs [--runs N] PAGE...
//
// Needs Chromium (FIGURES_CHROMIUM, else /usr/bin/chromium) and the npm packages of tests/web
// (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci).
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const project = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
const puppeteer = createRequire(path.join(project, "tests", "web", "package.json"))("puppeteer-core");

const args = process.argv.slice(2);
let runs = 20;
const pages = [];
for (let at = 0; at < args.length; ++at) {
  if (args[at] === "--runs") runs = Number(args[++at]);
  else pages.push(path.resolve(args[at]));
}
if (pages.length === 0 || !(runs > 0)) {
  console.error("usage: node bench/playground.mjs [--runs N] PAGE...");
  process.exit(2);
}

// A full 60 x 60 picture in the usual layout, as its share address's fragment.
const SIDE = 60;
const picture = Buffer.from(`${SIDE} ${SIDE} \r\n${"#".repeat(SIDE * SIDE)}`, "latin1");
const fragment = `#dat=${picture.toString("base64url")}`;

// In the page before its own script: the time a frame is painted is taken by a task posted as
// the frame begins, before anything the page's own animation callbacks post, so that work the
// page leaves for after the frame is not counted in it.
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
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const summary = (values) => `median ${median(values).toFixed(1)} ms, worst ${Math.max(...values).toFixed(1)} ms`;

const chromium = process.env.FIGURES_CHROMIUM || "/usr/bin/chromium";
const browser = await puppeteer.launch({ executablePath: chromium, headless: true,
  args: process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [] });

// The pages take turns, one run each, so that a change in the machine's load falls on all alike.
const results = pages.map(() => ({ shown: [], ready: [], cell: [], cellListed: [], step: [], stages: {} }));
for (let run = 0; run < runs; ++run) {
  for (const [at, folder] of pages.entries()) {
    const address = `${pathToFileURL(path.join(folder, "index.html")).href}${fragment}`;
    const { shown, ready, cell, cellListed, step, stages } = results[at];
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 1000 });
    await page.evaluateOnNewDocument(watchPaints);
    await page.goto(address);
    shown.push(await page.evaluate(() => window.shownAt));
    ready.push(await page.evaluate(() => window.readyAt));
    // The stages the page marks on its way to the first picture, where it marks them.
    for (const [name, at] of await page.evaluate(() => performance.getEntriesByType("mark")
      .filter((mark) => mark.name.startsWith("figures:")).map((mark) => [mark.name.slice(8), mark.startTime]))) {
      if (!(name in stages)) stages[name] = [];
      if (stages[name].length < shown.length) stages[name].push(at);
    }

    // One cell, pressed and released: the page runs the picture in the next frame. Timed to the
    // frame painted after the page counts the run shown (data-shown; a page without that count
    // shows each run whole at once) and after it counts it whole (data-runs).
    const [x, y] = await page.evaluate((row, column) => {
      const cell = document.getElementById(`cell-${row}-${column}`);
      if (cell) {
        const box = cell.getBoundingClientRect();
        return [box.left + box.width / 2, box.top + box.height / 2];
      }
      const canvas = document.querySelector("#editor canvas");
      const box = canvas.getBoundingClientRect();
      const size = Number(canvas.dataset.size);
      return [box.left + 1 + (column - 1) * (size + 1) + size / 2, box.top + 1 + (row - 1) * (size + 1) + size / 2];
    }, 30, 30);
    await page.evaluate(() => {
      const count = (name) => Number(document.body.dataset[name] || 0);
      const painted = (name, pressed) => new Promise((resolve) => {
        const before = count(name);
        new MutationObserver((changes, observer) => {
          if (count(name) === before) return;
          observer.disconnect();
          window.whenPainted().then((at) => resolve(at - pressed));
        }).observe(document.body, { attributes: true, attributeFilter: [`data-${name}`] });
      });
      window.cellPainted = new Promise((resolve) => {
        document.addEventListener("pointerdown", (event) => {
          const shown = "shown" in document.body.dataset ? "shown" : "runs";
          resolve(Promise.all([painted(shown, event.timeStamp), painted("runs", event.timeStamp)]));
        }, { once: true, capture: true });
      });
    });
    await page.mouse.click(x, y);
    const [cellShown, cellWhole] = await page.evaluate(() => window.cellPainted);
    cell.push(cellShown);
    cellListed.push(cellWhole);

    // Steps from the first: each click to its painted frame.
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
      step.push(await page.evaluate(() => window.stepPainted));
    }
    await page.close();
  }
}
for (const [at, folder] of pages.entries()) {
  const { shown, ready, cell, cellListed, step } = results[at];
  console.log(`${folder} (${runs} runs, a full ${SIDE} x ${SIDE} picture)`);
  console.log(`  one cell changed, painted:     ${summary(cell)}`);
  console.log(`  one cell changed, list whole:  ${summary(cellListed)}`);
  console.log(`  shared address, shown:         ${summary(shown)} after navigation starts`);
  console.log(`  shared address, list whole:    ${summary(ready)} after navigation starts`);
  console.log(`  one step forward, painted:     ${summary(step)}`);
  const { stages } = results[at];
  if (Object.keys(stages).length) {
    console.log(`  the shared address's stages, medians after navigation starts: ${Object.entries(stages)
      .map(([name, times]) => `${name} ${median(times).toFixed(1)}`).join(", ")} ms`);
  }
}
await browser.close();
