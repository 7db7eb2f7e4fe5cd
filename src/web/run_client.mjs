// The page's side of the worker that runs the program. The worker is made from its script's
// text, which the page carries, as a Blob: a browser refuses a worker loaded from a file
// address, and so the page still opens from the disk. figures_worker.js starts it in the page's
// head, so that the program is made ready while the page is still being laid out, and keeps
// what it said meanwhile.
//
// One picture is run at a time. Pictures asked for meanwhile wait, only the latest of them: a
// drag over a large picture runs it as often as the worker keeps up, never more. Each answer
// comes back with its run's number, so that the page can tell whether a newer one is on its way.
// A large picture goes over in parts, each copied and handed over in a task of its own, so that
// no task of the page's copies a whole file of many megabytes.

// The most bytes copied in one task.
export const PART = 4 * 1024 * 1024;

// started: {worker, early}, as figures_worker.js gives them, with run 0, the address's picture,
// asked for already. hooks: words(text) once the program is ready, answer(run, reportText) for
// each run, in the order asked (reportText null for an address that holds no picture);
// failed(words) when the worker stops, which it does only on a fault of its own.
export function createRunClient(started, hooks) {
  const { worker, early } = started;
  let running = 0; // the run the worker is on
  let waiting = null; // {run, bytes}: the latest picture asked for while it was busy
  let asked = 0;

  function send(run, bytes) {
    running = run;
    if (bytes.length <= PART) {
      worker.postMessage({ run, bytes });
      return;
    }
    worker.postMessage({ run, size: bytes.length });
    const sendFrom = (at) => {
      const part = bytes.slice(at, at + PART);
      worker.postMessage({ run, at, part }, [part.buffer]);
      if (at + PART < bytes.length) setTimeout(() => sendFrom(at + PART), 0);
    };
    sendFrom(0);
  }

  const heard = ({ data }) => {
    if ("words" in data) {
      hooks.words(data.words);
      return;
    }
    running = null;
    if (waiting) {
      const next = waiting;
      waiting = null;
      send(next.run, next.bytes);
    }
    hooks.answer(data.run, data.report);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    hooks.failed(event.message || "the program's worker stopped");
  };
  // What it said before the page listened, and what it says until the page is ready for it,
  // in its order: an answer heard before the words would find the page not set up.
  setTimeout(() => {
    early.splice(0).forEach(heard);
    worker.onmessage = heard;
  }, 0);

  // Runs the bytes, and returns the run's number; the worker's copy is its own.
  function run(bytes) {
    const number = ++asked;
    if (running === null) send(number, bytes);
    else waiting = { run: number, bytes };
    return number;
  }

  // The run last asked for.
  const latest = () => asked;

  return { run, latest };
}
