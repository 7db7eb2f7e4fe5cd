// Where the interrupt's handler finds what to run: a signal handler, or on Windows the console
// handler's own thread, has nowhere else to look, so the slot is the one global of each system
// (breakSlot), which every handler of the system runs: figures' own, which then ends the
// process, and figures-batch's, which goes on. Its fields are lock-free atomics, and a handler
// is only ever seen with its own context: the old handler is taken away before a new context
// is stored, and a context is let go only once no handler is running with it.
#pragma once

#include <atomic>

namespace platform {

class BreakSlot {
public:
    // onBreak null: nothing is run from now on. Once this returns, no handler runs the old one.
    void set(void (*onBreak)(void*), void* onBreakContext) {
        handler.store(nullptr);
        // A handler that took the old one just before finishes with the old context. One on
        // this very thread has finished already, since it interrupted this call.
        while (running.load() != 0) {
        }
        context.store(onBreakContext);
        if (onBreak != nullptr) handler.store(onBreak);
    }

    // Runs the handler set last, if any; safe in a signal handler.
    void run() {
        running.fetch_add(1);
        void (*current)(void*) = handler.load();
        if (current != nullptr) current(context.load());
        running.fetch_sub(1);
    }

private:
    std::atomic<void (*)(void*)> handler{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<int> running{0};
    static_assert(std::atomic<void (*)(void*)>::is_always_lock_free &&
                  std::atomic<void*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
};

// The system's one slot.
BreakSlot& breakSlot();

}  // namespace platform
