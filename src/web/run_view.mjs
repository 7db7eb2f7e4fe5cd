// What the run read and wrote: where the bytes came from, the bytes with their roles, how the
// header reads, the warnings, test.res with standard output and the status, and the JSON.
import { byteName, isLineFeed } from "./bytes.mjs";
import { byteRoles, headerLines, resultWords, roleWords } from "./view_model.mjs";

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

let byteSpans = []; // the byte view's elements, kept while the bytes before them are the same
let byteTail = null;

export function showBytes(report, bytes) {
  const view = $("bytes");
  const shown = Math.min(bytes.length, BYTES_SHOWN);
  const roles = byteRoles(report, bytes.length, shown);
  if (bytes.length === 0) {
    byteSpans = [];
    byteTail = null;
    view.textContent = "(empty file)";
    return;
  }
  if (byteSpans.length === 0) view.replaceChildren();
  if (byteTail) {
    byteTail.remove();
    byteTail = null;
  }
  // A line feed is followed by a line break, so an element is reused only for the same byte.
  let at = 0;
  for (; at < shown && at < byteSpans.length; ++at) {
    if (byteSpans[at].byte !== bytes[at]) break;
    const entry = byteSpans[at];
    if (entry.role !== roles[at]) {
      entry.role = roles[at];
      entry.span.className = `byte ${roles[at]}`;
      entry.span.title = `offset ${at}: ${byteName(bytes[at])}, ${roleWords(report, roles[at])}`;
    }
  }
  for (const entry of byteSpans.splice(at)) {
    entry.span.remove();
    if (entry.lineBreak) entry.lineBreak.remove();
  }
  for (; at < shown; ++at) {
    const span = document.createElement("span");
    span.className = `byte ${roles[at]}`;
    span.textContent = byteName(bytes[at]);
    span.title = `offset ${at}: ${byteName(bytes[at])}, ${roleWords(report, roles[at])}`;
    view.append(span);
    const lineBreak = isLineFeed(bytes[at]) ? document.createElement("br") : null;
    if (lineBreak) view.append(lineBreak);
    byteSpans.push({ byte: bytes[at], role: roles[at], span, lineBreak });
  }
  if (shown < bytes.length) {
    byteTail = document.createTextNode(` … ${bytes.length - shown} more bytes`);
    view.append(byteTail);
  }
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
