// ContentTypeReceiver: reads a "content-type" value, lexed by a
// StructuredFieldMaker, into a MIMEType and the parameters this system uses:
// "boundary", "type" and "protocol" (kept exactly), "charset" (lower-cased)
// and "micalg" (a HashAlgorithmSet). '/' and '=' are its extra specials.
// Parameter names are compared exactly after lower-casing; other parameters
// and malformed parts are ignored. Values live in buffers inside the object
// (80 bytes; 40 for the charset); a longer value is refused with
// ContentTypeParameterTooLong, never cut (a cut boundary would split the body
// wrongly). A type or subtype word too long for the 80-byte word buffer names
// no listed type and reads as the "other" code. One thread at a time.
//   ContentTypeReceiver type;
//   StructuredFieldMaker lexer;
//   StartReceiveAndEnd(lexer(type), value);  // then type.Type(), type.Boundary()
#pragma once

#include <cstdint>

#include "foundation/bytes/ByteSet.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/DataFilter.h"
#include "foundation/streams/DataReceiver.h"
#include "formats/mime/HashAlgorithmReceiver.h"
#include "formats/mime/HashAlgorithmSet.h"
#include "formats/mime/MIMEType.h"
#include "formats/mime/StructuredFieldReceiver.h"

// A boundary, type, protocol or charset value longer than its buffer.
ZIV_EXCEPTION_CLASS(ContentTypeParameterTooLong, DebuggableException);

class ContentTypeReceiver : public StructuredFieldReceiver {
public:
    static constexpr uint32_t cValueCapacity = 80;
    static constexpr uint32_t cCharsetCapacity = 40;

    ContentTypeReceiver();
    ContentTypeReceiver(const ContentTypeReceiver&) = delete;
    ContentTypeReceiver& operator=(const ContentTypeReceiver&) = delete;

    // Clears every parameter; the type becomes the default, the major type its major.
    void Reset(MIMEType defaultType);

    MIMEMajorType MajorType() const { return m_major; }
    MIMEType Type() const { return m_type; }
    ConstData Boundary() const { return m_boundary.Value(); }
    ConstData TypeParameter() const { return m_typeParameter.Value(); }
    ConstData Protocol() const { return m_protocol.Value(); }
    // The charset value; "iso-8859-1" when the field had none.
    ConstData CharacterSet() const;
    HashAlgorithmSet HashAlgorithms() const { return m_hashAlgorithms; }

    // Reset(text/plain).
    void Start() override;
    void ReceiveSpecialCharacter(unsigned char c) override;
    DataReceiver& StartAtom() override;
    DataReceiver& StartQuotedString() override { return StartAtom(); }
    DataReceiver& StartDomainLiteral() override { return DataReceiver::ignore; }
    DataReceiver& StartComment() override { return DataReceiver::ignore; }
    void ReceiveEnd() override;
    // The receiver of the value of the parameter of that (lower-case) name.
    virtual DataReceiver& StartAttribute(ConstData name);

private:
    // Fills a buffer inside the object through a filter. A value that does
    // not fit either throws ContentTypeParameterTooLong or, for the word
    // buffer, is marked as overflowed.
    template <uint32_t Capacity>
    class ValueBuffer : public DataReceiver {
    public:
        ValueBuffer(DataFilter& filter, bool refuseOverflow) : m_filter(&filter), m_refuseOverflow(refuseOverflow) {}
        using DataReceiver::Receive;
        void Start() override { Clear(); }
        void Receive(ConstData data) override;
        void Clear() {
            m_length = 0;
            m_overflowed = false;
        }
        ConstData Value() const { return ConstData(m_bytes, m_length); }
        bool Overflowed() const { return m_overflowed; }

    private:
        byte m_bytes[Capacity] = {};
        uint32_t m_length = 0;
        DataFilter* m_filter;
        bool m_refuseOverflow;
        bool m_overflowed = false;
    };

    void ProcessWord();

    MIMEMajorType m_major;
    MIMEType m_type;
    ValueBuffer<cValueCapacity> m_word;
    byte m_lastSpecial = ' ';
    ValueBuffer<cValueCapacity> m_boundary;
    ValueBuffer<cValueCapacity> m_typeParameter;
    ValueBuffer<cCharsetCapacity> m_charset;
    bool m_hasCharset = false;
    ValueBuffer<cValueCapacity> m_protocol;
    HashAlgorithmSet m_hashAlgorithms = 0;
    HashAlgorithmReceiver m_hashAlgorithmReceiver;
    ByteSet m_specials;
};
