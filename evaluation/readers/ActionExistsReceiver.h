// ActionExistsReceiver: scans a content file for the content item of one
// action: a DigestReceiver that reads every "x-kestle-id" field and sets
// found when a leaf item's body starts while the last id read equals the
// wanted one. The id read stays until the next "x-kestle-id" field, so a
// leaf without one is judged by the id of the item before it in the file,
// or of its enclosing container. Found is never cleared; the caller reads
// it between chunks and stops feeding once it is set. Main thread.
#pragma once

#include <cstdint>

#include "evaluation/readers/DigestReceiver.h"
#include "foundation/streams/Uint64Maker.h"
#include "foundation/strings/FileLocation.h"

class ActionExistsReceiver : public DigestReceiver {
public:
    explicit ActionExistsReceiver(uint64_t wanted) : m_wanted(wanted) {}

    void Start(uint32_t offset) override { DigestReceiver::Start(offset); }
    // "content-type" to the digest reader's type parser, "x-kestle-id" to
    // the number reader (started anew), everything else ignored.
    DataReceiver& StartField(uint32_t offset, ConstData name) override;
    LineReceiver& StartBody(uint32_t offset) override;

    bool found = false;

private:
    // An id counts only as a whole decimal number (spaces and tabs between
    // its digits skipped) that fits 64 bits.
    bool IdMatches() const;

    Uint64Maker m_id;
    uint64_t m_wanted;
};

// Feeds the file through an AdviceMaker in 4096-byte chunks until the item
// is found or the file ends. Throws the file layer's and the MIME readers'
// exceptions.
bool ActionExistsInFile(const FileLocation& file, uint64_t wanted);
