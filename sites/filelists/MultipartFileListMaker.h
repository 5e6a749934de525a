// MultipartFileListMaker: the message receiver that reads a whole site file
// list file: a plain list, a signed list, or a multipart/mixed bundle of
// lists (nested up to 10 levels), every leaf list going through one
// FileListMerger. Verifying (bound with a policy), each leaf must be a
// signed list whose signers the policy authorizes, and only the header
// fields inside the signed part count; not verifying, a leaf's own header
// fields are its values. The final receiver is given nothing until the
// whole file was read and every signed leaf authorized; then it gets the
// merged list, sorted by name. A verified read with no leaf at all (an empty
// bundle) is refused: it would deliver an empty list that makes the site's
// files look deleted. Lives for one read and may be rebound; the receiver
// and the policy belong to the caller. One thread at a time.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "crypto/trust/signatures/SignatureSet.h"
#include "foundation/bytes/Range.h"
#include "foundation/containers/FiniteStack.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/streams/DataTee.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/MultipartSplitter.h"
#include "crypto/signed/SignedMessageMaker.h"
#include "formats/mime/StructuredFieldMaker.h"
#include "sites/filelists/FileListHeaderSet.h"
#include "sites/filelists/FileListHeaderSetMaker.h"
#include "sites/filelists/FileListMaker.h"
#include "sites/filelists/FileListMerger.h"
#include "sites/filelists/FileListReceiver.h"
#include "sites/filelists/FixedTextStore.h"

class MultipartFileListMaker : public MessageReceiver {
public:
    static constexpr uint32_t cMaxBundleDepth = 10;
    static constexpr uint32_t cContentTypeCapacity = 512;

    MultipartFileListMaker();
    MultipartFileListMaker(const MultipartFileListMaker&) = delete;
    MultipartFileListMaker& operator=(const MultipartFileListMaker&) = delete;

    // Verifying read into the receiver. Both forms release what an earlier
    // read left and reset the merger.
    MessageReceiver& operator()(const SignatureAcceptancePolicy& policy, FileListReceiver& receiver);
    // Reading without verification.
    MessageReceiver& operator()(FileListReceiver& receiver);

    void Start(uint32_t position) override;
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    void EndField(uint32_t position) override;
    // A bundle's parts become levels of their own (StackFull past 10
    // levels); a leaf goes to its reader, which throws NotAFileList, or
    // NotASignedMessage when a verified read meets an unsigned list.
    LineReceiver& StartBody(uint32_t position) override;
    // After a verified leaf: NoAuthorizedSignature / NoVerifiedSignature
    // unless a signer was authorized. At the file's end: NoVerifiedSignature
    // for a verified read without any leaf; then the merged list goes to
    // the receiver (what it throws passes out).
    void ReceiveEnd(uint32_t position) override;

private:
    MessageReceiver& Bind(const SignatureAcceptancePolicy* policy, FileListReceiver& receiver);
    LineReceiver& StartLeaf(uint32_t position);
    void EndLeaf(uint32_t position);
    bool Verifying() const { return m_policy != nullptr; }

    FileListReceiver* m_receiver = nullptr;
    const SignatureAcceptancePolicy* m_policy = nullptr;

    FixedTextStore<cContentTypeCapacity> m_rawContentType;
    FixedTextStoreFiller<cContentTypeCapacity> m_rawFiller;
    ContentTypeReceiver m_contentType;
    StructuredFieldMaker m_fieldMaker;
    DataTee<2> m_contentTypeTee;
    bool m_hasContentType = false;
    bool m_inContentType = false;
    Range<uint32_t> m_contentTypeRange;
    uint32_t m_levelStart = 0;

    FileListHeaderSet m_headers;
    FileListHeaderSetMaker m_headerMaker;

    FileListMaker m_listMaker;
    MessageMaker m_leafMessage;
    SignedMessageMaker m_signedReader;
    // A fresh set per leaf: a set keeps the failure it recorded across
    // Clear, which must not become the cause reported for a later leaf.
    std::optional<SignatureSet> m_signatures;
    MessageReceiver* m_leaf = nullptr;
    uint32_t m_depth = 0;
    uint32_t m_authorizedLeaves = 0;

    // The splitter and part reader of each open bundle, in storage of our
    // own: a bundle one level too deep is refused with StackFull.
    template <typename T>
    class BundleStack {
    public:
        BundleStack() : m_stack(m_storage, sizeof(T), cMaxBundleDepth) {}
        BundleStack(const BundleStack&) = delete;
        BundleStack& operator=(const BundleStack&) = delete;
        ~BundleStack() { Clear(); }
        // Throws StackFull, or what T's constructor throws (nothing pushed).
        template <typename... Args>
        T& Push(Args&&... args);
        void Pop();
        void Clear() {
            while (!m_stack.IsEmpty()) Pop();
        }
        bool IsEmpty() const { return m_stack.IsEmpty(); }

    private:
        alignas(T) byte m_storage[cMaxBundleDepth * sizeof(T)];
        FiniteStackBase m_stack;
    };

    BundleStack<MultipartSplitter> m_splitters;
    BundleStack<MessageMaker> m_partMakers;

    FileListMerger m_merger;
};

template <typename T>
template <typename... Args>
T& MultipartFileListMaker::BundleStack<T>::Push(Args&&... args) {
    void* slot = m_stack.Allocate(sizeof(T));
    ScopeExit releaseSlot([&] { m_stack.Release(slot); });
    T& made = *new (slot) T(std::forward<Args>(args)...);
    releaseSlot.Release();
    return made;
}

template <typename T>
void MultipartFileListMaker::BundleStack<T>::Pop() {
    void* top = m_stack.Top();
    static_cast<T*>(top)->~T();
    m_stack.Release(top);
}
