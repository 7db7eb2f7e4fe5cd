// What the page shows of one run but its walk (walk_model.mjs), as pure functions of
// figures-explain's JSON. The run's model holds every rule and every word (the cells as read,
// each byte's role, the words of the header and the result); this only arranges them for the
// views. Nothing here touches the page, so all of it is tested without a browser.
import { cellIndex, emptyCells, gridSide, stringBytes } from "./bytes.mjs";

// The picture as the run read it: its counts, the grid as loaded (# filled, * filled by the end
// of the data) and its filled cells, their rows and columns one after the other.
export function pictureRead(report) {
  if (!report.summary || report.rows === null) return null;
  const grid = report.grid || [];
  const cells = [];
  grid.forEach((line, at) => {
    for (let column = 1; column <= line.length; ++column) {
      if (line[column - 1] === "#" || line[column - 1] === "*") cells.push(at + 1, column);
    }
  });
  return { rows: report.rows, columns: report.columns, grid, cells };
}

// Whether the picture as read has the cell filled.
export function isFilled(read, row, column) {
  const line = read.grid[row - 1];
  const cell = line === undefined ? undefined : line[column - 1];
  return cell === "#" || cell === "*";
}

// The picture as read, as the editor holds a drawing; null when it does not fit the grid.
export function readDrawing(read) {
  if (!read || read.rows > gridSide() || read.columns > gridSide()) return null;
  const cells = emptyCells();
  for (let at = 0; at < read.cells.length; at += 2) cells[cellIndex(read.cells[at], read.cells[at + 1])] = 1;
  return { rows: read.rows, columns: read.columns, cells };
}

// The role of each of the first `shown` bytes, from the run's ranges; a byte of none was passed
// over before a count.
export function byteRoles(report, length, shown = length) {
  const roles = new Array(Math.min(shown, length)).fill("passed");
  for (const range of report.roles) {
    for (let at = range.offset; at < Math.min(range.offset + range.length, roles.length); ++at) roles[at] = range.role;
  }
  return roles;
}

export const roleWords = (report, role) => report.roleWords[role];

// How figures reads the header, one line each.
export const headerLines = (report) => report.header.lines;

// test.res, standard output and the exit status, as the result panel shows them.
export function resultWords(report) {
  return { result: report.resultWords, message: report.messageWords, status: String(report.status) };
}

// The corrected picture the run offers (what figures-explain --fix writes), or null when there
// is none: no mistake to mend, or none that can be.
export function fixBytes(report) {
  return report.fix && report.fix.bytes !== null ? stringBytes(report.fix.bytes) : null;
}
