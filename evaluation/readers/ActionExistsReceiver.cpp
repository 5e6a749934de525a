/*
 * Looks for one id in a file by reading it in chunks through an AdviceMaker until the receiver
 * sets found. StartField keeps the latest id in m_id, and StartBody compares it once the base
 * class has classified the message.
 */
#include "evaluation/readers/ActionExistsReceiver.h"

#include "evaluation/readers/AdviceMaker.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"

namespace {

enum Field : uint32_t { cOtherField = 0, cContentType = 1, cKestleId = 2 };

constexpr uint32_t cChunk = 4096;

Field FieldOf(ConstData name) {
    if (DigestReceiver::SameIgnoringCase(name, ConstData("content-type"))) return cContentType;
    if (DigestReceiver::SameIgnoringCase(name, ConstData("x-kestle-id"))) return cKestleId;
    return cOtherField;
}

}  // namespace

DataReceiver& ActionExistsReceiver::StartField(uint32_t offset, ConstData name) {
    switch (FieldOf(name)) {
        case cContentType:
            return ContentTypeField();
        case cKestleId:
            return m_id();
        case cOtherField:
            break;
    }
    // The substitute name matches nothing in the base class, so the field is ignored.
    return DigestReceiver::StartField(offset, ConstData("x-ignored"));
}

bool ActionExistsReceiver::IdMatches() const {
    // SawDigit keeps a field without digits from matching, even when the wanted id is 0.
    return m_id.SawDigit() && !m_id.Failed() && m_id.Value() == m_wanted;
}

LineReceiver& ActionExistsReceiver::StartBody(uint32_t offset) {
    // The base call must come first, since it sets Ignoring() for this message.
    LineReceiver& body = DigestReceiver::StartBody(offset);
    if (Ignoring() && IdMatches()) found = true;
    return body;
}

bool ActionExistsInFile(const FileLocation& file, uint64_t wanted) {
    ActionExistsReceiver receiver(wanted);
    AdviceMaker maker(receiver);
    FileReadingPath path;
    path.OpenExisting(file);
    const uint64_t length = path.Length();
    byte buffer[cChunk];
    maker.StartFile();
    uint64_t position = 0;
    FileReader reader(path, 0);
    while (position < length && !receiver.found) {
        // A 10000-byte file is read as 4096, 4096 and 1808 bytes.
        const uint32_t piece = length - position < cChunk ? static_cast<uint32_t>(length - position) : cChunk;
        reader >> Data(buffer, piece);
        maker.Receive(ConstData(buffer, piece));
        position += piece;
    }
    if (receiver.found) return true;
    // Ending the last line can still reach the receiver, so found is read again; the Reset inside
    // EndFile does not clear it.
    maker.EndFile();
    return receiver.found;
}
