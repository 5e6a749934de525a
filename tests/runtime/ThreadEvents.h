// Test helpers for the thread tests: a log of what the test's threads did,
// in order and under one lock, with a per-thread tag that the thread-exit
// routine reports, so a test can see that the exit routines ran, on which
// thread, and after what.
#pragma once

#include <pthread.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/threads/ThreadExitRoutines.h"

namespace threadevents {

struct Event {
    int tag;
    std::string what;
    pthread_t thread;
};

// Never destroyed: detached threads may still record while the process
// exits.
inline std::mutex& Lock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

inline std::vector<Event>& Log() {
    static std::vector<Event>* log = new std::vector<Event>;
    return *log;
}

inline void Record(int tag, const std::string& what) {
    std::lock_guard<std::mutex> guard(Lock());
    Log().push_back(Event{tag, what, pthread_self()});
}

inline std::vector<Event> EventsOf(int tag) {
    std::lock_guard<std::mutex> guard(Lock());
    std::vector<Event> events;
    for (const Event& event : Log()) {
        if (event.tag == tag) events.push_back(event);
    }
    return events;
}

inline std::vector<std::string> NamesOf(int tag) {
    std::vector<std::string> names;
    for (const Event& event : EventsOf(tag)) names.push_back(event.what);
    return names;
}

inline bool Happened(int tag, const std::string& what) {
    for (const Event& event : EventsOf(tag)) {
        if (event.what == what) return true;
    }
    return false;
}

// The tag the exit routine reports for the calling thread (0: none).
inline int& ThreadTag() {
    thread_local int tag = 0;
    return tag;
}

inline void RecordExit() {
    if (ThreadTag() != 0) Record(ThreadTag(), "exit");
}

// Registers RecordExit once per process.
inline void InstallExitRecorder() {
    static std::once_flag once;
    std::call_once(once, [] { AtThreadExit(&RecordExit); });
}

inline int NewTag() {
    static int next = 0;
    std::lock_guard<std::mutex> guard(Lock());
    return ++next;
}

// Polls every millisecond until the condition holds or 10 s have passed.
inline bool WaitUntil(const std::function<bool()>& condition) {
    const auto cLimit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > cLimit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether the calling thread is detached, and its stack size.
struct Shape {
    bool detached = false;
    size_t stackSize = 0;
};

inline Shape ShapeOfThisThread() {
    Shape shape;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return shape;
    int state = 0;
    pthread_attr_getdetachstate(&attributes, &state);
    shape.detached = state == PTHREAD_CREATE_DETACHED;
    pthread_attr_getstacksize(&attributes, &shape.stackSize);
    pthread_attr_destroy(&attributes);
    return shape;
}

}  // namespace threadevents
