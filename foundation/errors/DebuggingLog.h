// A log-line builder over a DataReceiver: making the log starts the
// receiver, `log << x` hands x's bytes to it (texts, byte spans and integers
// in decimal), ReceiveEnd ends one record, and the destructor ends the log
// the same way. The receiver belongs to the caller and must outlive the log;
// one thread at a time. The default log writes into DataReceiver::ignore.
//   DebuggingLog<1>(sink) << "relay " << name << " hops " << hops;
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/bytes/Numeral.h"

template <int N>
class DebuggingLog {
public:
    DebuggingLog() : DebuggingLog(DataReceiver::ignore) {}
    // Keeps the receiver and calls its Start(); what it throws passes out.
    explicit DebuggingLog(DataReceiver& receiver) : m_receiver(&receiver) { receiver.Start(); }
    DebuggingLog(const DebuggingLog&) = delete;
    DebuggingLog& operator=(const DebuggingLog&) = delete;
    // Ends the log with the receiver's ReceiveEnd; a failure there is dropped,
    // as a destructor cannot report it.
    virtual ~DebuggingLog() {
        try {
            m_receiver->ReceiveEnd();
        } catch (...) {
            // A destructor cannot report, and anything let out would end the program.
        }
    }
    // The receiver's ReceiveEnd(); what it throws passes out.
    virtual void ReceiveEnd() { m_receiver->ReceiveEnd(); }

    // Byte spans, and whatever reads as one (ConstCString, standard strings).
    friend const DebuggingLog& operator<<(const DebuggingLog& log, ConstData bytes) {
        log.m_receiver->Receive(bytes);
        return log;
    }
    // The bytes of a NUL-terminated text, without the NUL.
    friend const DebuggingLog& operator<<(const DebuggingLog& log, const char* text) {
        return log << ConstData(text);
    }
    // Integers in decimal: unsigned ones as unsigned long long, signed ones
    // as long long. Characters and bools are not numbers here.
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, char>)
    friend const DebuggingLog& operator<<(const DebuggingLog& log, I value) {
        if constexpr (std::is_signed_v<I>) {
            return log << Numeral(static_cast<long long>(value)).Text();
        } else {
            return log << Numeral(static_cast<unsigned long long>(value)).Text();
        }
    }

private:
    DataReceiver* m_receiver;
};
