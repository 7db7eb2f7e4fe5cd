// The page's own words as figures-explain tells them, for the page's tests to compare with what
// the page was given by the program: the grid's side from the warning of a count too large, and
// each byte's name from the warning or note of one byte left over after the last cell, a
// printable byte's quotes aside (the README writes a lone printable byte as it is).
//   explainedPageWords(PROGRAM, FOLDER) -> {gridSide, byteNames}
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

function warnings(program, folder, bytes) {
  fs.writeFileSync(path.join(folder, "test.dat"), bytes);
  const run = spawnSync(program, ["--json"], { cwd: folder, encoding: "latin1" });
  if (run.status !== 0 && run.status !== 1) throw new Error(`figures-explain: ${run.stderr}`);
  return JSON.parse(run.stdout).warnings.map((warning) => warning.text);
}

export function explainedPageWords(program, folder) {
  const tooLarge = warnings(program, folder, Buffer.from("61 1 \r\n#", "latin1")).join("\n");
  const side = /the grid has room for (\d+) rows and \1 columns/.exec(tooLarge);
  if (!side) throw new Error(`no grid's side in: ${tooLarge}`);
  const byteNames = [];
  for (let byte = 0; byte < 256; ++byte) {
    const told = warnings(program, folder, Buffer.concat([Buffer.from("1 1 \r\n#", "latin1"), Buffer.from([byte])]));
    const left = told.map((words) => /(?:ends with |last cell \()(.+) at offset 7\b/.exec(words)).find(Boolean);
    if (!left) throw new Error(`byte ${byte} named nowhere in: ${told.join("; ")}`);
    byteNames.push(left[1].replace(/^"(.)"$/, "$1"));
  }
  return { gridSide: Number(side[1]), byteNames };
}
