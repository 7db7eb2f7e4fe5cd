// The batch's threads over pthreads, which both systems' builds have (mingw-w64's POSIX threads
// on Windows); each system's table hands them on with its own words for a failure.
#pragma once

namespace batch {

// Starts body(argument) on a thread of its own, kept in *thread for joinThreadOf: 0, or
// pthread_create's error, or noMemory when the thread's records cannot be had.
int startThreadOf(void (*body)(void*), void* argument, void** thread, int noMemory);

// Waits for the thread to end and lets its records go.
void joinThreadOf(void* thread);

}  // namespace batch
