#include "sites/SiteType.h"

#include <cassert>
#include <cstring>

namespace {

const char* OrEmpty(const char* text) { return text ? text : ""; }

// The text after prefix when text begins with prefix directly followed by
// ':'; null otherwise.
const char* AfterPrefixAndColon(const char* text, const char* prefix) {
    const size_t length = std::strlen(prefix);
    if (std::strncmp(text, prefix, length) != 0 || text[length] != ':') return nullptr;
    return text + length + 1;
}

// The largest value that can take one more decimal digit without leaving 32
// bits: 429496729 * 10 + 5 is 4294967295.
constexpr uint32_t cLastValueBeforeDigit = 429496729;
constexpr uint32_t cLastDigitAtLimit = 5;

}  // namespace

SiteType::SiteType(bool action, unsigned long sequenceNumber, const char* operatorName, const char* customSiteTag)
    : m_sequenceNumber(static_cast<uint32_t>(sequenceNumber)) {
    const char* tag = OrEmpty(customSiteTag);
    const char* name = OrEmpty(operatorName);
    if (action && *tag) {
        m_customSite = true;
        m_customSiteTag = tag;
    } else if (action && *name) {
        m_actionSite = true;
        m_operatorSite = true;
        m_operatorName = name;
    } else {
        m_actionSite = action;
    }
    CheckInvariants();
}

SiteType::SiteType(const char* text) {
    if (!text) return;
    if (std::strcmp(text, cContentSiteText) == 0) return;
    if (std::strcmp(text, cMasterActionSiteText) == 0) {
        m_actionSite = true;
        return;
    }
    if (const char* tag = AfterPrefixAndColon(text, cCustomSiteText)) {
        m_customSite = true;
        m_customSiteTag = tag;
        return;
    }
    const char* rest = AfterPrefixAndColon(text, cOperatorSiteText);
    if (!rest || !*rest) return;
    uint32_t value = 0;
    for (const char* p = rest; *p; ++p) {
        if (*p == ':') {
            m_actionSite = true;
            m_operatorSite = true;
            m_sequenceNumber = value;
            m_operatorName = p + 1;
            CheckInvariants();
            return;
        }
        if (*p < '0' || *p > '9') return;
        const uint32_t digit = static_cast<uint32_t>(*p - '0');
        // A number that would leave 32 bits is no operator number.
        if (value > cLastValueBeforeDigit || (value == cLastValueBeforeDigit && digit > cLastDigitAtLimit)) return;
        value = value * 10 + digit;
    }
}

void SiteType::SetMasterActionType() {
    m_actionSite = true;
    m_operatorSite = false;
    m_customSite = false;
    m_sequenceNumber = 0;
    m_operatorName = Stringy();
    m_text = Stringy();
    m_customSiteTag = Stringy();
}

const Stringy& SiteType::AsString() const {
    if (!m_text.IsEmpty()) return m_text;
    if (m_customSite) {
        m_text = cCustomSiteText;
        m_text += ':';
        m_text += m_customSiteTag;
    } else if (m_operatorSite) {
        m_text = cOperatorSiteText;
        m_text += ':';
        m_text += Stringy(static_cast<unsigned long>(m_sequenceNumber));
        m_text += ':';
        m_text += m_operatorName;
    } else if (m_actionSite) {
        m_text = cMasterActionSiteText;
    } else {
        m_text = cContentSiteText;
    }
    return m_text;
}

bool operator==(const SiteType& a, const SiteType& b) {
    return a.m_actionSite == b.m_actionSite && a.m_operatorSite == b.m_operatorSite &&
           a.m_customSite == b.m_customSite && a.m_sequenceNumber == b.m_sequenceNumber &&
           a.m_operatorName.Compare(b.m_operatorName) == 0 && a.m_customSiteTag.Compare(b.m_customSiteTag) == 0;
}

void SiteType::CheckInvariants() const {
    assert(!m_customSite || (!m_actionSite && !m_operatorSite));
    assert(!m_operatorSite || m_actionSite);
    assert(m_operatorSite || m_operatorName.IsEmpty());
    assert(m_customSite || m_customSiteTag.IsEmpty());
}
