#include "transport/relay/DNSName.h"

#include "foundation/bytes/Ascii.h"

namespace {

constexpr byte cPointerTag = 0xC0;
constexpr byte cPointerOffsetMask = 0x3F;
constexpr byte cLabelLimit = 64;
constexpr uint32_t cPointerSize = 2;

byte Lower(byte c) { return (c >= 'A' && c <= 'Z') ? static_cast<byte>(c - 'A' + 'a') : c; }

// <0, 0 or >0 as a lower-cased a sorts before, with or after b.
int CompareLabels(ConstData a, ConstData b) {
    uint32_t common = a.Length() < b.Length() ? a.Length() : b.Length();
    for (uint32_t i = 0; i < common; ++i) {
        int difference = Lower(a[i]) - Lower(b[i]);
        if (difference != 0) return difference;
    }
    return static_cast<int>(a.Length()) - static_cast<int>(b.Length());
}

// Counts labels taken in one walk.
class LabelBudget {
public:
    void Take() {
        if (++m_taken > DNSName::cMaxLabels) throw BadDNSName();
    }

private:
    uint32_t m_taken = 0;
};

}  // namespace

const byte* SkipDNSCompressedName(const byte* begin, const byte* end) {
    if (begin >= end) throw BadDNSCompressedName();
    const byte* current = begin;
    while (current < end && *current != 0 && *current < cLabelLimit) {
        uint32_t length = *current;
        if (length >= static_cast<uint32_t>(end - current) - 1) throw BadDNSCompressedName();
        current += 1 + length;
    }
    if (current >= end) throw BadDNSCompressedName();
    if (*current == 0) return current + 1;
    if (*current < cPointerTag) throw BadDNSCompressedName();
    if (end - current < static_cast<std::ptrdiff_t>(cPointerSize)) throw BadDNSCompressedName();
    return current + cPointerSize;
}

ConstData operator>>(ConstData in, DNSCompressedName& name) {
    const byte* after = SkipDNSCompressedName(in.Start(), in.End());
    name.bytes = ConstData(in.Start(), after);
    return ConstData(after, in.End());
}

Data operator<<(Data out, const DNSCompressedName& name) {
    if (out.Length() < name.bytes.Length()) throw DNSCompressedNameTooLong();
    return out << name.bytes;
}

DNSName::DNSName(DNSCompressedName name, ConstData message)
    : DNSName(message, static_cast<uint32_t>(name.bytes.Start() - message.Start())) {}

DNSName::DNSName(ConstData message, uint32_t offset) : m_message(message) {
    if (offset >= message.Length()) throw BadDNSName();
    if (message[offset] >= cPointerTag) {
        if (message.Length() - offset < cPointerSize) throw BadDNSName();
        offset = (static_cast<uint32_t>(message[offset] & cPointerOffsetMask) << 8) | message[offset + 1];
        if (offset >= message.Length()) throw BadDNSName();
    }
    byte length = message[offset];
    if (length >= cLabelLimit || length >= message.Length() - offset) throw BadDNSName();
    m_position = message.Start() + offset;
}

ConstData DNSName::HeadComponent() const {
    if (IsRoot()) return ConstData();
    return ConstData(m_position + 1, static_cast<uint32_t>(*m_position));
}

DNSName DNSName::TailComponents() const {
    if (IsRoot()) return *this;
    const byte* after = m_position + 1 + *m_position;
    return DNSName(m_message, static_cast<uint32_t>(after - m_message.Start()));
}

bool operator==(const DNSName& a, const DNSName& b) {
    LabelBudget budget;
    DNSName x = a;
    DNSName y = b;
    for (;;) {
        if (Identical(x, y)) return true;
        if (x.IsRoot() || y.IsRoot()) return x.IsRoot() && y.IsRoot();
        budget.Take();
        if (CompareLabels(x.HeadComponent(), y.HeadComponent()) != 0) return false;
        x = x.TailComponents();
        y = y.TailComponents();
    }
}

bool operator<(const DNSName& a, const DNSName& b) {
    LabelBudget budget;
    DNSName x = a;
    DNSName y = b;
    for (;;) {
        if (Identical(x, y)) return false;
        if (x.IsRoot()) return !y.IsRoot();
        if (y.IsRoot()) return false;
        budget.Take();
        int order = CompareLabels(x.HeadComponent(), y.HeadComponent());
        if (order != 0) return order < 0;
        x = x.TailComponents();
        y = y.TailComponents();
    }
}

bool operator==(const DNSName& name, ConstData text) {
    LabelBudget budget;
    for (DNSName x = name; !x.IsRoot(); x = x.TailComponents()) {
        budget.Take();
        ConstData label = x.HeadComponent();
        if (label.Length() > text.Length()) return false;
        if (CompareLabels(label, text.Sub(0, label.Length())) != 0) return false;
        text = text.From(label.Length());
        if (text.IsEmpty()) continue;
        if (text[0] != '.') return false;
        text = text.From(1);
    }
    return text.IsEmpty() || text == ConstData(".");
}

std::string MakeString(const DNSName& name) {
    if (name.IsRoot()) return ".";
    LabelBudget budget;
    std::string text;
    for (DNSName x = name; !x.IsRoot(); x = x.TailComponents()) {
        budget.Take();
        text += MakeString(x.HeadComponent());
        text += '.';
    }
    return text;
}

Data WriteDNSNameComponent(Data out, ConstData label) {
    if (label.Length() >= cLabelLimit) throw BadDNSName();
    if (out.Length() < label.Length() + 1) throw DNSNameTooLong();
    out.Start()[0] = static_cast<byte>(label.Length());
    return out.From(1) << label;
}

Data WriteDNSRootName(Data out) { return WriteDNSNameComponent(out, ConstData()); }

Data WriteRelativeDNSName(Data out, ConstData text) {
    while (!text.IsEmpty()) {
        uint32_t dot = 0;
        while (dot < text.Length() && text[dot] != '.') ++dot;
        if (dot == 0) throw BadDNSName();
        out = WriteDNSNameComponent(out, text.Sub(0, dot));
        text = text.From(dot == text.Length() ? dot : dot + 1);
    }
    return out;
}

Data WriteAbsoluteDNSName(Data out, ConstData text) {
    if (text == ConstData(".")) return WriteDNSRootName(out);
    return WriteDNSRootName(WriteRelativeDNSName(out, text));
}

Data operator<<(Data out, const DNSName& name) {
    LabelBudget budget;
    for (DNSName x = name; !x.IsRoot(); x = x.TailComponents()) {
        budget.Take();
        out = WriteDNSNameComponent(out, x.HeadComponent());
    }
    return WriteDNSRootName(out);
}
