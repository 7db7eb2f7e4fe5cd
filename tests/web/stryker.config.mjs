// StrykerJS over the page's modules that node's own test runner tests: each fault planted in a
// sandbox copy of the tree (under build/), and view_model_test.mjs run on it against the
// figures-explain that FIGURES_EXPLAIN names. Run it with tools/plant_page_faults.sh.
export default {
  mutate: ["src/web/view_model.mjs", "src/web/bytes.mjs"],
  testRunner: "command",
  commandRunner: { command: "node --test tests/web/view_model_test.mjs" },
  coverageAnalysis: "off",
  concurrency: 4,
  timeoutMS: 20000,
  reporters: ["clear-text", "progress"],
  clearTextReporter: { allowColor: false, logTests: false },
  // The sandbox needs the sources, the tests and their cases; never the builds.
  ignorePatterns: ["/build", "/doc", "/bench", "/fuzz", "/.ci", "/tests/web/node_modules"],
  tempDirName: "build/stryker-tmp",
  cleanTempDir: "always",
};
