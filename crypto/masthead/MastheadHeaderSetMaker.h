// MastheadHeaderSetMaker: the MastheadHeaderReceiver that fills a
// MastheadHeaderSet. Field names are looked up in a sorted table; unknown
// fields are ignored. Text values are cut at their capacity; number fields
// read decimal digits with blanks skipped, and a malformed or over-long
// number leaves the field as it was; the update period is a period word
// (MastheadPeriodMaker); the masthead version is compared with the set's
// reference version (VersionComparisonMaker); each "x-relevant-when" adds a
// clause to the guard and its text replaces the kept one; every
// "x-ziv-action-lock-omit-site" adds one list entry. The guard and the set
// belong to the caller; main thread (the guard is the engine's).
#pragma once

#include <cstdint>
#include <string>

#include "formats/mime/GuardReceiverBase.h"
#include "foundation/streams/BufferFiller.h"
#include "foundation/streams/DataTee.h"
#include "foundation/streams/StringReceiver.h"
#include "crypto/masthead/MastheadHeaderReceiver.h"
#include "crypto/masthead/MastheadHeaderSet.h"
#include "crypto/masthead/MastheadNumberReceivers.h"

class MastheadHeaderSetMaker : public MastheadHeaderReceiver {
public:
    explicit MastheadHeaderSetMaker(GuardReceiverBase& guard) : m_guard(&guard) {}
    MastheadHeaderSetMaker(const MastheadHeaderSetMaker&) = delete;
    MastheadHeaderSetMaker& operator=(const MastheadHeaderSetMaker&) = delete;

    // Binds the set, stores the reference version in it (every caller gives
    // 2) and returns the maker.
    MastheadHeaderReceiver& operator()(MastheadHeaderSet& set, unsigned long referenceVersion);

    // Resets the guard and clears the set.
    void Reset() override;
    DataReceiver& StartField(unsigned long index, ConstData name) override;

    // Evaluates the guard and returns its result; true for a masthead
    // without "x-relevant-when".
    bool TestRelevance();

private:
    GuardReceiverBase* m_guard;
    MastheadHeaderSet* m_set = nullptr;
    BufferFiller m_filler;
    MastheadPeriodMaker m_period;
    VersionComparisonMaker m_version;
    MastheadIntegerReceiver m_integer;
    StringReceiver m_relevanceText;
    DataTee<2> m_relevance;
};
