// The interrupt handlers' one slot: a handler runs with its own context, and a context is let
// go only once no handler runs it.
#include "platform/break_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

void count(void* context) { ++*static_cast<int*>(context); }

TEST(BreakSlot, RunsTheHandlerSetLast) {
    platform::BreakSlot slot;
    slot.run();  // nothing set: nothing runs
    int first = 0;
    int second = 0;
    slot.set(count, &first);
    slot.run();
    slot.set(count, &second);
    slot.run();
    slot.run();
    slot.set(nullptr, nullptr);
    slot.run();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

// A handler still running on another thread when its slot is cleared.
struct Slow {
    std::atomic<bool> started{false};
    std::atomic<bool> mayEnd{false};
    std::atomic<int> ran{0};
};

void slowly(void* context) {
    auto& slow = *static_cast<Slow*>(context);
    slow.started.store(true);
    while (!slow.mayEnd.load()) std::this_thread::yield();
    slow.ran.fetch_add(1);
}

TEST(BreakSlot, ClearingWaitsForAHandlerThatIsRunning) {
    platform::BreakSlot slot;
    Slow slow;
    slot.set(slowly, &slow);
    std::thread handler([&] { slot.run(); });
    while (!slow.started.load()) std::this_thread::yield();
    std::atomic<bool> cleared{false};
    std::thread clearing([&] {
        slot.set(nullptr, nullptr);
        cleared.store(true);
    });
    // However long the handler takes, the slot is not cleared under it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(cleared.load());
    slow.mayEnd.store(true);
    handler.join();
    clearing.join();
    EXPECT_TRUE(cleared.load());
    EXPECT_EQ(slow.ran.load(), 1);
    slot.run();
    EXPECT_EQ(slow.ran.load(), 1);
}

}  // namespace
