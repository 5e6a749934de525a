#include "runtime/threads/Threadable.h"

#include "runtime/threads/ThreadExitRoutines.h"
#include "runtime/unix/UnixThread.h"

uint32_t Threadable::AddReference() {
    AccessLocker locker(m_lock);
    return ++m_references;
}

uint32_t Threadable::RemoveReference() {
    AccessLocker locker(m_lock);
    if (m_references > 0) --m_references;
    return m_references;
}

void Threadable::Run() {
    {
        // Marked before the start, so that two Runs cannot both start one.
        AccessLocker locker(m_lock);
        if (m_started) return;
        m_started = true;
    }
    UnixPlatform::ThreadAttributes attributes;
    const char* failedCall = nullptr;
    if (attributes.Prepare(true, failedCall) != 0) {
        AccessLocker locker(m_lock);
        m_started = false;
        return;
    }
    ThreadableRef* reference = new ThreadableRef(this);
    pthread_t thread{};
    if (pthread_create(&thread, attributes.Get(), &WindowsThreadFunc, reference) == 0) return;
    {
        AccessLocker locker(m_lock);
        m_started = false;
    }
    // May delete the object when nobody else holds it.
    delete reference;
}

void* Threadable::WindowsThreadFunc(void* reference) {
    ThreadableRef* own = static_cast<ThreadableRef*>(reference);
    try {
        own->Main();
    } catch (...) {
        // The owner asks GetUnhandledException(); the thread ends as usual.
        own->UnhandledException();
    }
    own->ThreadFinished();
    delete own;
    DoThreadExitRoutines();
    return nullptr;
}

ThreadableRef::ThreadableRef(Threadable* object) : m_object(object) {
    if (m_object) m_object->AddReference();
}

ThreadableRef::ThreadableRef(const ThreadableRef& other) : m_object(other.m_object) {
    if (m_object) m_object->AddReference();
}

ThreadableRef& ThreadableRef::operator=(const ThreadableRef& other) {
    if (other.m_object) other.m_object->AddReference();
    Release();
    m_object = other.m_object;
    return *this;
}

ThreadableRef::~ThreadableRef() { Release(); }

void ThreadableRef::Release() {
    if (!m_object) return;
    // Neither the count (a lock that ignores errors) nor a destructor throws.
    if (m_object->RemoveReference() == 0) delete m_object;
    m_object = nullptr;
}

void ThreadableRef::Main() {
    if (m_object) m_object->Main();
}

void ThreadableRef::ThreadFinished() {
    if (m_object) m_object->ThreadFinished();
}

void ThreadableRef::UnhandledException() {
    if (m_object) m_object->UnhandledException();
}

void ThreadableRef::Run() {
    if (m_object) m_object->Run();
}
