// The list of every step, which lays out only the items in view: each item has the height of
// one line, the list the height of all of them, and only the items within the box's view (and
// a few either side, and the current one) are elements. So a walk of thousands of steps costs
// what a few dozen do. Each item can take the focus (the current one is the list's tab stop);
// with the focus in the list, the arrow keys up and down step the walk and the focus follows
// the current step, which is marked for a screen reader, as are each item's place in the list
// and the list's length.
import { figureColour, frameWords, stepData } from "./walk_model.mjs";

const $ = (id) => document.getElementById(id);

// More items than in view on either side, so that a scroll shows no empty line before the list
// has caught up with it.
const AROUND = 8;

// The items [first, end) to make for a box scrolled to `top` that shows `height` pixels of a
// list of `count` items of `item` pixels each.
export function listWindow(top, height, item, count) {
  if (count === 0 || item <= 0) return { first: 0, end: 0 };
  const first = Math.max(Math.floor(top / item) - AROUND, 0);
  const end = Math.min(Math.ceil((top + height) / item) + AROUND, count);
  return { first: Math.min(first, end), end };
}

// hooks: step(index) for a step the user asks for.
export function createStepList(hooks) {
  const box = $("steps-box");
  const list = $("steps");
  let report = null;
  let frames = [];
  let current = -1;
  let item = 0; // an item's height, measured once
  let view = { top: 0, height: 0 };
  const made = new Map(); // index -> {element, label, figure, data}
  let none = null;

  function measure() {
    if (item > 0) return;
    const probe = document.createElement("li");
    probe.textContent = "0";
    list.append(probe);
    item = probe.getBoundingClientRect().height;
    probe.remove();
    view = { top: box.scrollTop, height: box.clientHeight };
  }

  // Item `index` shows its frame; an item whose label and figure are the same is left as it is,
  // since the label tells every field but the figure.
  function fill(index, entry) {
    const frame = frames[index];
    const { label } = frameWords(report, frame);
    const figure = frame.figure;
    const element = entry.element;
    if (entry.label !== label || entry.figure !== figure) {
      const data = stepData(frame);
      for (const name of Object.keys(entry.data)) if (!(name in data)) delete element.dataset[name];
      for (const [name, value] of Object.entries(data)) if (entry.data[name] !== value) element.dataset[name] = value;
      entry.data = data;
      if (entry.label !== label) {
        element.textContent = label;
        element.title = label;
      }
      if (figure !== null) element.style.setProperty("--figure", figureColour(report, figure));
      else element.style.removeProperty("--figure");
      entry.label = label;
      entry.figure = figure;
    }
    const isCurrent = index === current;
    if (entry.current !== isCurrent) {
      entry.current = isCurrent;
      element.tabIndex = isCurrent ? 0 : -1;
      if (isCurrent) element.setAttribute("aria-current", "step");
      else element.removeAttribute("aria-current");
    }
  }

  function make(index) {
    const element = document.createElement("li");
    element.dataset.frame = index;
    element.value = index + 1;
    element.style.top = `${index * item}px`;
    element.setAttribute("aria-posinset", String(index + 1));
    element.setAttribute("aria-setsize", String(frames.length));
    const entry = { element, label: null, figure: undefined, data: {}, current: null };
    made.set(index, entry);
    return entry;
  }

  // The items in view and the current one made, the rest dropped.
  function render() {
    const { first, end } = listWindow(view.top, view.height, item, frames.length);
    const wanted = (index) => (index >= first && index < end) || index === current;
    for (const [index, entry] of made) {
      if (!wanted(index) || index >= frames.length) {
        entry.element.remove();
        made.delete(index);
      }
    }
    const added = document.createDocumentFragment();
    const fillOne = (index) => {
      const entry = made.get(index) || make(index);
      if (!entry.element.isConnected) added.append(entry.element);
      fill(index, entry);
    };
    for (let index = first; index < end; ++index) fillOne(index);
    if (current >= 0 && current < frames.length && !(current >= first && current < end)) fillOne(current);
    list.append(added);
  }

  // A new run: its frames, or none. Its items are made by the showFrame that follows, once
  // the list knows where it is scrolled to.
  function showRun(nextReport, nextFrames) {
    report = nextReport;
    frames = nextFrames;
    measure();
    list.style.height = `${frames.length * item}px`;
    for (const entry of made.values()) {
      entry.element.setAttribute("aria-setsize", String(frames.length));
      entry.label = null; // the words may differ
    }
    if (none) {
      none.remove();
      none = null;
    }
    if (frames.length === 0) {
      none = document.createElement("li");
      none.className = "none";
      none.textContent = report.noWalk;
      list.append(none);
      list.style.height = "";
    }
  }

  // Frame `index` is the current step: its item marked, scrolled into view when out of it, and
  // given the focus when the list has it.
  function showFrame(index) {
    const hadFocus = box.contains(document.activeElement);
    current = index;
    const top = index * item;
    if (top < view.top || top + item > view.top + view.height) {
      box.scrollTop = Math.max(top - (view.height - item) / 2, 0);
      view.top = box.scrollTop;
    }
    render();
    const entry = made.get(index);
    if (hadFocus && entry && document.activeElement !== entry.element) entry.element.focus({ preventScroll: true });
  }

  // Measured as the page sets up, while the program is still on its way.
  measure();
  box.addEventListener("scroll", () => {
    view.top = box.scrollTop;
    render();
  });
  new ResizeObserver(() => {
    view = { top: box.scrollTop, height: box.clientHeight };
    render();
  }).observe(box);
  list.addEventListener("click", (event) => {
    const element = event.target.closest("li[data-frame]");
    if (element) hooks.step(Number(element.dataset.frame));
  });
  list.addEventListener("keydown", (event) => {
    const element = event.target.closest("li[data-frame]");
    if (!element) return;
    const index = Number(element.dataset.frame);
    const moves = { ArrowDown: 1, ArrowUp: -1 };
    if (event.key in moves) hooks.step(Math.min(Math.max(current + moves[event.key], 0), frames.length - 1));
    else if (event.key === "Enter" || event.key === " ") hooks.step(index);
    else return;
    event.preventDefault();
    event.stopPropagation();
  });

  return { showRun, showFrame };
}
