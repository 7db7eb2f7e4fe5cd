// The editor: the picture as a grid of cells to fill and clear with the mouse or the keyboard,
// and its row and column counts. It draws what it is given and tells the page what the user
// asks for; the page decides what becomes of it.
//
// The cells are drawn on one canvas, and the pointer and the keys find their cell by its
// coordinates: a 60 x 60 picture as 3,600 elements cost the browser more to style, lay out and
// paint than the whole run of the picture. The grid stays one focusable element whose label
// tells the cell under the keyboard's cursor.
import { cellIndex, gridSide } from "./bytes.mjs";

const $ = (id) => document.getElementById(id);

function countValue(input) {
  const value = Number(input.value);
  if (input.value === "" || !Number.isInteger(value)) return null;
  return Math.min(Math.max(value, 0), gridSide());
}

// hooks: paint(row, column, filled, first) for a cell the user fills or clears (first: the first
// cell of a stroke of the mouse or of a key), beforeChange() before each stroke of the mouse or
// key that paints, count(field, value) for a new count, countDone() once the count's field is
// left or its count entered.
export function createEditor(hooks) {
  const editor = $("editor");
  for (const id of ["rows", "columns"]) $(id).max = String(gridSide());
  const canvas = document.createElement("canvas");
  canvas.className = "editor-cells";
  canvas.setAttribute("aria-hidden", "true");
  const none = document.createElement("p");
  none.className = "note";
  editor.replaceChildren(canvas, none);
  const context = canvas.getContext("2d", { alpha: false });
  // The colours are the style sheet's, read once.
  const style = getComputedStyle(editor);
  const colour = (name) => style.getPropertyValue(name).trim();
  const colours = { line: colour("--editor-line"), empty: colour("--editor-empty"),
    filled: colour("--filled"), readonly: colour("--editor-readonly"),
    active: colour("--accent"), activeFilled: colour("--editor-active-filled") };

  let picture = null; // the picture shown: {rows, columns, cells}
  let drawable = false;
  let shape = "";
  let size = 24; // a cell's side in CSS pixels; one pixel of line between cells
  let shown = new Uint8Array(gridSide() * gridSide()); // what each cell shows: 0, 1, or 2 for unknown
  const active = { row: 1, column: 1 };
  let activeShown = null; // the cell drawn as the active one: {row, column}
  const hasCells = () => picture !== null && picture.rows > 0 && picture.columns > 0;
  const filledAt = (row, column) => picture.cells[cellIndex(row, column)] === 1;
  const focused = () => editor.matches(":focus-visible");

  function drawCell(row, column) {
    const x = 1 + (column - 1) * (size + 1);
    const y = 1 + (row - 1) * (size + 1);
    const filled = filledAt(row, column);
    context.fillStyle = filled ? (drawable ? colours.filled : colours.readonly) : colours.empty;
    context.fillRect(x, y, size, size);
    shown[cellIndex(row, column)] = filled ? 1 : 0;
    if (activeShown && activeShown.row === row && activeShown.column === column) {
      context.strokeStyle = filled ? colours.activeFilled : colours.active;
      context.lineWidth = 2;
      context.strokeRect(x + 1, y + 1, size - 2, size - 2);
    }
  }

  // The cells' side for the picture's columns to fit the panel, the far corner of the largest
  // picture in sight and in reach too; the grid scrolls only when they would be too small.
  let room = editor.parentElement.clientWidth;
  const fittedSize = (columns) => Math.max(5, Math.min(26, Math.floor((room - 3) / Math.max(columns, 1)) - 1));

  // A new shape: the canvas sized for it, every cell drawn.
  function build() {
    size = fittedSize(picture.columns);
    const width = 1 + picture.columns * (size + 1);
    const height = 1 + picture.rows * (size + 1);
    const scale = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * scale);
    canvas.height = Math.round(height * scale);
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    // For anyone reading the drawing by its pixels: where the cells lie.
    canvas.dataset.rows = picture.rows;
    canvas.dataset.columns = picture.columns;
    canvas.dataset.size = size;
    context.setTransform(scale, 0, 0, scale, 0, 0);
    context.fillStyle = colours.line;
    context.fillRect(0, 0, width, height);
    shown.fill(2);
  }

  function describe() {
    if (picture === null) {
      editor.setAttribute("aria-label", "No picture: the run stops before it reads the cells.");
    } else if (!hasCells()) {
      editor.setAttribute("aria-label", `The picture: ${picture.rows} rows, ${picture.columns} columns, no cells`);
    } else {
      const { row, column } = active;
      const how = drawable ? "arrow keys move, Home, End, Page Up and Page Down go to the ends, Space fills or clears"
        : "shown as read, arrow keys move";
      editor.setAttribute("aria-label", `Row ${row}, column ${column}, ${filledAt(row, column) ? "filled" : "empty"}; ` +
        `the picture has ${picture.rows} rows and ${picture.columns} columns: ${how}`);
    }
  }

  function showActive() {
    if (!hasCells()) {
      activeShown = null;
      describe();
      return;
    }
    active.row = Math.min(Math.max(active.row, 1), picture.rows);
    active.column = Math.min(Math.max(active.column, 1), picture.columns);
    const want = focused() ? { ...active } : null;
    const old = activeShown;
    if (!old || !want || old.row !== want.row || old.column !== want.column) {
      activeShown = want;
      if (old && old.row <= picture.rows && old.column <= picture.columns) drawCell(old.row, old.column);
      if (want) drawCell(want.row, want.column);
    }
    describe();
  }

  function showCell(row, column) {
    const filled = filledAt(row, column) ? 1 : 0;
    if (shown[cellIndex(row, column)] !== filled) drawCell(row, column);
  }

  // The picture to show (null when the run never reads one) and whether it may be drawn on.
  function show(next, nextDrawable) {
    const redraw = nextDrawable !== drawable; // a cell's fill differs between the two
    picture = next;
    drawable = nextDrawable;
    $("rows").disabled = !drawable;
    $("columns").disabled = !drawable;
    $("redraw-note").hidden = drawable || picture === null;
    editor.classList.toggle("readonly", !drawable);
    editor.setAttribute("aria-readonly", String(!drawable));
    $("rows").value = picture === null ? "" : picture.rows;
    $("columns").value = picture === null ? "" : picture.columns;
    canvas.hidden = !hasCells();
    none.hidden = hasCells();
    if (!hasCells()) {
      shape = "";
      none.textContent = picture === null ? "No picture: the run stops before it reads the cells."
        : "No cells: with a count of 0 the header announces none.";
      showActive();
      return;
    }
    const nextShape = `${picture.rows}x${picture.columns}`;
    if (nextShape !== shape || size !== fittedSize(picture.columns)) {
      shape = nextShape;
      activeShown = null;
      build();
    } else if (redraw) {
      shown.fill(2);
    }
    // The cells that changed, each fill's as one path filled once: a fill per cell costs more
    // than adding the cell to a path.
    const changed = [[], []];
    for (let row = 1; row <= picture.rows; ++row) {
      for (let column = 1; column <= picture.columns; ++column) {
        const filled = filledAt(row, column) ? 1 : 0;
        if (shown[cellIndex(row, column)] !== filled) changed[filled].push(row, column);
      }
    }
    for (const filled of [0, 1]) {
      const cells = changed[filled];
      if (cells.length === 0) continue;
      context.fillStyle = filled ? (drawable ? colours.filled : colours.readonly) : colours.empty;
      context.beginPath();
      for (let at = 0; at < cells.length; at += 2) {
        context.rect(1 + (cells[at + 1] - 1) * (size + 1), 1 + (cells[at] - 1) * (size + 1), size, size);
        shown[cellIndex(cells[at], cells[at + 1])] = filled;
      }
      context.fill();
    }
    if (activeShown && activeShown.row <= picture.rows && activeShown.column <= picture.columns) {
      drawCell(activeShown.row, activeShown.column);
    }
    showActive();
  }

  // One cell shown at once, before the page runs the picture again.
  function showOne(row, column) {
    if (picture && row <= picture.rows && column <= picture.columns) {
      showCell(row, column);
      if (row === active.row && column === active.column) describe();
    }
  }

  for (const [id, field] of [["rows", "rows"], ["columns", "columns"]]) {
    $(id).addEventListener("input", () => {
      const value = countValue($(id));
      if (value !== null && drawable) hooks.count(field, value);
    });
    // A count typed is taken whole when the field is left or Enter is pressed.
    $(id).addEventListener("change", () => {
      if (drawable && picture) $(id).value = picture[field];
      hooks.countDone();
    });
  }

  let painting = null; // the state a drag gives every cell it crosses
  let box = null; // where the canvas lay when the drag began
  // The cell under the pointer, from where the canvas lies and the cells' pitch.
  const cellAt = (event) => {
    if (!hasCells()) return null;
    const pitch = size + 1;
    const row = Math.floor((event.clientY - box.top - 1) / pitch) + 1;
    const column = Math.floor((event.clientX - box.left - 1) / pitch) + 1;
    if (row < 1 || row > picture.rows || column < 1 || column > picture.columns) return null;
    return { row, column };
  };
  editor.addEventListener("pointerdown", (event) => {
    if (!hasCells() || !drawable || event.button !== 0) return;
    box = canvas.getBoundingClientRect();
    const cell = cellAt(event);
    if (!cell) return;
    event.preventDefault();
    if (document.activeElement !== editor) editor.focus();
    const { row, column } = cell;
    active.row = row;
    active.column = column;
    painting = !filledAt(row, column);
    hooks.beforeChange();
    editor.setPointerCapture(event.pointerId);
    hooks.paint(row, column, painting, true);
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
  // The active cell is outlined while the grid has the keyboard's focus.
  editor.addEventListener("focus", showActive);
  editor.addEventListener("blur", showActive);
  editor.addEventListener("keydown", (event) => {
    if (!hasCells()) return;
    const moves = {
      ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1],
    };
    // At a border an arrow stays where it is; Home and End go to the row's ends, with Ctrl to
    // the picture's first and last cells; Page Up and Page Down to the column's ends.
    const ends = { Home: [null, 1], End: [null, picture.columns], PageUp: [1, null], PageDown: [picture.rows, null] };
    if (moves[event.key]) {
      active.row += moves[event.key][0];
      active.column += moves[event.key][1];
    } else if (ends[event.key]) {
      const [row, column] = ends[event.key];
      if (row !== null) active.row = row;
      if (column !== null) active.column = column;
      if (event.ctrlKey && row === null) active.row = event.key === "Home" ? 1 : picture.rows;
    } else if (drawable && (event.key === " " || event.key === "Enter")) {
      hooks.beforeChange();
      hooks.paint(active.row, active.column, !filledAt(active.row, active.column), true);
    } else if (drawable && event.key === "#") {
      hooks.beforeChange();
      hooks.paint(active.row, active.column, true, true);
    } else if (drawable && (event.key === "." || event.key === "Delete" || event.key === "Backspace")) {
      hooks.beforeChange();
      hooks.paint(active.row, active.column, false, true);
    } else {
      return;
    }
    event.preventDefault();
    showActive();
    // Said aloud after each key, where the label of a focused element changing is not.
    const said = `Row ${active.row}, column ${active.column}, ${filledAt(active.row, active.column) ? "filled" : "empty"}`;
    if ($("editor-cell").textContent !== said) $("editor-cell").textContent = said;
  });

  // A panel of another width may change the cells' size.
  new ResizeObserver(() => {
    const width = editor.parentElement.clientWidth;
    if (width === room) return;
    room = width;
    if (hasCells() && size !== fittedSize(picture.columns)) show(picture, drawable);
  }).observe(editor.parentElement);

  return { show, showOne };
}
