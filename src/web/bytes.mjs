// A picture's bytes: the usual layout of a drawing, the README's names for bytes, and the share
// address that carries the bytes in its fragment. Nothing here touches the page.

// The words the program gives the page once its module is ready (pageWords): the grid's side,
// which no count passes, and each byte's name. Nothing below that uses them runs before.
const given = { gridSide: 0, byteNames: [] };

export function takePageWords(words) {
  given.gridSide = words.gridSide;
  given.byteNames = words.byteNames;
}

export const gridSide = () => given.gridSide;

const CR = 13;
const LF = 10;
const SP = 32;
const FILLED = 35; // #

export function cellIndex(row, column) {
  return (row - 1) * given.gridSide + (column - 1);
}

export function emptyCells() {
  return new Uint8Array(given.gridSide * given.gridSide);
}

// The usual layout of a drawn picture: the counts, one space, CR LF, then the cells row after
// row with nothing between rows, a filled cell as # and an empty one as a space.
export function drawingBytes(drawing) {
  const header = `${drawing.rows} ${drawing.columns} `;
  const bytes = new Uint8Array(header.length + 2 + drawing.rows * drawing.columns);
  let at = 0;
  for (const ch of header) bytes[at++] = ch.charCodeAt(0);
  bytes[at++] = CR;
  bytes[at++] = LF;
  for (let row = 1; row <= drawing.rows; ++row) {
    for (let column = 1; column <= drawing.columns; ++column) {
      bytes[at++] = drawing.cells[cellIndex(row, column)] ? FILLED : SP;
    }
  }
  return bytes;
}

export function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// The JSON gives byte strings with one character per byte (codes 0 to 255).
export function stringBytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

export function hexBytes(hex) {
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
  return bytes;
}

export function isLineFeed(byte) {
  return byte === LF;
}

// A byte for a reader, in the README's notation, as the program names it.
export const byteName = (byte) => given.byteNames[byte];

// Chromium follows no address longer than 2 MiB characters; a longer one is a dead link.
export const ADDRESS_LIMIT = 2 * 1024 * 1024;

// The fragment that carries the bytes, in base64url without padding; null when it would make
// the page's address (of `pageLength` characters without its fragment) too long to follow, which
// is told from the count alone, before anything is encoded.
export function shareFragment(bytes, pageLength = 0) {
  if (pageLength + "#dat=".length + Math.ceil((bytes.length * 4) / 3) > ADDRESS_LIMIT) return null;
  const CHUNK = 0x8000;
  let binary = "";
  for (let at = 0; at < bytes.length; at += CHUNK) {
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + CHUNK));
  }
  return "#dat=" + btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

// What an address's fragment holds: null when it says nothing of a picture, {bytes} for a
// picture, or {broken: true} for a fragment that means to hold one and cannot be read: "dat"
// written otherwise, or after #dat= anything but base64url without padding.
export function fragmentPicture(fragment) {
  if (!/^#dat=/i.test(fragment)) return null;
  const match = /^#dat=([A-Za-z0-9_-]*)$/.exec(fragment);
  // Four characters hold three bytes; one left over after the last four holds no byte.
  if (!match || match[1].length % 4 === 1) return { broken: true };
  try {
    return { bytes: stringBytes(atob(match[1].replace(/-/g, "+").replace(/_/g, "/"))) };
  } catch (error) {
    return { broken: true };
  }
}

// The most bytes the text box is given to edit.
export const TEXT_LIMIT = 64 * 1024;

// The bytes as the text box holds them, when it gives them back exactly: UTF-8 with one kind
// of line end (CR LF or LF, which the box writes after each line), or none. Returns
// {text, lineEnd} with lineEnd "crlf", "lf" or null (no line end at all), or null.
export function textOf(bytes) {
  if (bytes.length > TEXT_LIMIT) return null;
  let text;
  try {
    text = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch (error) {
    return null;
  }
  const crlf = /\r\n/.test(text);
  const lf = /(^|[^\r])\n/.test(text);
  if ((crlf && lf) || /\r(?!\n)/.test(text)) return null;
  return { text: text.replace(/\r\n/g, "\n"), lineEnd: crlf ? "crlf" : lf ? "lf" : null };
}
