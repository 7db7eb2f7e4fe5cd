// The walk's controls: first, back, play, forward and last, the previous and next figure, the
// speed, the slider, and their keys anywhere in the walk's panel. They move the page's one
// frame; the page draws it.
import { nextFigure, previousFigure } from "./walk_model.mjs";

const $ = (id) => document.getElementById(id);

// page: {state, render}; the frames are those of the run shown.
export function createWalkControls(page) {
  const { state } = page;
  const frames = () => (state.shown ? state.shown.frames : []);

  function goTo(index) {
    const count = frames().length;
    if (count === 0) return;
    state.frame = Math.min(Math.max(index, 0), count - 1);
    page.render();
  }

  function stopTimer() {
    if (state.playing) clearInterval(state.playing);
    state.playing = null;
  }

  function stopPlaying() {
    stopTimer();
    page.render();
  }

  function play() {
    if (state.playing) {
      stopPlaying();
      return;
    }
    if (frames().length === 0) return;
    if (state.frame >= frames().length - 1) state.frame = 0;
    state.playing = setInterval(() => {
      if (state.frame >= frames().length - 1) {
        stopPlaying();
        return;
      }
      goTo(state.frame + 1);
    }, Number($("walk-speed").value));
    page.render();
  }

  const stepTo = (index) => {
    stopTimer();
    goTo(index);
  };
  const toFigure = (next) => stepTo((next ? nextFigure : previousFigure)(frames(), state.frame));
  $("walk-first").addEventListener("click", () => stepTo(0));
  $("walk-back").addEventListener("click", () => stepTo(state.frame - 1));
  $("walk-forward").addEventListener("click", () => stepTo(state.frame + 1));
  $("walk-last").addEventListener("click", () => stepTo(frames().length - 1));
  $("walk-previous-figure").addEventListener("click", () => toFigure(false));
  $("walk-next-figure").addEventListener("click", () => toFigure(true));
  $("walk-play").addEventListener("click", play);
  $("walk-speed").addEventListener("change", () => {
    if (state.playing) {
      stopPlaying();
      play();
    }
  });
  $("walk-position").addEventListener("input", () => stepTo(Number($("walk-position").value)));
  $("walk-panel").addEventListener("keydown", (event) => {
    if (event.target.closest("select, input") || event.ctrlKey || event.metaKey || event.altKey) return;
    const keys = { ArrowLeft: -1, ArrowRight: 1 };
    if (keys[event.key]) stepTo(state.frame + keys[event.key]);
    else if (event.key === "Home") stepTo(0);
    else if (event.key === "End") stepTo(frames().length - 1);
    else if (event.key === "PageUp") toFigure(false);
    else if (event.key === "PageDown") toFigure(true);
    else if (event.key === "p" || event.key === "P") play();
    else return;
    event.preventDefault();
  });

  // The controls as the run shown allows: none without a walk.
  function showControls(count) {
    for (const control of $("walk-controls").querySelectorAll("button, select")) control.disabled = count === 0;
    $("walk-position").disabled = count === 0;
    $("walk-position").max = Math.max(count - 1, 0);
  }

  let position = null;
  function showPosition(index) {
    if (position !== index) $("walk-position").value = index;
    position = index;
  }

  return { stepTo, stopTimer, showControls, showPosition };
}
