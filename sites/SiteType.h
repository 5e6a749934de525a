// SiteType: the kind of a site (content site, master action site, operator
// site with its number and name, custom site with its tag) and its text
// forms, written in the site data file and kept in the registry. A plain
// value, copied by assignment; the text form is built on first use and kept.
// Any thread may hold one; a single object is not shared between threads.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"

class SiteType {
public:
    static constexpr const char cContentSiteText[] = ">Kestle Remote Site";
    static constexpr const char cMasterActionSiteText[] = ">Master Action Site";
    static constexpr const char cOperatorSiteText[] = ">Operator Action Site";
    static constexpr const char cCustomSiteText[] = ">Custom Site";

    // A content site, sequence 0, empty texts.
    SiteType() = default;
    // A custom site when action is set and the tag is not empty; otherwise an
    // operator site when action is set and the operator name is not empty;
    // otherwise a master action site when action is set, else a content site.
    // The number and the texts are stored as given (null is empty).
    SiteType(bool action, unsigned long sequenceNumber, const char* operatorName, const char* customSiteTag);
    // Parses a text form: ">Kestle Remote Site", ">Master Action Site",
    // ">Custom Site:" and the tag, ">Operator Action Site:" + number + ":" +
    // name. Anything else, a number with another character than a digit, a
    // missing second ":" or a number beyond 32 bits gives a content site.
    // Byte-exact; null is a content site.
    explicit SiteType(const char* text);

    // Becomes the master action site type (sequence 0, every text empty).
    void SetMasterActionType();

    // The text form, built on first use and kept.
    const Stringy& AsString() const;
    uint32_t GetSequenceNumber() const { return m_sequenceNumber; }
    const Stringy& GetOperatorName() const { return m_operatorName; }
    const Stringy& GetCustomSiteTag() const { return m_customSiteTag; }

    bool IsContentSite() const { return !m_actionSite && !m_customSite; }
    bool IsAnyActionSite() const { return m_actionSite; }
    bool IsMasterActionSite() const { return m_actionSite && !m_operatorSite; }
    bool IsOperatorSite() const { return m_operatorSite; }
    bool IsCustomSite() const { return m_customSite; }

    // The flags, the number, the operator name and the tag (not the cached text).
    friend bool operator==(const SiteType& a, const SiteType& b);
    friend bool operator!=(const SiteType& a, const SiteType& b) { return !(a == b); }

private:
    void CheckInvariants() const;

    bool m_actionSite = false;
    bool m_operatorSite = false;
    bool m_customSite = false;
    uint32_t m_sequenceNumber = 0;
    Stringy m_operatorName;
    mutable Stringy m_text;
    Stringy m_customSiteTag;
};
