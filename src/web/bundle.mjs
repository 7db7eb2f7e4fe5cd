// Joins the page's modules into one classic script, so that the page also runs opened from
// disk, where a browser loads no module. Each module becomes a function whose result holds its
// exports, called once, after the modules it imports. Only the forms the page uses are taken:
//   import { a, b as c } from "./name.mjs";    export function f   export const X
// anything else that imports or exports stops the build. With --before, a script of its own is
// put ahead of the modules. With --worker, the script is not written as it is but as a classic
// script that starts a worker from its text, as a Blob (a browser refuses a worker loaded from a
// file address), as soon as the page loads it, hands it the page's address fragment as its
// name (its run 0), and gives the window that worker under that name, with the messages it sent
// before the page listened to it: {worker, early}.
//   node bundle.mjs ENTRY OUTPUT [--before SCRIPT] [--worker NAME]
import fs from "node:fs";
import path from "node:path";

const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  if (at < 0) return null;
  const [, value] = args.splice(at, 2);
  return value;
};
const before = option("--before");
const as = option("--worker");
const [entry, output] = args;
if (!entry || !output || args.length !== 2) {
  console.error("usage: node bundle.mjs ENTRY OUTPUT [--before SCRIPT] [--worker NAME]");
  process.exit(2);
}

const IMPORT = /^import\s*\{([^}]*)\}\s*from\s*"(\.\/[\w.-]+\.mjs)";[ \t]*$/gm;
const EXPORT = /^export (function|const|class) ([A-Za-z_$][\w$]*)/gm;

const modules = new Map(); // file -> {name, text}, in the order they are to run
const visiting = new Set();

function fail(file, words) {
  console.error(`${file}: ${words}`);
  process.exit(1);
}

const moduleName = (file) => "$" + path.basename(file, ".mjs").replace(/\W/g, "_");

function take(file) {
  if (modules.has(file)) return;
  if (visiting.has(file)) fail(file, "imports itself through others");
  visiting.add(file);
  let text = fs.readFileSync(file, "utf8");
  text = text.replace(IMPORT, (all, names, from) => {
    const source = path.resolve(path.dirname(file), from);
    take(source);
    const bindings = names.split(",").map((name) => name.trim()).filter(Boolean).map((name) => {
      const as = /^([\w$]+)\s+as\s+([\w$]+)$/.exec(name);
      if (as) return `${as[1]}: ${as[2]}`;
      if (!/^[\w$]+$/.test(name)) fail(file, `cannot take the import of ${name}`);
      return name;
    });
    return `const { ${bindings.join(", ")} } = ${moduleName(source)};`;
  });
  const exported = [];
  text = text.replace(EXPORT, (all, kind, name) => {
    exported.push(name);
    return `${kind} ${name}`;
  });
  const left = /^\s*(import|export)\b.*$/m.exec(text);
  if (left) fail(file, `cannot take "${left[0].trim()}"`);
  visiting.delete(file);
  modules.set(file, { name: moduleName(file), text, exported });
}

take(path.resolve(entry));
let bundle = "// Made by the build from the page's modules in src/web; do not edit.\n";
if (before) bundle += `${fs.readFileSync(before, "utf8")}\n`;
bundle += "(() => {\n\"use strict\";\n";
for (const [file, module] of modules) {
  bundle += `// ${path.basename(file)}\nconst ${module.name} = (() => {\n${module.text}\nreturn { ${module.exported.join(", ")} };\n})();\n`;
}
bundle += "})();\n";
if (as) {
  bundle = `// Made by the build from src/web; do not edit.
(() => {
  const worker = new Worker(URL.createObjectURL(new Blob([${JSON.stringify(bundle)}], { type: "text/javascript" })),
    { name: window.location.hash });
  const early = [];
  worker.onmessage = (message) => early.push(message);
  window.${as} = { worker, early };
})();
`;
}
fs.writeFileSync(output, bundle);
