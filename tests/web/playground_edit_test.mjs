// The playground page's editing: undo and redo over every kind of change, each one step, past
// the undo's depth, and the bytes they give back exactly; the text box following the picture,
// a long text read once its typing pauses;
// the editor's keys on a full 60 x 60 picture; the ready-made list by the keyboard; a visible
// focus on every control; the share address after typing pauses, and Copy.
import fs from "node:fs";
import path from "node:path";

import { cellCentre, filledCells } from "./playground_canvas.mjs";
import { assert, base, changing, chord, explainNatively, load, openPage, pictureFile, project, setCount,
  sharedAddress, test, text } from "./playground_support.mjs";

// The picture as the page shows it: where it came from, its counts, its cells, its result and
// the text box.
async function picture(page) {
  return {
    source: (await text(page, "#source")).replace(/:.*/, ""),
    box: await page.evaluate(() => `${document.getElementById("text").value} (${document.getElementById("line-ends").value})`),
    counts: await page.$$eval("#rows, #columns", (inputs) => inputs.map((input) => input.value).join(" x ")),
    cells: (await filledCells(page)).join(" "),
    result: await text(page, "#result"),
  };
}

const undoKey = (page) => chord(page, ["Control"], "z");
// Whether the page has a picture to run: it says so as soon as the picture changes.
const running = (page) => page.evaluate(() => "running" in document.body.dataset);

test("every change of the picture is one step of undo and redo, by Ctrl-Z, Ctrl-Shift-Z and Ctrl-Y", async () => {
  const page = await openPage();
  const seen = [await picture(page)];
  const bare = path.join(project, "tests", "golden", "header_bare_line_feeds", "test.dat");
  const changes = [
    ["a stroke of three cells", async () => {
      const [[x1, y1], [x3, y3]] = [await cellCentre(page, 2, 1), await cellCentre(page, 2, 3)];
      await page.mouse.move(x1, y1);
      await page.mouse.down();
      await page.mouse.move(x3, y3, { steps: 6 });
      await page.mouse.up();
    }],
    ["a cell by a key", async () => {
      await page.focus("#editor");
      await page.keyboard.press("End");
      await page.keyboard.press("Space");
    }],
    ["a count typed digit by digit", async () => {
      await page.click("#columns", { clickCount: 3 });
      await page.keyboard.type("12");
      await page.keyboard.press("Tab");
    }],
    ["a ready-made picture chosen", () => page.select("#pictures", "1")],
    ["a file opened", () => page.$("#open-file").then((input) => input.uploadFile(bare))],
    ["the picture drawn anew", () => page.click("#redraw")],
    ["Clear", () => page.click("#clear")],
    ["text typed", async () => {
      await page.click("#text-entry summary");
      await page.focus("#text");
      await chord(page, ["Control"], "a");
      await page.keyboard.type("1 3 \n# #");
      await page.focus("#editor");
    }],
    ["the line ends", () => page.select("#line-ends", "lf")],
  ];
  for (const [name, change] of changes) {
    await changing(page, change);
    seen.push(await picture(page));
    assert.notDeepEqual(seen.at(-1), seen.at(-2), `${name} changes the picture`);
    if (name === "a file opened") {
      assert.equal(await page.evaluate(() => document.activeElement.id), "editor", "the grid has the focus");
    }
  }
  await page.focus("#editor");
  for (let at = changes.length - 1; at >= 0; --at) {
    await changing(page, () => undoKey(page));
    assert.deepEqual(await picture(page), seen[at], `undoing ${changes[at][0]}`);
  }
  assert.equal(await page.$eval("#undo", (button) => button.disabled), true);
  await undoKey(page);
  assert.equal(await running(page), false, "nothing left to undo");
  for (let at = 1; at < seen.length; ++at) {
    await changing(page, () => (at % 2 ? chord(page, ["Control", "Shift"], "z") : chord(page, ["Control"], "y")));
    assert.deepEqual(await picture(page), seen[at], `redoing ${changes[at - 1][0]}`);
  }
  assert.equal(await page.$eval("#redo", (button) => button.disabled), true);
  // A new change after an undo leaves nothing to redo; the buttons undo and redo as the keys do.
  await changing(page, () => page.click("#undo"));
  assert.deepEqual(await picture(page), seen.at(-2));
  await changing(page, () => page.select("#pictures", "2"));
  assert.equal(await page.$eval("#redo", (button) => button.disabled), true);
  await changing(page, () => page.click("#undo"));
  assert.deepEqual(await picture(page), seen.at(-2));
  await changing(page, () => page.click("#redo"));
  assert.match((await picture(page)).source, /"ring"/);
  await page.close();
});

test("the text box follows the picture, and bytes not in the usual layout come back exactly", async () => {
  const page = await openPage();
  const textBox = () => page.evaluate(() => [document.getElementById("text").value, document.getElementById("line-ends").value]);
  assert.deepEqual(await textBox(), ["2 5 \n##  #    #", "crlf"]);
  const [x, y] = await cellCentre(page, 2, 1);
  await changing(page, () => page.mouse.click(x, y));
  await changing(page, () => page.click("#clear"));
  assert.deepEqual(await textBox(), ["2 5 \n          ", "crlf"]);
  await changing(page, () => page.click("#undo"));
  await changing(page, () => page.click("#undo"));
  assert.deepEqual(await textBox(), ["2 5 \n##  #    #", "crlf"]);

  // After Clear and after a new drawing, undone: the bytes as they were, whose JSON is the one
  // figures-explain gives for them.
  const bare = path.join(project, "tests", "golden", "header_bare_line_feeds", "test.dat");
  const native = await explainNatively(bare);
  await page.$eval("#json-view", (details) => { details.open = true; });
  for (const button of ["#clear", "#redraw"]) {
    await load(page, bare);
    await changing(page, () => page.click(button));
    assert.match(await text(page, "#source"), /^drawn picture: /);
    await changing(page, () => page.click("#undo"));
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
  await page.close();
});

test("in the text box Ctrl-Z is the box's own", async () => {
  const page = await openPage();
  await page.click("#text-entry summary");
  await page.click("#text");
  await page.keyboard.press("End");
  const typed = await page.$eval("#text", (box) => box.value);
  await changing(page, () => page.keyboard.type("#"));
  assert.equal(await page.$eval("#text", (box) => box.value), `${typed}#`);
  await changing(page, () => undoKey(page));
  assert.equal(await page.$eval("#text", (box) => box.value), typed, "the box took back its own typing");
  assert.match(await text(page, "#source"), /^typed text/, "the page's undo left alone");
  await page.close();
});

test("a long text is taken from the box once its typing pauses, and at once when the box is left", async () => {
  const page = await openPage();
  await page.click("#text-entry summary");
  const long = `2 5 \n${"# ".repeat(40000)}`;
  await changing(page, () => page.$eval("#text", (box, words) => {
    box.value = words;
    box.dispatchEvent(new Event("input"));
  }, long));
  // The bytes the page runs for what the box holds, with its CR LF line ends.
  const boxBytes = () => page.$eval("#text", (box) => new TextEncoder().encode(box.value.replace(/\n/g, "\r\n")).length);
  const sourceBytes = async () => Number(/: (\d+) bytes/.exec(await text(page, "#source"))[1]);
  assert.equal(await sourceBytes(), await boxBytes());

  // Each read of the box counted: five keys, a frame or more apart, are read once.
  await page.$eval("#text", (box) => {
    const value = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value");
    window.boxReads = 0;
    Object.defineProperty(box, "value", {
      get() {
        window.boxReads += 1;
        return value.get.call(this);
      },
      set(words) {
        value.set.call(this, words);
      },
    });
    box.focus();
    box.setSelectionRange(box.textLength, box.textLength);
  });
  await changing(page, () => page.keyboard.type("#####", { delay: 40 }));
  assert.ok(await page.evaluate(() => window.boxReads) <= 2, "read once the keys paused, not at each");
  assert.equal(await sourceBytes(), await boxBytes());
  assert.equal(await sourceBytes(), long.length + 1 + 5);

  // Left at once after a key: the key is taken as it is left, not after the pause.
  const reads = await page.evaluate(() => window.boxReads);
  await changing(page, async () => {
    await page.keyboard.type("#");
    await page.focus("#editor");
    assert.ok(await page.evaluate(() => window.boxReads) > reads, "read as the box is left");
  });
  assert.equal(await sourceBytes(), long.length + 1 + 6);
  await page.close();
});

test("undo goes back as many changes as it keeps, and no further", async () => {
  const page = await openPage();
  const bounds = await text(page, "#undo-bounds");
  const depth = Number(/the last (\d+) changes/.exec(bounds)[1]);
  assert.equal(depth, 200);
  const readme = fs.readFileSync(path.join(project, "README.md"), "utf8").replace(/\s+/g, " ");
  assert.ok(readme.includes(`${bounds}.`), `the README tells the same bounds: ${bounds}`);
  await setCount(page, "rows", 20);
  await setCount(page, "columns", 20);
  await changing(page, () => page.click("#clear"));
  await page.focus("#editor");
  await chord(page, ["Control"], "Home");
  // One cell more at each change, row after row; the keys sent within the page, since hundreds
  // of them through the browser's protocol take seconds.
  const press = (keys) => page.evaluate((keys) => {
    for (const [key, ctrlKey] of keys) {
      document.activeElement.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey, bubbles: true, cancelable: true }));
    }
  }, keys);
  const cell = (at) => `${Math.floor(at / 20) + 1},${(at % 20) + 1}`;
  const fills = [];
  for (let at = 0; at <= depth; ++at) {
    fills.push([" ", false], [at % 20 === 19 ? "ArrowDown" : "ArrowRight", false]);
    if (at % 20 === 19) fills.push(["Home", false]);
  }
  await changing(page, () => press(fills));
  assert.equal((await filledCells(page)).length, depth + 1);
  assert.equal((await filledCells(page)).join(" "), Array.from({ length: depth + 1 }, (_, at) => cell(at)).sort().join(" "));
  await changing(page, () => press(Array(depth).fill(["z", true])));
  assert.deepEqual(await filledCells(page), [cell(0)], "back to the first change");
  assert.equal(await page.$eval("#undo", (button) => button.disabled), true);
  await undoKey(page);
  assert.equal(await running(page), false, "the first change is past the depth");
  await changing(page, () => press(Array(depth).fill(["y", true])));
  assert.equal((await filledCells(page)).length, depth + 1, "redone to the last");
  await page.close();
});

test("the editor's keys on a 60 x 60 picture with its far corner filled", async () => {
  const page = await openPage();
  const corner = pictureFile("test.dat", Buffer.from(`60 60 \r\n${" ".repeat(3599)}#`, "latin1"));
  await load(page, corner);
  assert.deepEqual(await filledCells(page), ["60,60"]);
  assert.equal(await page.$eval("#redraw-note", (note) => note.hidden), true, "drawable as it is");
  assert.equal(await page.evaluate(() => document.activeElement.id), "editor");
  const said = () => text(page, "#editor-cell");
  // From (1, 1): each key, and where it leaves the cursor. At a border an arrow stays.
  const keys = [
    [["Control", "End"], "Row 60, column 60, filled"],
    [["ArrowRight"], "Row 60, column 60, filled"],
    [["ArrowDown"], "Row 60, column 60, filled"],
    [["PageUp"], "Row 1, column 60, empty"],
    [["ArrowUp"], "Row 1, column 60, empty"],
    [["Home"], "Row 1, column 1, empty"],
    [["ArrowLeft"], "Row 1, column 1, empty"],
    [["PageDown"], "Row 60, column 1, empty"],
    [["End"], "Row 60, column 60, filled"],
    [["Control", "Home"], "Row 1, column 1, empty"],
    [["ArrowDown"], "Row 2, column 1, empty"],
    [["Control", "End"], "Row 60, column 60, filled"],
  ];
  for (const [pressed, where] of keys) {
    await chord(page, pressed.slice(0, -1), pressed.at(-1));
    assert.equal(await said(), where, pressed.join("+"));
  }
  await changing(page, () => page.keyboard.press("Space"));
  assert.deepEqual(await filledCells(page), []);
  assert.equal(await text(page, "#result"), "0 SP 0 CR LF");
  // And the mouse fills it again.
  const [x, y] = await cellCentre(page, 60, 60);
  await changing(page, () => page.mouse.click(x, y));
  assert.deepEqual(await filledCells(page), ["60,60"]);
  assert.equal(await text(page, "#result"), "1 SP 1 CR LF");
  await page.close();
});

test("the ready-made list is chosen by Enter and names the picture loaded", async () => {
  const page = await openPage();
  const list = () => page.$eval("#pictures", (select) => [select.value, select.selectedOptions[0].textContent.replace(/:.*/, "")]);
  assert.deepEqual(await list(), ["0", "bars"]);
  await page.focus("#pictures");
  for (let at = 0; at < 3; ++at) {
    await page.keyboard.press("ArrowDown");
    assert.equal(await running(page), false, "the arrows load nothing");
  }
  assert.match(await text(page, "#source"), /"bars"/);
  assert.deepEqual(await list(), ["3", "bare LF"]);
  await changing(page, () => page.keyboard.press("Enter"));
  assert.match(await text(page, "#source"), /^ready-made picture "bare LF"/);
  // Moved through and left without Enter, the list names the picture loaded again.
  await page.keyboard.press("ArrowUp");
  assert.deepEqual(await list(), ["2", "ring"]);
  await page.keyboard.press("Tab");
  assert.deepEqual(await list(), ["3", "bare LF"]);
  // A picture changed is no longer the ready-made one, until the change is undone.
  await changing(page, () => page.click("#redraw"));
  assert.deepEqual(await list(), ["", "choose…"]);
  await changing(page, () => page.click("#undo"));
  assert.deepEqual(await list(), ["3", "bare LF"]);
  await page.close();
});

test("every control shows the keyboard's focus", async () => {
  const page = await openPage();
  const stops = [];
  const unseen = [];
  for (let at = 0; at < 80; ++at) {
    await page.keyboard.press("Tab");
    const stop = await page.evaluate(() => {
      const element = document.activeElement;
      if (element === document.body) return null;
      // The file input is hidden behind its label, which shows its focus.
      const shows = element.id === "open-file" ? element.nextElementSibling : element;
      const style = getComputedStyle(shows);
      const box = shows.getBoundingClientRect();
      const name = element.id || (element.dataset.frame && `step ${element.dataset.frame}`) ||
        `${element.tagName.toLowerCase()} of ${element.parentElement.id}`;
      return { name, seen: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2 && box.width > 4 && box.height > 4 };
    });
    if (stop === null || stops.includes(stop.name)) break;
    stops.push(stop.name);
    if (!stop.seen) unseen.push(stop.name);
  }
  for (const wanted of ["rows", "pictures", "open-file", "editor", "copy-link", "walk-first", "walk-next-figure", "walk-zoom", "step 9"]) {
    assert.ok(stops.includes(wanted), `${wanted} among the stops: ${stops.join(" ")}`);
  }
  assert.deepEqual(unseen, [], `the stops: ${stops.join(" ")}`);
  await page.close();
});

test("the share address follows the typing once it pauses, and Copy says Copied", async () => {
  const page = await openPage();
  await sharedAddress(page);
  await page.evaluate(() => {
    window.addresses = [];
    const replace = history.replaceState.bind(history);
    history.replaceState = (data, unused, address) => {
      window.addresses.push(String(address));
      return replace(data, unused, address);
    };
  });
  await page.click("#text-entry summary");
  await page.focus("#text");
  await chord(page, ["Control"], "a");
  await changing(page, () => page.keyboard.type("2 2 \n## #"));
  const address = `${base}#dat=${Buffer.from("2 2 \r\n## #", "latin1").toString("base64url")}`;
  assert.equal(await sharedAddress(page), address);
  assert.deepEqual(await page.evaluate(() => window.addresses), [address], "one address once the typing paused, none at each key");
  assert.equal(page.url(), address);

  // A picture whose address is too long for the bar: Copy alone gives it.
  await page.evaluate(() => {
    window.copied = [];
    navigator.clipboard.writeText = async (words) => {
      window.copied.push(words);
    };
  });
  const long = Buffer.concat([Buffer.from("1 1 \r\n#", "latin1"), Buffer.alloc(300000, "#")]);
  await load(page, pictureFile("long.dat", long));
  assert.equal(await sharedAddress(page), "", "not in the field");
  assert.equal(page.url(), base, "not in the bar");
  assert.match(await page.$eval("#share-link", (field) => field.placeholder), /^The address is \d+ characters long: Copy copies it whole\.$/);
  await page.click("#copy-link");
  await page.waitForFunction(() => document.getElementById("copy-status").textContent === "Copied");
  assert.deepEqual(await page.evaluate(() => window.copied), [`${base}#dat=${long.toString("base64url")}`]);
  await page.waitForFunction(() => document.getElementById("copy-status").textContent === "", { timeout: 5000 });
  await page.close();
});
