/*
 * Turns the agent's documents into changes of the shared ClientUIState and calls on the dialogs.
 * The pass works in one of two modes, chosen by state.initialized: before, texts are searched for
 * an InitializationInfo and stored; after, they are parsed and handed on by element name. A stored
 * text is therefore parsed a second time when the next pass takes it from deferredMessages.
 * Exceptions are caught per element, per text and per pass, so the helpers throw freely.
 */
#include "notifyui/dispatch/ClientMessages.h"

#include <sys/stat.h>

#include <clocale>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

#include "formats/xml/XMLTreeParser.h"
#include "notifyui/dialogs/ActionRequestDialog.h"
#include "notifyui/dialogs/MessageDialog.h"
#include "notifyui/dialogs/QuietModeDialog.h"
#include "notifyui/frame/ClientUIState.h"
#include "notifyui/text/FormatOverrideContext.h"
#include "uilink/messages/ActionRequest.h"
#include "uilink/messages/InitializationInfo.h"
#include "uilink/messages/MessageRequest.h"
#include "uilink/messages/QuietModeEnd.h"
#include "uilink/messages/QuietModeStart.h"
#include "uilink/messages/RemoveRequest.h"

namespace {

using Documents = std::deque<AutoUString<UTF8>>;

// The UI base directory holds the user's support files: only its owner
// reads them.
constexpr mode_t cBaseDirectoryMode = 0700;

bool IsNamed(const XMLElement& element, const char* name) {
    return element.m_name.Ref() == EncodingCast<UStringRef<UTF8>>(name);
}

// Fills a default-made message from the element. The callers finish this before they use the
// result, so an element that cannot be read adds no action and opens no dialog.
template <typename M>
M ReadElement(const XMLElement& element) {
    M message;
    XMLSerialize(element, message);
    return message;
}

// The result is never null, so callers may dereference it unchecked; a null root from the parser
// becomes UnexpectedInput.
std::unique_ptr<XMLElement> ParseDocument(const AutoUString<UTF8>& text) {
    std::unique_ptr<XMLElement> root = XMLTreeParser::Parse(text.Ref());
    if (!root) throw UnexpectedInput();
    return root;
}

// The action goes into the list first because the dialog calls are not given it: they have only
// the shared state to find it in.
void TakeActionRequest(const XMLElement& element) {
    ClientUIState& state = ClientUIState::The();
    state.actions.push_back(ReadElement<ActionRequest>(element));
    UpdateActionRequestDialog();
    ShowActionRequestDialog(false, state.remindInterval);
}

// For cAll both branches run with the same ID, removing the first action and the first message
// dialog that carry it. The request dialog is updated even when no action matched.
void TakeRemoveItem(const XMLElement& element) {
    const RemoveRequest request = ReadElement<RemoveRequest>(element);
    if (request.m_kind == RemoveRequest::cAction || request.m_kind == RemoveRequest::cAll) {
        RemoveAction(request.m_id);
        UpdateActionRequestDialog();
    }
    if (request.m_kind == RemoveRequest::cMessage || request.m_kind == RemoveRequest::cAll) {
        RemoveMessageDialog(request.m_id);
    }
}

// The flag is set before the element is read, so quiet mode begins even when the window's times
// are unreadable and the rest is abandoned. The notice appears only when the request dialog is on
// screen, which is then disabled beneath it.
void TakeQuietModeStart(const XMLElement& element) {
    ClientUIState::The().inQuietMode = true;
    const QuietModeStart window = ReadElement<QuietModeStart>(element);
    if (!IsActionRequestDialogShown()) return;
    ShowQuietModeDialog(Instant(window.m_startTime), Instant(window.m_endTime));
    DisableActionRequestDialog();
}

// Mirrors the start: the flag and the notice go in any case, and a shown request dialog is brought
// up to date before it accepts input again.
void TakeQuietModeEnd() {
    ClientUIState::The().inQuietMode = false;
    RemoveQuietModeDialog();
    if (!IsActionRequestDialogShown()) return;
    UpdateActionRequestDialog();
    EnableActionRequestDialog();
}

// One message element of a document, once the program is initialized; a
// further InitializationInfo and unknown elements are passed over.
void HandleElement(const XMLElement& element) {
    if (IsNamed(element, ActionRequest::cXMLTag)) return TakeActionRequest(element);
    // The document that brought the settings comes through here again by way of deferredMessages;
    // taking them twice would write the support files and stack the translation files a second
    // time.
    if (IsNamed(element, InitializationInfo::cXMLTag)) return;
    if (IsNamed(element, RemoveRequest::cXMLTag)) return TakeRemoveItem(element);
    if (IsNamed(element, MessageRequest::cXMLTag)) return ShowMessageDialog(ReadElement<MessageRequest>(element));
    if (IsNamed(element, QuietModeStart::cXMLTag)) return TakeQuietModeStart(element);
    if (IsNamed(element, QuietModeEnd::cXMLTag)) return TakeQuietModeEnd();
}

void HandleDocument(const AutoUString<UTF8>& text) {
    if (text.IsNull() || text.Length() == 0) return;
    const std::unique_ptr<XMLElement> root = ParseDocument(text);
    for (const XMLElement& child : root->m_children) {
        try {
            HandleElement(child);
        } catch (...) {
            // A bad message is dropped; its neighbours still count, since
            // the agent does not send what it believes shown again.
        }
    }
}

// Before initialization: true when the document brought an InitializationInfo
// that was taken. A document is kept (held) in every other case, so its
// other messages are handled once the display is open.
bool TakeInitialization(const AutoUString<UTF8>& text) {
    if (text.IsNull() || text.Length() == 0) return false;
    const std::unique_ptr<XMLElement> root = ParseDocument(text);
    for (const XMLElement& child : root->m_children) {
        if (!IsNamed(child, InitializationInfo::cXMLTag)) continue;
        ProcessInitializationInfo(ReadElement<InitializationInfo>(child));
        return true;
    }
    return false;
}

// Moves the texts out in queue order, leaving the messages without them; an empty text is kept
// here and skipped by whoever handles it.
Documents TakeTexts(std::deque<UIMessage>& messages) {
    Documents texts;
    for (UIMessage& message : messages) texts.push_back(std::move(message.text));
    return texts;
}

void HoldUntilInitialized(ClientUIState& state, Documents batch) {
    while (!batch.empty()) {
        AutoUString<UTF8> text = std::move(batch.front());
        batch.pop_front();
        bool taken = false;
        try {
            taken = TakeInitialization(text);
        } catch (...) {
            // Not XML, or an InitializationInfo that could not be taken: the
            // program goes on waiting for another.
        }
        // The text is stored whether or not it was taken or could be parsed, as it may carry other
        // messages. TakeInitialization just reads it, so it can still be moved here.
        state.heldMessages.push_back(std::move(text));
        if (!taken) continue;
        state.deferredMessages = std::move(state.heldMessages);
        // A moved-from deque is valid but its content is unspecified, hence the explicit clear.
        state.heldMessages.clear();
        for (AutoUString<UTF8>& rest : batch) state.deferredMessages.push_back(std::move(rest));
        return;
    }
}

}  // namespace

void ProcessMessagesFromClient() {
    ClientUIState& state = ClientUIState::The();
    try {
        if (!state.initialized) {
            std::deque<UIMessage> messages;
            state.readQ.ReadMessages(messages);
            HoldUntilInitialized(state, TakeTexts(messages));
            return;
        }
        Documents batch;
        // Deferred documents make up a whole batch of their own: the read queue is left alone in
        // this pass, so newer messages stay behind older ones. The swap empties deferredMessages,
        // and the following pass reads the queue again.
        if (!state.deferredMessages.empty()) {
            batch.swap(state.deferredMessages);
        } else {
            std::deque<UIMessage> messages;
            state.readQ.ReadMessages(messages);
            batch = TakeTexts(messages);
        }
        for (const AutoUString<UTF8>& text : batch) {
            try {
                HandleDocument(text);
            } catch (...) {
                // A text that is not a document is dropped alone.
            }
        }
    } catch (...) {
        // Out of memory while taking the batch: the next pass tries again.
    }
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The name is later passed on as a C string, where a NUL would cut it short: the name checked
    // and the file written would differ. "logo.png" passes, "../logo.png" and "a/logo.png" do not.
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// mkdir makes just the last component of the path, and the process's umask can take further bits
// from the mode.
void EnsureBaseDirectory(const FileLocation& directory) {
    const char* path = directory.FullPathName();
    if (path[0] == 0) throw CreateDirectoryError();
    struct stat status;
    if (::stat(path, &status) == 0) return;
    if (::mkdir(path, cBaseDirectoryMode) == 0) return;
    throw CreateDirectoryError();
}

// Example: "de_AT.UTF-8" gives locale "de_AT" and language "de". Without a "." the whole name is
// kept; without a "_" the language stays as the caller passed it.
void GetLocaleAndLanguage(std::string& locale, std::string& language) {
    const char* set = std::setlocale(LC_CTYPE, "");
    // A locale that was never generated cannot be set: it counts as "C".
    if (!set) return;
    // Copied at once, since a later setlocale call may overwrite the returned string.
    std::string name(set);
    if (name.empty() || name == "C" || name == "POSIX") return;
    ClientUIState::The().international = true;
    name = name.substr(0, name.find('.'));
    locale = name;
    const size_t underscore = name.find('_');
    if (underscore != std::string::npos) language = name.substr(0, underscore);
}

// The scope is built on the file's overrides, so the file must exist first and outlive it; the
// state keeps both. A file that fails to load throws before either list changes.
void AddTranslationFile(const FileLocation& location) {
    ClientUIState& state = ClientUIState::The();
    auto file = std::make_shared<FormatFile>(location);
    auto scope = std::make_shared<FormatOverrideScope>(file->Overrides(), GlobalFormatOverrideContext());
    state.formatFiles.push_back(std::move(file));
    state.formatOverrides.push_back(std::move(scope));
}

namespace {

// Picks at most two files: the brand translation, localized if there is one and otherwise the
// plain one, and the general localization. They are opened by name in the base directory, so the
// support files must have been written by then.
void LoadTranslations(const FileLocation& directory, const InitializationInfo& info) {
    std::string locale;
    std::string language;
    if (info.m_useLocale) GetLocaleAndLanguage(locale, language);
    const FileTransfer* brand = info.LocalizedBrandTranslation(locale, language);
    if (!brand) brand = info.BrandTranslation();
    const FileTransfer* general = info.GeneralLocalization(locale, language);
    // The order matters: the file added last is asked first, so the general localization goes in
    // front of the brand's. Either pointer may be null and is then skipped.
    for (const FileTransfer* file : {brand, general}) {
        if (!file || !IsPlainFileName(file->m_fileName)) continue;
        AddTranslationFile(FileLocation(directory, file->m_fileName.c_str()));
    }
}

}  // namespace

// The steps build on each other: the directory must exist before files are written into it, and
// the files before the translations are read. The flag comes last, so an exception on the way
// leaves the program waiting for another InitializationInfo.
void ProcessInitializationInfo(const InitializationInfo& info) {
    ClientUIState& state = ClientUIState::The();
    state.baseDirectory = info.m_baseDirectory;
    EnsureBaseDirectory(state.baseDirectory);
    for (const FileTransfer& file : info.m_supportFiles) {
        // A name is a file of the base directory, nothing above or beside it.
        if (!IsPlainFileName(file.m_fileName)) continue;
        file.WriteToFile(FileLocation(state.baseDirectory, file.m_fileName.c_str()));
    }
    LoadTranslations(state.baseDirectory, info);
    // Without a remind time postponedTo keeps its value, while the interval is replaced in any
    // case.
    if (!info.m_remindTime.IsNull()) state.postponedTo = Instant(info.m_remindTime.Value());
    state.remindInterval = info.m_remindInterval;
    state.initialized = true;
}

// Erases through RemoveActionAt rather than directly, so that a take-all waiting for a
// confirmation keeps its place in the list.
void RemoveAction(uint64_t id) {
    ClientUIState& state = ClientUIState::The();
    for (size_t index = 0; index < state.actions.size(); ++index) {
        if (state.actions[index].m_id != id) continue;
        state.RemoveActionAt(index);
        return;
    }
}
