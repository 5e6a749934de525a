// The UI protocol's readers on arbitrary bytes, as the agent's and the UI
// program's dispatchers use them: every child of the root is read as the
// message its name selects, and every element of the tree through each
// value reader. A message that reads must write a document that reads
// back to the same document.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/xml/XMLTreeParser.h"
#include "foundation/errors/DebuggableException.h"
#include "uilink/messages/ActionRequest.h"
#include "uilink/messages/ActionTaken.h"
#include "uilink/messages/ClientUIErrorMessage.h"
#include "uilink/messages/DescriptionRequest.h"
#include "uilink/messages/InitializationInfo.h"
#include "uilink/messages/LoadRequest.h"
#include "uilink/messages/MessageRequest.h"
#include "uilink/messages/OfferDescription.h"
#include "uilink/messages/OfferNotification.h"
#include "uilink/messages/PageAvailable.h"
#include "uilink/messages/ProgressNotification.h"
#include "uilink/messages/QuietModeEnd.h"
#include "uilink/messages/QuietModeStart.h"
#include "uilink/messages/ReadyForData.h"
#include "uilink/messages/RemindInterval.h"
#include "uilink/messages/RemindTime.h"
#include "uilink/messages/RemoveRequest.h"

namespace {

std::string Text(const AutoUString<UTF8>& text) { return EncodingCast<std::string>(text.Ref()); }

// Reads the element as an M; when that succeeds, the written form must
// read back and write the same text again.
template <XMLMessage M>
void ReadAndRewrite(const XMLElement& element) {
    M message;
    try {
        XMLSerialize(element, message);
    } catch (const DebuggableException&) {
        return;  // a refused field: what the dispatchers catch
    }
    const std::string written = Text(ConvertToXML(message));
    const auto root = XMLTreeParser::Parse(ConstData(written));
    if (!root) std::abort();
    M again;
    if (!ReadXMLMessage(*root, again)) std::abort();
    if (Text(ConvertToXML(again)) != written) std::abort();
}

template <XMLMessage M>
bool Dispatch(const XMLElement& element) {
    if (element.m_name.Ref() != EncodingCast<UStringRef<UTF8>>(XMLTag<M>())) return false;
    ReadAndRewrite<M>(element);
    return true;
}

template <XMLMessage... Ms>
void DispatchAll(const XMLElement& element) {
    (Dispatch<Ms>(element) || ...);
}

template <typename T>
void TryValue(const XMLElement& element) {
    T value{};
    try {
        XMLLoadContent(element, value);
    } catch (const DebuggableException&) {
        // NotANumeral, NumeralTooLarge, the time and duration parsers'
        // errors, the transcoders' errors: all refusals, not faults.
    }
}

void TryEveryValueReader(const XMLElement& root) {
    std::vector<const XMLElement*> pending{&root};
    while (!pending.empty()) {
        const XMLElement* element = pending.back();
        pending.pop_back();
        TryValue<bool>(*element);
        TryValue<uint16_t>(*element);
        TryValue<uint32_t>(*element);
        TryValue<uint64_t>(*element);
        TryValue<TimeObject>(*element);
        TryValue<TimeInterval>(*element);
        TryValue<std::string>(*element);
        TryValue<FileLocation>(*element);
        TryValue<SharedUString<UTF8>>(*element);
        TryValue<TrayMode>(*element);
        for (const XMLElement& child : element->m_children) pending.push_back(&child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The agent's local 8-bit encoding under a UTF-8 system locale.
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    const auto root = XMLTreeParser::Parse(ConstData(data, static_cast<uint32_t>(size)));
    if (!root) return 0;
    for (const XMLElement& child : root->m_children) {
        DispatchAll<InitializationInfo, ActionRequest, RemoveRequest, MessageRequest, QuietModeStart, QuietModeEnd,
                    OfferNotification, ProgressNotification, PageAvailable, OfferDescription, ReadyForData,
                    ActionTaken, RemindTime, RemindInterval, ClientUIErrorMessage, DescriptionRequest, LoadRequest>(
            child);
    }
    TryEveryValueReader(*root);
    return 0;
}
