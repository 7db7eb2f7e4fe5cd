// The batch's threads over pthreads.
#include "batch/batch_threads.h"

#include <pthread.h>

#include <new>

namespace batch {
namespace {

// Carries a body and its argument through pthread_create's single pointer. startThreadOf allocates
// that pair and the thread's handle, threadBody copies the pair out and frees it before running
// the body, and joinThreadOf waits and then frees the handle, so a thread is joined once and its
// pointer is dead afterwards.
struct ThreadStart {
    void (*body)(void*);
    void* argument;
};

void* threadBody(void* start) {
    ThreadStart begun = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    begun.body(begun.argument);
    return nullptr;
}

}  // namespace

int startThreadOf(void (*body)(void*), void* argument, void** thread, int noMemory) {
    auto* start = new (std::nothrow) ThreadStart{body, argument};
    auto* handle = new (std::nothrow) pthread_t;
    if (start == nullptr || handle == nullptr) {
        delete start;
        delete handle;
        return noMemory;
    }
    int error = ::pthread_create(handle, nullptr, threadBody, start);
    if (error != 0) {
        // No thread began, so threadBody will not free the pair.
        delete start;
        delete handle;
        return error;
    }
    *thread = handle;
    return 0;
}

void joinThreadOf(void* thread) {
    auto* handle = static_cast<pthread_t*>(thread);
    ::pthread_join(*handle, nullptr);
    delete handle;
}

}  // namespace batch
