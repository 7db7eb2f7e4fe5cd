// Undo and redo over the picture's changes. Each change is one step: the picture as it was
// before it is kept, and undoing puts it back (keeping the picture it replaces for redo). A
// step may go on growing while the same kind of change goes on (typing in the text box, a
// count typed digit by digit): the page says so by naming the step's group, and any other
// step, an undo or a redo ends it. The lists are bounded in steps and in the bytes they hold,
// the oldest steps going first; a picture larger than the bound on its own cannot be come back
// to, and nothing before it either. Nothing here touches the page.

// The bounds the page uses: steps, and bytes of pictures kept by both lists together.
export const UNDO_STEPS = 200;
export const UNDO_BYTES = 128 * 1024 * 1024;

// sizeOf(picture) tells the bytes a kept picture holds.
export function createHistory({ steps = UNDO_STEPS, bytes = UNDO_BYTES, sizeOf }) {
  const undone = []; // {picture, size}, the latest last
  const redone = [];
  let held = 0;
  let group = null; // the step that is still growing, by its group

  const keep = (list, picture) => {
    const size = sizeOf(picture);
    list.push({ picture, size });
    held += size;
  };
  const take = (list) => {
    const entry = list.pop();
    held -= entry.size;
    return entry.picture;
  };
  // The oldest go first: the redo list's far end, then the undo list's.
  function bound() {
    while (undone.length > steps) held -= undone.shift().size;
    while (held > bytes && redone.length) held -= redone.shift().size;
    while (held > bytes && undone.length) held -= undone.shift().size;
  }

  function step(from, to, present) {
    group = null;
    if (from.length === 0) return null;
    const picture = take(from);
    keep(to, present);
    bound();
    return picture;
  }

  return {
    // Before a change, with the picture as it is: a new step, unless the change continues the
    // growing step of the same group. Returns whether a step was begun.
    change(picture, changeGroup = null) {
      if (changeGroup !== null && changeGroup === group) return false;
      group = changeGroup;
      while (redone.length) take(redone);
      keep(undone, picture);
      bound();
      return true;
    },
    // Ends the growing step: the next change of its group begins a step of its own.
    endGroup() {
      group = null;
    },
    // The picture before the last step, with the present one kept for redo; null when there is
    // none. Redo is the same the other way.
    undo: (present) => step(undone, redone, present),
    redo: (present) => step(redone, undone, present),
    counts: () => ({ undo: undone.length, redo: redone.length, bytes: held }),
  };
}
