// AdviceListReceiver: the DigestReceiver that numbers the messages of one
// content file in the order their headers start (pre-order), the outermost
// message first, and so knows for every message its handle in the content
// index (AdviceList) and its parent's: the k-th message started has handle
// first + k, its parent is the container whose body was open when it
// started. Derived receivers (item evaluation, merging) add the records; the
// climb out of a container uses the parent offsets of those records. The
// receiver registers with the index, which calls AdjustIndices when it takes
// a run of records out; a receiver whose own file is taken out becomes
// released and ignores further adjustments. Also holds the evaluation
// context every receiver and guard hands to the relevance engine (null until
// the agent's context is built). Main thread only.
#pragma once

#include <cstdint>

#include "evaluation/InspectorContext.h"
#include "evaluation/content/SideLinedState.h"
#include "evaluation/readers/DigestReceiver.h"

class AdviceList;
class MessageFile;

class AdviceListReceiver : public DigestReceiver {
public:
    static constexpr uint32_t cStackCapacity = 64;

    // Registers with the list; the second also binds the file (StartFile).
    explicit AdviceListReceiver(AdviceList& list);
    AdviceListReceiver(AdviceList& list, MessageFile& file);
    // Unregisters (harmless for a receiver that is not registered).
    ~AdviceListReceiver() override;

    void Start(uint32_t offset) override;
    LineReceiver& StartBody(uint32_t offset) override;
    void ReceiveEnd(uint32_t offset) override;
    // Before each reading: first = the file's first index, counts zero.
    void Reset() override;

    virtual void StartFile(MessageFile& file);
    virtual void EndFile() {}
    // The reading is over or abandoned: index adjustments are ignored.
    virtual void ReleaseAll();
    virtual void Commit() {}
    virtual void ClearInspectorCaches() {}
    virtual bool SideLineEligible() { return false; }
    virtual void PrepareForOptimizations() {}
    // The index removed the handles [start, end): handles above move down;
    // when the receiver's own file was in the run it becomes released.
    virtual void AdjustIndices(uint32_t start, uint32_t end, bool restart);

    MessageFile& File() const { return *m_file; }
    bool HasFile() const { return m_file != nullptr; }
    AdviceList& List() const { return m_list; }
    uint32_t PassCount() const { return m_passCount; }
    bool Released() const { return m_released; }

    uint32_t AdviceListIndex() const { return m_current; }
    uint32_t ParentAdviceListIndex() const { return m_parent; }
    uint32_t FirstIndex() const { return m_first; }
    uint32_t Started() const { return m_started; }
    uint32_t Ended() const { return m_ended; }
    // True without a parent, else the parent record's Relevant flag.
    bool ParentIsRelevant() const;
    // Both false without a parent, else the parent's MultiActionGroup and
    // ActionContent70 flags.
    void GetParentAttributes(bool& multiActionGroup, bool& actionContent70) const;

    SideLinedState& GetSideLinedState() { return m_sideLinedState; }

    static InspectorContext* context;

protected:
    // A receiver of the process-wide index that its owner registers itself
    // (AdviceList::Register); until then the index does not adjust it.
    AdviceListReceiver();

    // Kept for derived receivers; the numbering does not use it.
    uint32_t m_stack[cStackCapacity] = {};
    uint32_t* m_stackBegin = m_stack;
    uint32_t* m_stackEnd = m_stack + cStackCapacity;
    uint32_t* m_stackTop = m_stack;

private:
    // One handle after the run [start, end) left the index; false when it
    // was inside the run.
    static bool Adjust(uint32_t& handle, uint32_t start, uint32_t end);
    uint32_t ParentOffsetOf(uint32_t handle) const;

    MessageFile* m_file = nullptr;
    uint32_t m_passCount = 0;
    uint32_t m_nextParent = 0;
    uint32_t m_parent = 0;
    uint32_t m_bodyDepth = 0;
    uint32_t m_started = 0;
    uint32_t m_ended = 0;
    uint32_t m_first = 0;
    uint32_t m_current = 0;
    SideLinedState m_sideLinedState;
    bool m_released = false;
    AdviceList& m_list;
    // On the list's receiver list; cleared when the list goes first, so the
    // receiver's destructor does not reach a deleted list.
    bool m_registered = false;
    friend class AdviceList;
    // A message started since the last container body opened or closed.
    bool m_gotStart = false;
};
