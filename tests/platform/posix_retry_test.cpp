// The one retry of a call that a signal broke off.
#include "platform/posix_retry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

namespace {

// A call that a signal breaks off the first `interruptions` times, then gives back 7; another
// error when asked.
struct Flaky {
    int interruptions;
    int otherError = 0;
    int calls = 0;
    int operator()() {
        ++calls;
        if (calls <= interruptions) {
            errno = EINTR;
            return -1;
        }
        if (otherError != 0) {
            errno = otherError;
            return -1;
        }
        return 7;
    }
};

TEST(PosixRetry, InterruptedCallsAreMadeAgainUnlessTheHostBreaksOff) {
    struct Case {
        const char* name;
        int interruptions;
        int otherError;
        bool stopping;
        int result;
        int calls;
        int error;  // errno after a failure
    };
    const Case cases[] = {
        {"done at once", 0, 0, false, 7, 1, 0},
        {"interrupted three times", 3, 0, false, 7, 4, 0},
        {"another error is no interruption", 0, EIO, false, -1, 1, EIO},
        {"interrupted, then another error", 2, EAGAIN, false, -1, 3, EAGAIN},
        {"the host breaks off: interrupted once fails", 3, 0, true, -1, 1, EINTR},
        {"the host breaks off, but nothing interrupts", 0, 0, true, 7, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> stop{c.stopping};
        Flaky call{c.interruptions, c.otherError};
        int result = platform::retried([&] { return call(); }, &stop);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(call.calls, c.calls);
        if (result < 0) {
            EXPECT_EQ(errno, c.error);
        }
    }
    // No host at all: always again.
    Flaky call{5};
    EXPECT_EQ(platform::retried([&] { return call(); }), 7);
    EXPECT_EQ(call.calls, 6);
}

}  // namespace
