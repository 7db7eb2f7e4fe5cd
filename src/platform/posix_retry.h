// The one place where a POSIX call that a signal broke off is made again.
#pragma once

#include <atomic>
#include <cerrno>

namespace platform {

// Makes the call (one that fails with a negative result and errno) again for as long as a signal
// breaks it off before it did anything, unless stop is set: a host that breaks its runs off
// without ending the process then has the call fail, so that a run waiting for a pipe reaches
// its next check. A close is never made again: on Linux its descriptor is gone even then.
template <typename Call>
auto retried(Call call, const std::atomic<bool>* stop = nullptr) {
    for (;;) {
        auto result = call();
        if (result >= 0 || errno != EINTR || (stop != nullptr && stop->load())) return result;
    }
}

}  // namespace platform
