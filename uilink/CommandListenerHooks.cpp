#include "uilink/CommandListenerHooks.h"

namespace {

std::unique_ptr<UDPCommandListener> NoListener(IOMan&) { return nullptr; }

}  // namespace

constinit const CommandListenerHooks CommandListenerHooks::cDefaults{
    .MakeCommandListener = NoListener,
};
