// The I/O manager's reading of a UI program's documents on arbitrary bytes:
// every element of any document is handled or passed over without a crash,
// and the answers it posts are the records the manager kept. The sending
// channel is the console user's, disabled (no program runs), so every
// handler has a channel to act for; a kept offer and request are there for
// the answers to find.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "uilink/ConsoleUserCache.h"
#include "uilink/IOChannel.h"
#include "uilink/IOMan.h"
#include "uilink/UIActionData.h"
#include "uilink/UIDataQueue.h"
#include "uilink/UIMessage.h"
#include "uilink/UIOfferData.h"

namespace {

struct Scene {
    Scene() {
        char folder[] = "/tmp/UIInputMessageFuzz.XXXXXX";
        cache = mkdtemp(folder) ? folder : "/tmp";
        IOManSettings settings;
        settings.cacheDirectory = FileLocation(cache.c_str());
        settings.sessionDirectory = FileLocation(cache.c_str());
        settings.uiEnableMode = "none";
        manager = std::make_unique<IOMan>(fromMain, toMain, commands, settings);
        StoreLocalUserOnConsole("fuzzuser");
        manager->RefreshIOChannels();
        manager->InitializeNewIOChannels();
    }

    // Puts the offer and the request back when an answer took them.
    void Keep() {
        if (!manager->FindOffer(1)) {
            ActionOfferContent offer;
            offer.id = 1;
            offer.description = "<html>1</html>";
            fromMain.WriteMessage(std::make_unique<UIOfferData>(offer));
        }
        if (!manager->FindAction(2)) {
            ActionRequestContent request;
            request.id = 2;
            fromMain.WriteMessage(std::make_unique<UIActionData>(request));
        }
        manager->Process_UIMain_To_IOMan(nullptr);
    }

    void Drain() {
        std::deque<std::unique_ptr<UIData>> records;
        toMain.ReadMessages(records);
        for (IOChannel* channel : manager->Channels()) {
            std::deque<UIMessage> messages;
            channel->OutgoingQueue().ReadMessages(messages);
            // A ready channel is initialised again each time it says so.
            channel->SetState(IOChannel::cInitialized);
        }
    }

    std::string cache;
    UIDataQueue fromMain;
    UIDataQueue toMain;
    UIDataQueue commands;
    std::unique_ptr<IOMan> manager;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    static Scene& scene = *new Scene;
    scene.Keep();
    UIMessage message(0, MakeUString<UTF8>(data, data + size));
    if (size == 0) message = UIMessage();
    scene.manager->Process_Input_Message(message);
    if (!message.text.IsNull()) abort();
    scene.Drain();
    return 0;
}
