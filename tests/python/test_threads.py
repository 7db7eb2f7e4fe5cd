"""The interpreter's lock is released during a call: another thread runs Python, and calls of
its own, while a long call is under way; and calls in many threads at once each give what the
same call gives alone."""
import concurrent.futures
import random
import sys
import threading

import pytest

import figures
from conftest import random_picture

LONG_PICTURE = b"1 1 ".ljust(64 << 20, b"x")
SMALL = b"3 3 \r\n # ### # "


@pytest.mark.parametrize("call", [figures.run, figures.explain], ids=["run", "explain"])
def test_another_thread_calls_during_a_long_call(call):
    main = threading.get_ident()
    caller = sys._getframe()
    started = threading.Event()
    returned = threading.Event()
    during = []  # the other thread's results of calls made while the long one was under way

    def profile(frame, event, argument):
        if argument is call and event == "c_call":
            started.set()
        elif argument is call and event in ("c_return", "c_exception"):
            returned.set()

    def in_long_call():
        # The main thread is in this test's own frame, not in the profile function, and the
        # call has not returned: it is inside the call.
        return not returned.is_set() and sys._current_frames().get(main) is caller

    def other():
        started.wait()
        while not returned.is_set():
            before = in_long_call()
            result = figures.run(SMALL)
            if before and in_long_call():
                during.append(result)

    helper = threading.Thread(target=other)
    helper.start()
    sys.setprofile(profile)
    try:
        call(LONG_PICTURE)
    finally:
        sys.setprofile(None)
        returned.set()
        helper.join()
    assert during, "no other call ran while the long one was under way"
    assert all(tuple(result) == (b"3 2\r\n", b"", 0) for result in during)


def test_calls_at_once_give_what_each_gives_alone():
    rng = random.Random(41)
    cases = [(random_picture(rng), b"old" if rng.random() < 0.3 else None) for _ in range(400)]
    alone = [tuple(figures.run(picture, old)) for picture, old in cases]
    explained = [figures.explain(picture) for picture, _ in cases[:60]]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        together = list(pool.map(lambda case: tuple(figures.run(*case)), cases * 4))
        explained_together = list(pool.map(figures.explain, [p for p, _ in cases[:60]] * 4))
    assert together == alone * 4
    assert explained_together == explained * 4
