// The page's own words as figures-explain tells them, for the page's tests to compare with what
// the page was given by the program: the grid's side from the warning of a count too large, and
// each byte's name from the warning or note of one byte left over after the last cell, a
// printable byte's quotes aside (the README writes a lone printable byte as it is).
//   await explainedPageWords(PROGRAM, FOLDER) -> {gridSide, byteNames}
//   await explainJson(PROGRAM, FOLDER [, ARGS]) -> figures-explain --json's text (or what it
//   writes with ARGS), run in FOLDER
// The 257 runs go a few at a time, as children waited for without holding up the caller's
// thread, which may be driving a browser meanwhile.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

const AT_ONCE = 8;

// figures-explain --json (or with args) run in the folder, as a child waited for: what it wrote
// as Latin-1 text.
export function explainJson(program, folder, args = ["--json"]) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { cwd: folder, stdio: ["ignore", "pipe", "pipe"] });
    const out = [];
    const err = [];
    child.stdout.on("data", (chunk) => out.push(chunk));
    child.stderr.on("data", (chunk) => err.push(chunk));
    child.on("error", reject);
    child.on("close", (status) => {
      if (status !== 0 && status !== 1) reject(new Error(`figures-explain: ${Buffer.concat(err).toString()}`));
      else resolve(Buffer.concat(out).toString("latin1"));
    });
  });
}

async function warnings(program, folder, bytes) {
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, "test.dat"), bytes);
  return JSON.parse(await explainJson(program, folder)).warnings.map((warning) => warning.text);
}

export async function explainedPageWords(program, folder) {
  const tooLarge = (await warnings(program, path.join(folder, "side"), Buffer.from("61 1 \r\n#", "latin1"))).join("\n");
  const side = /the grid has room for (\d+) rows and \1 columns/.exec(tooLarge);
  if (!side) throw new Error(`no grid's side in: ${tooLarge}`);
  const byteNames = new Array(256);
  let next = 0;
  const worker = async () => {
    for (let byte = next++; byte < 256; byte = next++) {
      const told = await warnings(program, path.join(folder, `byte-${byte}`),
        Buffer.concat([Buffer.from("1 1 \r\n#", "latin1"), Buffer.from([byte])]));
      const left = told.map((words) => /(?:ends with |last cell \()(.+) at offset 7\b/.exec(words)).find(Boolean);
      if (!left) throw new Error(`byte ${byte} named nowhere in: ${told.join("; ")}`);
      byteNames[byte] = left[1].replace(/^"(.)"$/, "$1");
    }
  };
  await Promise.all(Array.from({ length: AT_ONCE }, worker));
  return { gridSide: Number(side[1]), byteNames };
}
