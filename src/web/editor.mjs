// The editor: the picture as a grid of cells to fill and clear with the mouse or the keyboard,
// and its row and column counts. It draws what it is given and tells the page what the user
// asks for; the page decides what becomes of it.
import { cellIndex, gridSide } from "./bytes.mjs";

const $ = (id) => document.getElementById(id);

function countValue(input) {
  const value = Number(input.value);
  if (input.value === "" || !Number.isInteger(value)) return null;
  return Math.min(Math.max(value, 0), gridSide());
}

function note(words) {
  const none = document.createElement("p");
  none.className = "note";
  none.textContent = words;
  return none;
}

// hooks: paint(row, column, filled) for a cell the user fills or clears, beforeChange() before
// each stroke of the mouse or key that paints, and count(field, value) for a new count.
export function createEditor(hooks) {
  const editor = $("editor");
  for (const id of ["rows", "columns"]) $(id).max = String(gridSide());
  let picture = null; // the picture shown: {rows, columns, cells}
  let drawable = false;
  let shape = "";
  let elements = []; // the cell elements, by cellIndex
  let shown = new Uint8Array(gridSide() * gridSide()); // the fill each cell element shows
  const active = { row: 1, column: 1 };

  function build() {
    const parts = document.createDocumentFragment();
    elements = [];
    shown.fill(2);
    const size = Math.max(8, Math.min(26, Math.floor(520 / Math.max(picture.columns, 1))));
    editor.style.setProperty("--cell", `${size}px`);
    editor.style.gridTemplateColumns = `repeat(${picture.columns}, var(--cell))`;
    // The cells as one text for the parser, which makes thousands of elements faster than as
    // many calls; only numbers and fixed words go into it.
    let cells = "";
    for (let row = 1; row <= picture.rows; ++row) {
      cells += '<div role="row" class="editor-row">';
      for (let column = 1; column <= picture.columns; ++column) {
        const filled = picture.cells[cellIndex(row, column)] === 1 ? 1 : 0;
        shown[cellIndex(row, column)] = filled;
        cells += `<div class="cell${filled ? " filled" : ""}" id="cell-${row}-${column}" role="gridcell" ` +
          `aria-label="row ${row}, column ${column}, ${filled ? "filled" : "empty"}"></div>`;
      }
      cells += "</div>";
    }
    const holder = document.createElement("div");
    holder.innerHTML = cells;
    // The rows and their cells come in the order they were written.
    let row = 0;
    for (const rowElement of holder.children) {
      ++row;
      let column = 0;
      for (const cell of rowElement.children) elements[cellIndex(row, ++column)] = cell;
    }
    parts.append(...holder.childNodes);
    if (picture.rows === 0 || picture.columns === 0) {
      parts.append(note("No cells: with a count of 0 the header announces none."));
    } else {
      // One element over the cells takes the pointer and keeps a touch from scrolling the page:
      // on each cell that would cost the browser a region to track in every frame.
      const touch = document.createElement("div");
      touch.className = "editor-touch";
      parts.append(touch);
    }
    editor.replaceChildren(parts);
  }

  function showCell(row, column) {
    const index = cellIndex(row, column);
    const filled = picture.cells[index] === 1 ? 1 : 0;
    if (shown[index] === filled) return;
    shown[index] = filled;
    const cell = elements[index];
    cell.classList.toggle("filled", filled === 1);
    cell.setAttribute("aria-label", `row ${row}, column ${column}, ${filled ? "filled" : "empty"}`);
  }

  function showActive() {
    if (!picture || picture.rows === 0 || picture.columns === 0) {
      editor.removeAttribute("aria-activedescendant");
      return;
    }
    active.row = Math.min(Math.max(active.row, 1), picture.rows);
    active.column = Math.min(Math.max(active.column, 1), picture.columns);
    for (const old of editor.querySelectorAll(".cell.active")) old.classList.remove("active");
    const id = `cell-${active.row}-${active.column}`;
    $(id).classList.add("active");
    editor.setAttribute("aria-activedescendant", id);
  }

  // The picture to show (null when the run never reads one) and whether it may be drawn on.
  function show(next, nextDrawable) {
    picture = next;
    drawable = nextDrawable;
    $("rows").disabled = !drawable;
    $("columns").disabled = !drawable;
    $("redraw-note").hidden = drawable || picture === null;
    editor.classList.toggle("readonly", !drawable);
    editor.setAttribute("aria-readonly", String(!drawable));
    if (picture === null) {
      shape = "";
      $("rows").value = "";
      $("columns").value = "";
      editor.replaceChildren(note("No picture: the run stops before it reads the cells."));
      return;
    }
    $("rows").value = picture.rows;
    $("columns").value = picture.columns;
    const nextShape = `${picture.rows}x${picture.columns}`;
    if (nextShape !== shape) {
      shape = nextShape;
      build();
    }
    for (let row = 1; row <= picture.rows; ++row) {
      for (let column = 1; column <= picture.columns; ++column) showCell(row, column);
    }
    showActive();
  }

  // One cell shown at once, before the page runs the picture again.
  function showOne(row, column) {
    if (picture && row <= picture.rows && column <= picture.columns) showCell(row, column);
  }

  const filledAt = (row, column) => picture.cells[cellIndex(row, column)] === 1;

  for (const [id, field] of [["rows", "rows"], ["columns", "columns"]]) {
    $(id).addEventListener("input", () => {
      const value = countValue($(id));
      if (value !== null && drawable) hooks.count(field, value);
    });
    $(id).addEventListener("change", () => {
      if (drawable && picture) $(id).value = picture[field];
    });
  }

  let painting = null; // the state a drag gives every cell it crosses
  // The cell under the pointer, from where the first cell lies and the grid's 1px gap.
  const cellAt = (event) => {
    if (!picture || picture.rows === 0 || picture.columns === 0) return null;
    const first = elements[cellIndex(1, 1)].getBoundingClientRect();
    const pitch = first.width + 1;
    const row = Math.floor((event.clientY - first.top) / pitch) + 1;
    const column = Math.floor((event.clientX - first.left) / pitch) + 1;
    if (row < 1 || row > picture.rows || column < 1 || column > picture.columns) return null;
    return { row, column };
  };
  editor.addEventListener("pointerdown", (event) => {
    const cell = cellAt(event);
    if (!cell || !drawable || event.button !== 0) return;
    event.preventDefault();
    if (document.activeElement !== editor) editor.focus();
    const { row, column } = cell;
    active.row = row;
    active.column = column;
    painting = !filledAt(row, column);
    hooks.beforeChange();
    editor.setPointerCapture(event.pointerId);
    hooks.paint(row, column, painting);
    showActive();
  });
  editor.addEventListener("pointermove", (event) => {
    if (painting === null) return;
    const cell = cellAt(event);
    if (cell) hooks.paint(cell.row, cell.column, painting);
  });
  const stop = () => {
    painting = null;
  };
  editor.addEventListener("pointerup", stop);
  editor.addEventListener("pointercancel", stop);
  editor.addEventListener("keydown", (event) => {
    if (!picture || picture.rows === 0 || picture.columns === 0) return;
    const moves = {
      ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1],
    };
    if (moves[event.key]) {
      active.row += moves[event.key][0];
      active.column += moves[event.key][1];
    } else if (event.key === "Home") {
      active.column = 1;
    } else if (event.key === "End") {
      active.column = picture.columns;
    } else if (drawable && (event.key === " " || event.key === "Enter")) {
      hooks.beforeChange();
      hooks.paint(active.row, active.column, !filledAt(active.row, active.column));
    } else if (drawable && event.key === "#") {
      hooks.beforeChange();
      hooks.paint(active.row, active.column, true);
    } else if (drawable && (event.key === "." || event.key === "Delete" || event.key === "Backspace")) {
      hooks.beforeChange();
      hooks.paint(active.row, active.column, false);
    } else {
      return;
    }
    event.preventDefault();
    showActive();
  });

  return { show, showOne };
}
