// The playground page's canvases read by their pixels, for its browser tests: where a cell of
// the editor lies, the cells it shows filled, and the walk's cells in each figure's colour.

// Where a cell of the editor is on the screen, the editor scrolled into view: the editor draws
// its cells on a canvas, one pixel of line around each, and says on it how many there are and
// how large.
export async function cellCentre(page, row, column) {
  return page.$eval("#editor canvas", (canvas, row, column) => {
    canvas.scrollIntoView({ block: "nearest" });
    const box = canvas.getBoundingClientRect();
    const size = Number(canvas.dataset.size);
    if (!(row <= Number(canvas.dataset.rows) && column <= Number(canvas.dataset.columns))) {
      throw new Error(`no cell (${row}, ${column}) in the editor`);
    }
    return [box.left + 1 + (column - 1) * (size + 1) + size / 2, box.top + 1 + (row - 1) * (size + 1) + size / 2];
  }, row, column);
}

// The cells the editor shows filled, "row,column" each, read off the canvas's pixels: each
// cell's middle is in the colour of a filled cell (as drawn or as read), or of an empty one.
export async function filledCells(page) {
  return page.$eval("#editor", (editor) => {
    const canvas = editor.querySelector("canvas");
    if (canvas.hidden) return [];
    const style = getComputedStyle(editor);
    const rgb = (colour) => {
      const probe = document.createElement("canvas").getContext("2d");
      probe.fillStyle = colour;
      probe.fillRect(0, 0, 1, 1);
      return [...probe.getImageData(0, 0, 1, 1).data.slice(0, 3)].join(" ");
    };
    const filled = [rgb(style.getPropertyValue("--filled")), rgb(style.getPropertyValue("--editor-readonly"))];
    const empty = rgb(style.getPropertyValue("--editor-empty"));
    const context = canvas.getContext("2d");
    const scale = canvas.width / canvas.getBoundingClientRect().width;
    const size = Number(canvas.dataset.size);
    const cells = [];
    for (let row = 1; row <= Number(canvas.dataset.rows); ++row) {
      for (let column = 1; column <= Number(canvas.dataset.columns); ++column) {
        const x = Math.floor((1 + (column - 1) * (size + 1) + size / 2) * scale);
        const y = Math.floor((1 + (row - 1) * (size + 1) + size / 2) * scale);
        const pixel = [...context.getImageData(x, y, 1, 1).data.slice(0, 3)].join(" ");
        if (filled.includes(pixel)) cells.push(`${row},${column}`);
        else if (pixel !== empty) throw new Error(`cell (${row}, ${column}) is drawn in ${pixel}`);
      }
    }
    return cells.sort();
  });
}

// The cells of the walk's grid drawn in a figure's colour, "row,column figure" each, read off
// the canvas's pixels at each cell's middle (the marks and arrows are drawn over it apart).
export function takenCells(page, colours) {
  return page.$eval("#walk-cells", (canvas, colours) => {
    const rgb = (colour) => {
      const probe = document.createElement("canvas").getContext("2d");
      probe.fillStyle = colour;
      probe.fillRect(0, 0, 1, 1);
      return [...probe.getImageData(0, 0, 1, 1).data.slice(0, 3)].join(" ");
    };
    const figures = colours.map(rgb);
    const { rows, columns, size, left, top } = Object.fromEntries(Object.entries(canvas.dataset).map(([k, v]) => [k, Number(v)]));
    const scale = canvas.width / (left + columns * size + 4);
    const context = canvas.getContext("2d");
    const taken = [];
    for (let row = 1; row <= rows; ++row) {
      for (let column = 1; column <= columns; ++column) {
        const x = Math.floor((left + (column - 0.5) * size) * scale);
        const y = Math.floor((top + (row - 0.5) * size) * scale);
        const figure = figures.indexOf([...context.getImageData(x, y, 1, 1).data.slice(0, 3)].join(" "));
        if (figure >= 0) taken.push(`${row},${column} ${figure + 1}`);
      }
    }
    return taken.sort();
  }, colours);
}
