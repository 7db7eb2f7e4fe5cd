// What the playground page's browser tests share: the command line, the server and the
// browsers, the pages handed from test to test, and the ways to drive a page and read what it
// shows. Each test file registers its tests with `test`; playground_test.mjs runs them all side
// by side (PAGES_AT_ONCE at most, over BROWSERS).
import { spawn, spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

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

export const pageDir = argument("page");
export const project = argument("project");
export const explainProgram = argument("explain");
export const screenshotFile = argument("screenshot", false);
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
for (const file of ["index.html", "playground.js", "figures_worker.js", "pictures.js"]) {
  if (!fs.existsSync(path.join(pageDir, file))) {
    console.error(`the page is not built: ${path.join(pageDir, file)} is missing`);
    process.exit(1);
  }
}

const { explainJson } = await import("./explained_words.mjs");
export const nodeTest = await import("node:test");
export const assert = (await import("node:assert/strict")).default;

// The tests run side by side, each in a page of its own (a fresh context where it needs one),
// at most this many pages at once, over this many browsers (the browser's main thread, which
// every page and every command of the protocol goes through, is what limits a browser's pages
// side by side); none waits for another's work.
export const PAGES_AT_ONCE = 6;
const BROWSERS = 2;
export const tests = [];
export const test = (...args) => tests.push(args);

// ---------------------------------------------------------------------------------------------
// The server, the browser and the cases

let server = null;
let browsers = [];
export let base = "";
export const work = fs.mkdtempSync(path.join(os.tmpdir(), "figures-playground-test-"));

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

nodeTest.before(async () => {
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

nodeTest.after(async () => {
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
export function caseFolders() {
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
export function explainNatively(picture) {
  const folder = fs.mkdtempSync(path.join(work, "case-"));
  fs.copyFileSync(picture, path.join(folder, "test.dat"));
  return explainJson(explainProgram, folder);
}

// What figures-explain --fix writes for the picture: the corrected test.dat, as bytes.
export async function fixNatively(picture) {
  const folder = fs.mkdtempSync(path.join(work, "fix-"));
  fs.copyFileSync(picture, path.join(folder, "test.dat"));
  return Buffer.from(await explainJson(explainProgram, folder, ["--fix", "-"]), "latin1");
}

// A picture of the bytes written to a file of its own, for a test to open.
export function pictureFile(name, bytes) {
  const file = path.join(fs.mkdtempSync(path.join(work, "picture-")), name);
  fs.writeFileSync(file, bytes);
  return file;
}

// ---------------------------------------------------------------------------------------------
// The page

// In every page before its own script: the WebAssembly runs in the page's worker alone, so
// anything on the page's own thread that makes or starts a module is reported as the page's
// error.
function watchThePagesThread() {
  const wasm = globalThis.WebAssembly;
  for (const name of ["Module", "Instance", "compile", "instantiate", "compileStreaming", "instantiateStreaming"]) {
    const original = wasm[name];
    if (typeof original !== "function") continue;
    wasm[name] = new Proxy(original, {
      apply(target, self, args) {
        console.error(`WebAssembly.${name} on the page's thread`);
        return Reflect.apply(target, self, args);
      },
      construct(target, args) {
        console.error(`WebAssembly.${name} on the page's thread`);
        return Reflect.construct(target, args);
      },
    });
  }
}

// Pages are kept and handed on from test to test, each in a browser context of its own: pages
// side by side in one context share its window, where all but the front one are hidden, with no
// animation frames and slowed timers, and making a window costs the browser's one main thread
// more than most tests' own work. A page asked for `fresh` is made anew, in a new context, and
// closed for good. A page is taken from the browser with the fewest open. Each page gathers what
// it is asked for and the errors it reports.
export async function newPage(fresh = false) {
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
    await page.evaluateOnNewDocument(watchThePagesThread);
    // Closing a page also fails its test when the page reported an error, whether or not the
    // test looked.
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

export async function openPage(address = base, fresh = false) {
  const page = await newPage(fresh);
  await page.goto(address);
  await page.waitForSelector("body[data-ready]", { timeout: 20000 });
  return page;
}

export const runs = (page) => page.$eval("body", (body) => Number(body.dataset.runs || 0));

// Does what changes the picture and waits until the page has run and shown the new bytes, and
// has none left to run.
export async function changing(page, action) {
  const before = await runs(page);
  await action();
  await page.waitForFunction((count) => Number(document.body.dataset.runs) > count && !document.body.dataset.running,
    { timeout: 20000, polling: "mutation" }, before);
}

export async function load(page, picture) {
  const input = await page.$("#open-file");
  await changing(page, () => input.uploadFile(picture));
}

export const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

// Waits for the share address to follow the picture (after the page's pause), and gives the
// address the page's field shows.
export async function sharedAddress(page) {
  await page.waitForFunction(() => !document.body.dataset.addressPending, { timeout: 10000, polling: "mutation" });
  return page.$eval("#share-link", (input) => input.value);
}

// Every step of the list: the list's box made as tall as the list, so that every item is in
// view and made, then read by their fields, in their order.
export async function everyStep(page) {
  await page.evaluate(() => {
    if (!document.getElementById("whole-list")) {
      const style = document.createElement("style");
      style.id = "whole-list";
      style.textContent = "#steps-box { height: auto !important; contain: none !important; }";
      document.head.append(style);
    }
  });
  await page.waitForFunction(() => {
    const items = document.querySelectorAll("#steps li[data-frame]");
    return items.length === 0 ? document.querySelector("#steps li.none") !== null
      : items.length === Number(items[0].getAttribute("aria-setsize"));
  }, { timeout: 10000 });
  return page.evaluate(() => [...document.querySelectorAll("#steps li[data-frame]")]
    .sort((a, b) => Number(a.dataset.frame) - Number(b.dataset.frame))
    .map((li) => ({ ...li.dataset, label: li.textContent, number: li.value, place: li.getAttribute("aria-posinset") })));
}

// What the page shows, read off its elements.
export async function shown(page) {
  const steps = await everyStep(page);
  const fields = await page.evaluate(() => ({
    result: document.getElementById("result").textContent,
    message: document.getElementById("message").textContent,
    status: document.getElementById("status").textContent,
    warnings: [...document.querySelectorAll("#warnings li[data-kind]")].map((li) => li.dataset.kind),
  }));
  return {
    ...fields,
    starts: steps.filter((s) => s.kind === "start").map((s) => `${s.figure} at ${s.at} ${s.lastStep}`),
    ends: steps.filter((s) => s.kind === "end").map((s) => `${s.figure} size ${s.size}`),
    steps: steps.filter((s) => s.move).map((s) => `${s.figure} ${s.move} ${s.from} ${s.to} ${s.lastStep} ${s.size}`),
  };
}

// The same, as figures-explain's JSON tells it.
export function expected(report) {
  return {
    result: report.resultWords,
    message: report.messageWords,
    status: String(report.status),
    warnings: report.warnings.map((w) => w.kind),
    starts: report.figures.map((f) => `${f.number} at ${f.row},${f.column} ${f.carriedStep}`),
    ends: report.figures.map((f) => `${f.number} size ${f.size}`),
    steps: report.figures.flatMap((f) => f.steps.map((s) =>
      `${f.number} ${s.move} ${s.from.join(",")} ${s.to.join(",")} ${s.lastStep} ${s.size}`)),
  };
}

export async function setCount(page, id, value) {
  await changing(page, async () => {
    await page.click(`#${id}`, { clickCount: 3 });
    await page.keyboard.type(String(value));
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

export async function download(page, button, name) {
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
export const barsAddress = () => `${base}#dat=${fs.readFileSync(path.join(project, "examples", "bars", "test.dat")).toString("base64url")}`;

// Presses a key with modifiers held, as a user would.
export async function chord(page, modifiers, key) {
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
}
