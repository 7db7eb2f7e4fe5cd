// Where the interrupt's handler finds what to run: a signal handler, or on Windows the console
// handler's own thread, has nowhere else to look. Both fields are lock-free atomics, and a
// handler is only ever seen with its own context: the context is stored before the handler
// that takes it, and the handler taken away before its context.
#pragma once

#include <atomic>

namespace platform {

class BreakSlot {
public:
    // onBreak null: nothing is run from now on.
    void set(void (*onBreak)(void*), void* onBreakContext) {
        if (onBreak == nullptr) {
            handler.store(nullptr);
            context.store(nullptr);
        } else {
            context.store(onBreakContext);
            handler.store(onBreak);
        }
    }

    // Runs the handler set last, if any; safe in a signal handler.
    void run() const {
        void (*current)(void*) = handler.load();
        if (current != nullptr) current(context.load());
    }

private:
    std::atomic<void (*)(void*)> handler{nullptr};
    std::atomic<void*> context{nullptr};
    static_assert(std::atomic<void (*)(void*)>::is_always_lock_free &&
                  std::atomic<void*>::is_always_lock_free);
};

}  // namespace platform
