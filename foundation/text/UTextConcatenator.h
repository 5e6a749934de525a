// UTextConcatenator<E>: passes only the Receive calls on to its target, so
// several texts pushed through it reach the target as one text, whose Start
// and ReceiveEnd the owner calls itself. Belongs to one thread at a time.
#pragma once

#include "foundation/text/UTextReceiver.h"

template <typename E>
class UTextConcatenator : public UTextReceiver<E> {
public:
    using Unit = typename E::Unit;

    UTextReceiver<E>& operator()(UTextReceiver<E>& target) {
        m_target = &target;
        return *this;
    }
    void SetTarget(UTextReceiver<E>* target) { m_target = target; }
    UTextReceiver<E>* Target() const { return m_target; }

    void Start(const E&) override {}
    void Receive(ConstArrayOf<Unit> text) override {
        if (m_target) m_target->Receive(text);
    }
    void ReceiveEnd() override {}

private:
    UTextReceiver<E>* m_target = nullptr;
};
