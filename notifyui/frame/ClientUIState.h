// ClientUIState: the notification program's process-wide state: the two
// message queues between the pipe threads and the main thread, the UI
// command queue, the pending actions and the settings InitializationInfo
// brought. The queues lock themselves (the pipe threads use them); every
// other member is main-thread data. ClientUIState::The() is the program's
// one instance, made on first use; a test puts a fresh one in force with a
// ClientUIStateScope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "foundation/strings/FileLocation.h"
#include "foundation/text/AutoUString.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"
#include "notifyui/commands/UICommandQueue.h"
#include "notifyui/text/FormatFile.h"
#include "notifyui/text/FormatOverrideScope.h"
#include "uilink/UIMessageQueue.h"
#include "uilink/messages/ActionRequest.h"

class UnixPipe;

class ClientUIState {
public:
    ClientUIState() = default;
    ClientUIState(const ClientUIState&) = delete;
    ClientUIState& operator=(const ClientUIState&) = delete;

    static ClientUIState& The();

    // Removes the entry at index, keeping the take-all position on the entry
    // it named.
    void RemoveActionAt(size_t index);
    // Withdraws every translation file: English texts are shown.
    void DropTranslations();

    UIMessageQueue readQ;   // from the agent, filled by the pipe's reader
    UIMessageQueue writeQ;  // to the agent, emptied by the pipe's writer
    UICommandQueue uiCommandQ;
    UnixPipe* clientPipe = nullptr;  // main's reference; null: none (never killed)

    bool initialized = false;    // InitializationInfo has been taken
    bool inQuietMode = false;    // between QuietModeStart and QuietModeEnd
    bool international = false;  // a locale other than C or POSIX and its files
    std::vector<ActionRequest> actions;  // pending, in arrival order
    Instant postponedTo;         // the request dialog waits until after this
    TimeInterval remindInterval;
    FileLocation baseDirectory;
    // The loaded translation files, the one loaded last asked first; each
    // scope is declared after the files, so it leaves its context first.
    std::vector<std::shared_ptr<FormatFile>> formatFiles;
    std::vector<std::shared_ptr<FormatOverrideScope>> formatOverrides;

    // Documents that came before InitializationInfo, held in arrival order
    // (no widget may be made before the display is open).
    std::deque<AutoUString<UTF8>> heldMessages;
    // Documents to handle first in the next pass: those held, the one that
    // brought InitializationInfo and those behind it in its batch.
    std::deque<AutoUString<UTF8>> deferredMessages;

    // A take-all waiting for confirmations, and the index of the entry after
    // the one being confirmed.
    bool takingAll = false;
    size_t takeAllPosition = 0;

private:
    friend class ClientUIStateScope;
    static std::unique_ptr<ClientUIState>& Current();
};

// Puts a fresh state in force for its lifetime and restores the previous
// one; for tests and fuzz targets. Main thread.
class ClientUIStateScope {
public:
    ClientUIStateScope();
    ~ClientUIStateScope();
    ClientUIStateScope(const ClientUIStateScope&) = delete;
    ClientUIStateScope& operator=(const ClientUIStateScope&) = delete;

private:
    std::unique_ptr<ClientUIState> m_saved;
};
