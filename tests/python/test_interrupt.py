"""The interrupt key during a long call: Python's handler raising KeyboardInterrupt breaks the
run, and the call itself raises it, long before the picture would have been read to its end; a
handler that does not raise leaves the run alone."""
import _thread
import os
import signal
import sys
import threading
import time

import pytest

import figures

# Header, one character, and a line skip that finds no CR: every byte is read.
LONG_PICTURE = b"1 1 ".ljust(256 << 20, b"x")


def send_signal():
    os.kill(os.getpid(), signal.SIGINT)


def call_watched(call, picture, then):
    """Calls call(picture) in this, the main thread, with then() run by another thread as soon
    as the call has begun; gives the call's profile events (c_call, then c_return or
    c_exception) and its outcome: its value or the exception it raised."""
    events = []
    started = threading.Event()

    def profile(frame, event, argument):
        if argument is call and event in ("c_call", "c_return", "c_exception"):
            events.append(event)
            started.set()

    helper = threading.Thread(target=lambda: (started.wait(), then()))
    helper.start()
    sys.setprofile(profile)
    try:
        outcome = call(picture)
    except BaseException as raised:  # KeyboardInterrupt above all
        outcome = raised
    finally:
        sys.setprofile(None)
        helper.join()
    return events, outcome


@pytest.fixture
def python_handler():
    """Python's own handler of the interrupt key, which raises KeyboardInterrupt."""
    before = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, before)


@pytest.fixture(scope="module")
def whole_time():
    """The processor time the long picture takes when nothing breaks it: unlike the time on the
    clock, what other processes on the machine do changes it little."""
    start = time.thread_time()
    whole = figures.run(LONG_PICTURE)
    assert whole.status == 0
    return time.thread_time() - start


@pytest.mark.parametrize("call", [figures.run, figures.explain], ids=["run", "explain"])
@pytest.mark.parametrize("interrupt", [send_signal, _thread.interrupt_main],
                         ids=["signal", "interrupt_main"])
def test_interrupt_breaks_the_call(python_handler, whole_time, call, interrupt):
    start = time.thread_time()
    events, outcome = call_watched(call, LONG_PICTURE, interrupt)
    broken_time = time.thread_time() - start
    assert isinstance(outcome, KeyboardInterrupt)
    assert events == ["c_call", "c_exception"], "raised by the call, not after it returned"
    assert broken_time < whole_time / 2, "the run was broken, not read to its end"


def test_a_handler_that_does_not_raise_leaves_the_run_alone():
    heard = []
    before = signal.signal(signal.SIGINT, lambda number, frame: heard.append(number))
    try:
        events, outcome = call_watched(figures.run, LONG_PICTURE, send_signal)
    finally:
        signal.signal(signal.SIGINT, before)
    assert heard == [signal.SIGINT]
    assert events == ["c_call", "c_return"]
    assert tuple(outcome) == (b"1 1\r\n", b"", 0)
