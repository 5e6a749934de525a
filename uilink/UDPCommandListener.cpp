/*
 * Holds one process-wide listener factory in an atomic; setting it returns the previous one, so a
 * caller can restore it.
 */
#include "uilink/UDPCommandListener.h"

#include <atomic>

namespace {

std::atomic<UDPCommandListenerFactory> gFactory{nullptr};

}  // namespace

UDPCommandListenerFactory GetUDPCommandListenerFactory() { return gFactory.load(); }

UDPCommandListenerFactory SetUDPCommandListenerFactory(UDPCommandListenerFactory factory) {
    return gFactory.exchange(factory);
}
