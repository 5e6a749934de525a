/*
 * Reads the content type of each entity and either hands its body to the receiver or descends,
 * giving the body to a splitter whose parts come back to this same object as messages.
 * m_savedTypes holds the enclosing type for each open entity, m_parents the splitters still to be
 * released.
 */
#include "formats/mime/MessagePartMaker.h"

#include "foundation/containers/ScopeExit.h"

MessagePartMaker::MessagePartMaker() { m_lexer(m_contentType); }

MessagePartMaker::MessagePartMaker(MessagePartReceiver& receiver) : m_receiver(&receiver) { m_lexer(m_contentType); }

MessagePartMaker::~MessagePartMaker() { Reset(); }

void MessagePartMaker::Reset() {
    m_contentType.Reset(MIMEType(MIMEType::cTextPlain));
    while (!m_parents.IsEmpty()) {
        const MessageParentInfo parent = m_parents.Last();
        // Popped before the factory is called, so no splitter is released twice; newest first is
        // the order DigestSplitterFactory needs.
        m_parents.Release(1);
        parent.factory->Release(*parent.splitter);
    }
    m_savedTypes.ReleaseAll();
    m_currentType = MIMEType(MIMEType::cMessageRFC822);
    m_descending = false;
}

void MessagePartMaker::Start(uint32_t position) {
    // Checked before the push, so a refused message leaves the saved types unchanged.
    RefuseNestingPastLimit(OpenLevels());
    m_savedTypes.Append(m_currentType);
    m_currentType = m_receiver->DefaultPartType(m_currentType);
    m_contentType.Reset(m_currentType);
    m_receiver->Start(position);
}

DataReceiver& MessagePartMaker::StartField(uint32_t position, ConstData name) {
    DataReceiver& own = m_receiver->StartField(position, name);
    // An exact comparison is enough for names from HeaderMaker, which lower-cases them.
    if (name != ConstData("content-type")) return own;
    return m_tee(own, m_lexer);
}

void MessagePartMaker::EndField(uint32_t position) { m_receiver->EndField(position); }

LineReceiver& MessagePartMaker::StartBody(uint32_t position) {
    m_currentType = m_contentType.Type();
    if (!m_receiver->RecurseStartBody(position, m_currentType)) {
        m_descending = false;
        return m_receiver->StartBody(position);
    }
    m_descending = true;
    MessageSplitterFactory& factory = m_receiver->SplitterFactory(m_currentType);
    LineReceiver& splitter = factory.CreateSplitter(*this, m_contentType);
    // Covers a failing Append; once the entry is stored, ReceiveEnd or Reset releases the
    // splitter.
    ScopeExit releaseSplitter([&] { factory.Release(splitter); });
    m_parents.Append(MessageParentInfo{&factory, &splitter});
    releaseSplitter.Release();
    return splitter;
}

// For a multipart with one text part, the part's end reports ReceiveEnd and sets m_descending, so
// the next end, the multipart's own, reports RecurseEnd and releases its splitter.
void MessagePartMaker::ReceiveEnd(uint32_t position) {
    if (m_descending) {
        m_receiver->RecurseEnd(position, m_currentType);
        if (!m_parents.IsEmpty()) {
            const MessageParentInfo parent = m_parents.Last();
            m_parents.Release(1);
            parent.factory->Release(*parent.splitter);
        }
    } else {
        m_receiver->ReceiveEnd(position);
        m_descending = true;  // the enclosing entity, if any, was descended into
    }
    if (m_savedTypes.IsEmpty()) return;
    m_currentType = m_savedTypes.Last();
    m_savedTypes.Release(1);
}
