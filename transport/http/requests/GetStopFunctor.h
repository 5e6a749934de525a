// GetStopFunctor: the stop source of one HTTP exchange, asked by the calling
// thread while it polls the exchange's worker and by the worker after a
// network failure. GetStopAdapter wraps a plain stop function. The functor
// belongs to the caller and must outlive the call it is given to; its
// answers may be asked from both threads, so an implementation reads only
// state that is safe to read from any thread.
#pragma once

class GetStopFunctor {
public:
    // True when the exchange must end now. The base never stops.
    virtual bool StopNow() { return false; }
    // The polling caller's question; by default the answer of StopNow.
    virtual bool ShouldStop() { return StopNow(); }
    // True when a stop source is attached at all.
    virtual bool HasStopSource() { return false; }
    virtual ~GetStopFunctor() = default;
};

using StopFunction = bool (*)();

class GetStopAdapter : public GetStopFunctor {
public:
    explicit GetStopAdapter(StopFunction stop) : m_stop(stop) {}
    bool ShouldStop() override { return m_stop ? m_stop() : false; }
    bool HasStopSource() override { return m_stop != nullptr; }

private:
    StopFunction m_stop;
};
