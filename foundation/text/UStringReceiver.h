// UStringReceiver<T>: a UTextReceiver<UTF8> that collects a text and, at its
// end, copies it into a target value of type T (CopiedUString<UTF8>). Text
// goes through an input stage, which binding sets to the receiver's own
// builder. The receiver and its target belong to one thread at a time.
#pragma once

#include "foundation/text/CopiedUString.h"
#include "foundation/text/UStringBuilder.h"
#include "foundation/text/UTextReceiver.h"

template <typename T>
class UStringReceiver : public UTextReceiver<UTF8> {
public:
    UStringReceiver() = default;
    UStringReceiver(const UStringReceiver&) = delete;
    UStringReceiver& operator=(const UStringReceiver&) = delete;

    // Binds the target, gives the builder its initial capacity (bytes) and
    // makes the builder the input stage.
    UTextReceiver<UTF8>& operator()(T& target, uint32_t initialCapacity) {
        m_target = &target;
        m_builder.SetInitialCapacity(initialCapacity);
        m_input = &m_builder;
        return *this;
    }

    void Start(const UTF8& encoding) override { m_input->Start(encoding); }
    void Receive(ConstArrayOf<uint8_t> text) override { m_input->Receive(text); }
    // Ends the input stage and copies the collected text into the target;
    // the builder is left without a buffer.
    void ReceiveEnd() override {
        m_input->ReceiveEnd();
        AutoUString<UTF8> result = m_builder.TakeResult();
        if (m_target) *m_target = T(result.Ref());
    }

private:
    T* m_target = nullptr;
    UStringBuilder<UTF8> m_builder;
    UTextReceiver<UTF8>* m_input = &m_builder;
};
