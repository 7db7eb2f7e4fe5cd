// The picture's controls: Clear, the ready-made pictures, a file opened or dropped, the text
// box and its line ends, a picture drawn anew, the downloads, a new address and the JSON view.
// Each change of the picture is one step of the page's undo (page.change).
import { drawingBytes, fragmentPicture, hexBytes, sameBytes, stringBytes } from "./bytes.mjs";

const $ = (id) => document.getElementById(id);

export const UNREADABLE = "This address holds no readable picture: after #dat= come the picture's bytes in " +
  "base64url (A to Z, a to z, 0 to 9, - and _, with no = at the end).";

// A text longer than this, in characters, is read once its typing pauses for TEXT_PAUSE ms.
export const LONG_TEXT = 64 * 1024;
export const TEXT_PAUSE = 250;

const copyOf = (drawing) => ({ ...drawing, cells: drawing.cells.slice() });

function download(bytes, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// Reports work on a file large enough to take a while: a fraction done, or null when done.
function showReading(words, fraction) {
  $("reading").hidden = fraction === null;
  $("reading-words").textContent = words;
  $("reading-progress").value = fraction === null ? 0 : fraction;
}

// A file is read a part at a time into one array of its size, its progress shown and the page
// answering between parts.
async function readFile(file) {
  const bytes = new Uint8Array(file.size);
  let count = 0;
  const reader = file.stream().getReader();
  for (;;) {
    showReading(`reading ${file.name}: ${count} of ${file.size} bytes`, file.size ? count / file.size : 0);
    const { done, value } = await reader.read();
    if (done) break;
    bytes.set(value, count);
    count += value.length;
  }
  showReading("", null);
  return bytes;
}

// page: {state, change, request, endGroup, editorPicture, render, focusGrid}.
export function createPictureControls(page) {
  const { state } = page;
  const drawn = () => page.request(drawingBytes(state.drawing), "drawn picture", { drawn: true });

  // Clear also leaves a file for an empty drawing of its size, or of the last drawing's.
  $("clear").addEventListener("click", () => page.change(() => {
    const picture = page.editorPicture();
    if (picture) state.drawing = copyOf(picture);
    state.drawing.cells.fill(0);
    drawn();
  }));

  $("redraw").addEventListener("click", () => {
    const picture = page.editorPicture();
    if (!picture) return;
    page.change(() => {
      state.drawing = copyOf(picture);
      drawn();
    });
  });

  // The ready-made pictures: chosen with the mouse or by Enter. The arrow keys and a picture's
  // first letters move through the list without loading each picture they pass; leaving the
  // list shows the loaded one's name again.
  const pictures = $("pictures");
  const ready = window.FIGURES_PICTURES || [];
  ready.forEach((picture, index) => {
    const option = document.createElement("option");
    option.value = String(index);
    option.textContent = `${picture.name}: ${picture.words}`;
    pictures.append(option);
  });
  let browsing = false;
  const choose = () => {
    browsing = false;
    const index = pictures.value === "" ? null : Number(pictures.value);
    if (index === null || index === state.picked) return;
    const picture = ready[index];
    page.change(() => page.request(hexBytes(picture.hex), `ready-made picture "${picture.name}"`, { picked: index }));
  };
  const showPicked = () => {
    browsing = false;
    pictures.value = state.picked === null ? "" : String(state.picked);
  };
  pictures.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      choose();
    } else if (event.key.length === 1 || /^(Arrow|Home$|End$|Page)/.test(event.key)) {
      browsing = true;
    }
  });
  pictures.addEventListener("keyup", () => {
    browsing = false;
  });
  pictures.addEventListener("change", () => {
    if (!browsing) choose();
  });
  pictures.addEventListener("blur", showPicked);

  // A file opened: its bytes as they are, and the grid takes the focus.
  const open = async (file) => {
    const bytes = await readFile(file);
    page.change(() => page.request(bytes, `file ${file.name}`));
    page.focusGrid();
  };
  $("open-file").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    await open(file);
    event.target.value = "";
  });
  const panel = $("picture-panel");
  panel.addEventListener("dragover", (event) => event.preventDefault());
  panel.addEventListener("drop", async (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) await open(file);
  });

  // The text box is read after the frame that shows a key, once for the keys of one frame, so
  // that a key is painted before it is taken; a long text once its typing pauses, since reading
  // it takes longer than a key may (a megabyte, about 15 ms). Its typing, until it is left, is
  // one step (what was typed last is taken as it is left); a change of the line ends is one of
  // its own.
  let reading = null; // the read waiting for its frame or the pause
  const readText = (group) => {
    const lineEnd = $("line-ends").value === "crlf" ? "\r\n" : "\n";
    const text = $("text").value.replace(/\r\n|\r|\n/g, lineEnd);
    const name = lineEnd === "\r\n" ? "CR LF" : "LF";
    const bytes = new TextEncoder().encode(text);
    page.change(() => {
      state.typed = bytes;
      page.request(bytes, `typed text with ${name} line ends`);
    }, group);
  };
  const takeTyping = () => {
    if (reading === null) return;
    reading = null;
    readText("typed");
  };
  let pause = null;
  $("text").addEventListener("input", () => {
    document.body.dataset.running = "true";
    if ($("text").textLength > LONG_TEXT) {
      const mine = {};
      reading = mine;
      clearTimeout(pause);
      pause = setTimeout(() => {
        if (reading === mine) takeTyping();
      }, TEXT_PAUSE);
      return;
    }
    if (reading !== null) return;
    const mine = {};
    reading = mine;
    requestAnimationFrame(() => setTimeout(() => {
      if (reading === mine) takeTyping();
    }, 0));
  });
  $("text").addEventListener("blur", () => {
    takeTyping();
    page.endGroup();
  });
  $("line-ends").addEventListener("change", () => readText(null));

  $("download-dat").addEventListener("click", () => download(state.bytes, "test.dat"));
  $("download-res").addEventListener("click", () => {
    const report = state.shown && state.shown.report;
    if (report && report.result !== null) download(stringBytes(report.result), "test.res");
  });

  window.addEventListener("hashchange", () => {
    const shared = fragmentPicture(window.location.hash);
    if (shared && shared.broken) {
      state.notice = `${UNREADABLE} The picture shown is still the one before.`;
      state.keepAddress = true;
      page.render();
    } else if (shared && !sameBytes(shared.bytes, state.bytes)) {
      page.change(() => page.request(shared.bytes, "shared picture"));
    }
  });

  $("json-view").addEventListener("toggle", () => {
    state.jsonOpen = $("json-view").open;
    page.render();
  });

  return { showPicked };
}
