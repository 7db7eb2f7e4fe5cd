// What the run read and wrote: where the bytes came from, the bytes with their roles, how the
// header reads, the warnings and their fix, test.res with standard output and the status, and
// the JSON.
import { byteName, isLineFeed } from "./bytes.mjs";
import { byteRoles, fixBytes, headerLines, resultWords, roleWords } from "./view_model.mjs";

const $ = (id) => document.getElementById(id);

// The most bytes the byte view shows; the rest are counted.
export const BYTES_SHOWN = 4000;

export function showSource(bytes, source, drawable) {
  const count = bytes.length;
  let text = `${source}: ${count} byte${count === 1 ? "" : "s"}`;
  text += drawable
    ? ", in the usual layout (the counts, one space, CR LF, then the cells with no line ends between rows)."
    : ", kept exactly as they are.";
  $("source").textContent = text;
}

let byteSpans = []; // the byte view's elements, by offset: {byte, role, span, lineBreak}
let byteTail = null;

function byteTitle(report, at, byte, role) {
  return `offset ${at}: ${byteName(byte)}, ${roleWords(report, role)}`;
}

// Chips made at once, more than the view shows in its box; more are made a part at a time as
// the box is scrolled near the end of those made. A chip made is kept, and changed in place
// when its byte or role changed.
const BYTES_FIRST = 260;
const BYTES_MORE = 1000;
let more = null; // makes the next part of the bytes shown last, while some are still to make

// The bytes as chips; a line feed is followed by a line break.
export function showBytes(report, bytes) {
  const view = $("bytes");
  const shown = Math.min(bytes.length, BYTES_SHOWN);
  const roles = byteRoles(report, bytes.length, shown);
  more = null;
  if (bytes.length === 0 || byteSpans.length === 0) {
    view.replaceChildren();
    byteSpans = [];
    byteTail = null;
  }
  if (bytes.length === 0) {
    view.textContent = "(empty file)";
    return;
  }
  if (byteTail) {
    byteTail.remove();
    byteTail = null;
  }
  for (const entry of byteSpans.splice(shown)) {
    entry.span.remove();
    if (entry.lineBreak) entry.lineBreak.remove();
  }
  for (let at = 0; at < byteSpans.length; ++at) {
    const entry = byteSpans[at];
    const byte = bytes[at];
    const role = roles[at];
    if (entry.byte === byte && entry.role === role) continue;
    if (entry.role !== role) entry.span.className = `byte ${role}`;
    if (entry.byte !== byte) entry.span.textContent = byteName(byte);
    entry.span.title = byteTitle(report, at, byte, role);
    if (isLineFeed(byte) && !entry.lineBreak) {
      entry.lineBreak = document.createElement("br");
      entry.span.after(entry.lineBreak);
    } else if (!isLineFeed(byte) && entry.lineBreak) {
      entry.lineBreak.remove();
      entry.lineBreak = null;
    }
    entry.byte = byte;
    entry.role = role;
  }
  const addChips = (count) => {
    const added = document.createDocumentFragment();
    const end = Math.min(shown, byteSpans.length + count);
    for (let at = byteSpans.length; at < end; ++at) {
      const span = document.createElement("span");
      span.className = `byte ${roles[at]}`;
      span.textContent = byteName(bytes[at]);
      span.title = byteTitle(report, at, bytes[at], roles[at]);
      added.append(span);
      const lineBreak = isLineFeed(bytes[at]) ? document.createElement("br") : null;
      if (lineBreak) added.append(lineBreak);
      byteSpans.push({ byte: bytes[at], role: roles[at], span, lineBreak });
    }
    if (end === shown && shown < bytes.length) {
      byteTail = document.createTextNode(` … ${bytes.length - shown} more bytes`);
      added.append(byteTail);
    }
    view.append(added);
    more = end < shown ? () => addChips(BYTES_MORE) : null;
  };
  addChips(Math.max(BYTES_FIRST - byteSpans.length, 0));
}

// The next part of the chips once the box is scrolled near the end of those made.
const NEAR = 200; // pixels
export function watchByteView() {
  const view = $("bytes");
  view.addEventListener("scroll", () => {
    if (more && view.scrollTop + view.clientHeight > view.scrollHeight - NEAR) more();
  });
}

function showList(id, items, none) {
  const list = $(id);
  list.replaceChildren(...items);
  if (items.length === 0 && none) {
    const item = document.createElement("li");
    item.className = "none";
    item.textContent = none;
    list.append(item);
  }
}

export function showHeader(report) {
  showList("header", headerLines(report).map((line) => {
    const item = document.createElement("li");
    item.textContent = line;
    return item;
  }), null);
}

export function showWarnings(report) {
  showList("warnings", report.warnings.map((warning) => {
    const item = document.createElement("li");
    item.dataset.kind = warning.kind;
    const kind = document.createElement("strong");
    kind.textContent = warning.kind;
    item.append(kind, `: ${warning.text}`);
    return item;
  }), "none");
}

// What the fix mends, or why there is none, and the button that applies it when there is one.
export function showFix(report) {
  const fix = report.fix || null;
  $("fix").hidden = fix === null;
  $("fix-words").textContent = fix === null ? "" : fix.words;
  $("apply-fix").hidden = fixBytes(report) === null;
}

export function showResult(report) {
  const words = resultWords(report);
  $("result").textContent = words.result;
  $("message").textContent = words.message;
  $("status").textContent = words.status;
  $("download-res").disabled = report.result === null;
}

// The JSON is long for a large picture: it is put in only while it is open.
export function showJson(reportText, open) {
  $("json").textContent = open ? reportText : "";
}
