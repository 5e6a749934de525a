/*
 * Reads a list file as nested message levels, each running from Start through its fields and
 * StartBody to ReceiveEnd. StartBody opens either a bundle, whose parts come back to this same
 * object as deeper levels, or a leaf, whose entries go to the merger. The content type is held
 * once for all levels and reset by each Start. ReceiveEnd closes the leaf or bundle, and the
 * outermost one hands over the merged result.
 */
#include "sites/filelists/MultipartFileListMaker.h"

#include "foundation/bytes/Ascii.h"
#include "formats/mime/PutEntireField.h"

MultipartFileListMaker::MultipartFileListMaker() : m_fieldMaker(m_contentType), m_headerMaker(m_headers) {}

MessageReceiver& MultipartFileListMaker::operator()(const SignatureAcceptancePolicy& policy,
                                                    FileListReceiver& receiver) {
    return Bind(&policy, receiver);
}

MessageReceiver& MultipartFileListMaker::operator()(FileListReceiver& receiver) { return Bind(nullptr, receiver); }

MessageReceiver& MultipartFileListMaker::Bind(const SignatureAcceptancePolicy* policy, FileListReceiver& receiver) {
    m_splitters.Clear();
    m_partMakers.Clear();
    m_merger.Reset();
    m_signatures.reset();
    m_policy = policy;
    m_receiver = &receiver;
    m_leaf = nullptr;
    m_depth = 0;
    m_authorizedLeaves = 0;
    return *this;
}

void MultipartFileListMaker::Start(uint32_t position) {
    m_rawContentType.Clear();
    m_hasContentType = false;
    m_inContentType = false;
    m_contentType.Reset(MIMEType(MIMEType::cTextPlain));
    if (!Verifying()) m_headerMaker.Reset();
    m_levelStart = position;
    ++m_depth;
}

DataReceiver& MultipartFileListMaker::StartField(uint32_t position, ConstData name) {
    if (Ascii::EqualIgnoringCase(name, "content-type")) {
        m_hasContentType = true;
        m_inContentType = true;
        m_contentTypeRange = Range<uint32_t>{position, position};
        return m_contentTypeTee(m_rawFiller(m_rawContentType), m_fieldMaker(m_contentType));
    }
    if (Verifying()) return DataReceiver::ignore;
    return m_headerMaker.StartField(position, name);
}

void MultipartFileListMaker::EndField(uint32_t position) {
    if (!m_inContentType) return;
    m_inContentType = false;
    m_contentTypeRange.end = position;
}

LineReceiver& MultipartFileListMaker::StartBody(uint32_t position) {
    if (m_contentType.Type() != MIMEType(MIMEType::cMultipartMixed)) return StartLeaf(position);
    // The part reader is pushed first because the splitter is built on it; ReceiveEnd pops the two
    // in reverse order.
    MessageMaker& part = m_partMakers.Push(*this);
    MultipartSplitter& parts = m_splitters.Push(part, m_contentType.Boundary());
    return parts;
}

LineReceiver& MultipartFileListMaker::StartLeaf(uint32_t position) {
    m_signatures.emplace();
    FileListReceiver& merger = m_merger.StartLeafList();
    if (Verifying()) {
        m_leaf = &m_signedReader(m_leafMessage(m_listMaker(merger)), *m_signatures);
    } else {
        m_leaf = &m_listMaker(merger);
    }
    // The leaf's reader is chosen only now, after the level's fields have gone by, so the start
    // and the content-type field are replayed to it with their original positions before its body
    // begins.
    m_leaf->Start(m_levelStart);
    if (!Verifying()) m_listMaker.HeaderSet() = m_headers;
    if (m_hasContentType) PutEntireField(*m_leaf, m_contentTypeRange, "content-type", m_rawContentType.Value());
    return m_leaf->StartBody(position);
}

void MultipartFileListMaker::EndLeaf(uint32_t position) {
    MessageReceiver& leaf = *m_leaf;
    // Cleared before anything below can throw, and so that the enclosing bundle's ReceiveEnd pops
    // its splitter instead of ending this leaf again.
    m_leaf = nullptr;
    leaf.ReceiveEnd(position);
    if (Verifying()) {
        m_signatures->AuthorizeSigners(*m_policy);
        m_signatures->ThrowAuthorizationError();
        ++m_authorizedLeaves;
    }
    m_signatures.reset();
}

void MultipartFileListMaker::ReceiveEnd(uint32_t position) {
    if (m_leaf) {
        EndLeaf(position);
    } else if (!m_splitters.IsEmpty()) {
        m_splitters.Pop();
        m_partMakers.Pop();
    }
    if (m_depth == 0) return;
    // With a list inside one bundle, the part's end takes the depth from 2 to 1 and returns; the
    // bundle's end takes it to 0 and goes on to deliver.
    if (--m_depth != 0) return;
    if (Verifying() && m_authorizedLeaves == 0) throw NoVerifiedSignature();
    m_merger.PutMergedFileList(*m_receiver);
}
