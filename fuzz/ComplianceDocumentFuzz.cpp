// The compliance document and response readers on arbitrary bytes: the
// document's items are read as the evaluation reads them (cut documents
// told apart, every item's four texts), and the response reader either
// reads a response or throws one of its own failures; a response it reads
// is written and read back with the same fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "reporting/compliance/ClientComplianceErrors.h"
#include "reporting/compliance/ClientComplianceFiles.h"
#include "reporting/compliance/ComplianceTreeParser.h"

namespace {

// False when a NUL byte lies anywhere within the text's stated length. memchr gets that length, so
// the search does not stop early as a C string function would.
bool Carriable(const StringPL& text) { return std::memchr(text.AsChar(), 0, text.GetLength()) == nullptr; }

// Compares the items in order, so the same items in another sequence count as different. The
// counts must match first, which keeps the index into b within range.
bool SameItems(const ClientComplianceResponse& a, const ClientComplianceResponse& b) {
    if (a.GetComplianceCount() != b.GetComplianceCount()) return false;
    for (uint32_t i = 0; i < a.GetComplianceCount(); ++i) {
        if (a[i].m_designator != b[i].m_designator || a[i].m_result != b[i].m_result ||
            a[i].m_description != b[i].m_description || a[i].m_comment != b[i].m_comment) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ConstData bytes(data, static_cast<uint32_t>(size));
    ComplianceTreeParser document;
    document.Parse(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    // Completeness is tested first, so m_root is dereferenced only for a document that parsed to
    // its end.
    if (document.IsComplete() && document.m_root->m_name == cComplianceDocumentRoot) {
        uint32_t items = 0;
        uint64_t textBytes = 0;
        for (const XMLElementPL& element : document.m_root->GetElementList()) {
            if (element.m_name != cComplianceItemName) continue;
            ++items;
            const ComplianceDocumentItem item = ReadComplianceDocumentItem(element);
            textBytes += item.designator.GetLength() + item.expression.GetLength() + item.description.GetLength() +
                         item.comment.GetLength();
        }
        // Items and their texts have to come out of the input, so neither total may exceed its
        // size: 40 bytes that yield 41 bytes of text abort.
        if (items > size || textBytes > size) std::abort();
    }

    ClientComplianceResponse response;
    try {
        // Only the three failures caught below count as a refusal; any other exception leaves the
        // function and ends the run.
        response = ParseComplianceResponse(bytes);
    } catch (const ClientComplianceResponseReadFailure&) {
        return 0;
    } catch (const ClientComplianceResponseBadDocumentType&) {
        return 0;
    } catch (const ClientComplianceResponseTypeFailure&) {
        return 0;
    }
    // One text with a NUL byte in any item skips the whole round trip, not just that item.
    for (const ClientComplianceResponseItem& item : response.m_items) {
        if (!Carriable(item.m_designator) || !Carriable(item.m_result) || !Carriable(item.m_description) ||
            !Carriable(item.m_comment)) {
            return 0;
        }
    }
    // This second parse stands outside the try block, so refusing the document just written fails
    // the run.
    const ClientComplianceResponse back = ParseComplianceResponse(ConstData(ComplianceResponseDocument(response)));
    if (back.m_type != response.m_type || !SameItems(back, response)) std::abort();
    // The progress fields are compared for the progress type alone; in other types a difference in
    // them passes.
    if (response.m_type == cComplianceTypeProgress &&
        (back.m_progressState != response.m_progressState || back.m_progressError != response.m_progressError ||
         back.m_progressPercent != response.m_progressPercent)) {
        std::abort();
    }
    return 0;
}
