#include "questiontools/CoutLineReceiver.h"

#include <cstdio>
#include <cstring>

void CoutLineReceiver::Receive(ConstData text) {
    const void* nul = std::memchr(text.Start(), 0, text.Length());
    const size_t length = nul ? static_cast<size_t>(static_cast<const byte*>(nul) - text.Start()) : text.Length();
    std::fwrite(text.Start(), 1, length, stdout);
}

void CoutLineReceiver::ReceiveLineBreak(Range<uint32_t>) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
