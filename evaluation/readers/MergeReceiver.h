// MergeReceiver: the header handling both merge receivers share. A content
// file is read from start to end, every item is appended to the content index
// with the attributes its header declares (AdviceList::AdviceStart) and at
// its end given its previous notation from the holder by item id
// (AdviceList::AdviceTransferEnd), so flags, dates and action state follow
// an item that moved. Guards are neither read nor evaluated. A
// multipart/related leaf that is not an analysis is scanned by a
// LeafContentFiller for its action and template parts. Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "evaluation/readers/LeafContentFiller.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "foundation/streams/IntegerMaker.h"

class NotationHolder;

class MergeReceiver : public AdviceListReceiver {
public:
    static constexpr uint32_t cFieldCapacity = 32;

    using AdviceListReceiver::AdviceListReceiver;
    ~MergeReceiver() override;

    void Start(uint32_t offset) override;
    DataReceiver& StartField(uint32_t offset, ConstData name) override;
    void EndField(uint32_t) override {}
    LineReceiver& StartBody(uint32_t offset) override;
    void ReceiveEnd(uint32_t offset) override;
    void ClearInspectorCaches() override {}
    bool SideLineEligible() override { return false; }
    void PrepareForOptimizations() override {}

protected:
    // The holder whose notations the items take; null when there is none.
    virtual NotationHolder* Holder() = 0;

private:
    // A 32-byte field buffer; longer values are cut.
    struct Field {
        byte bytes[cFieldCapacity] = {};
        Buffer buffer{Data(bytes, cFieldCapacity)};
        void Clear() { buffer = Buffer(Data(bytes, cFieldCapacity)); }
        ConstData Text() const { return buffer.Used(); }
    };

    bool ActionContent70(bool parentActionContent70) const;

    Field m_id;
    Field m_componentType;
    Field m_urgent;
    Field m_minimumVersion;
    Field m_includeApplicability;
    std::unique_ptr<LeafContentFiller> m_leafFiller;
    bool m_analysis = false;
    bool m_templatePartSeen = false;
    bool m_actionPartSeen = false;
    bool m_singlePartAnalysis = false;
    uint32_t m_offer = 0;
    uint32_t m_suppressReporting = 0;
    IntegerMaker m_integer;
};
