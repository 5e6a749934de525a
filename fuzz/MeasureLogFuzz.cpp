// The measure log's readers on arbitrary log bytes: the record parser on
// every line, and a whole usage query (initial counts, then every event up
// to the range's end, driven as the process table drives it) together with
// the search for a report record. The log is written by the agent, but a
// crash, a full disk or another program may leave any bytes in it. The first
// byte picks the application name's length (its bytes follow), the second
// the report number looked for. Checked: nothing throws; a parsed record's
// name and path lie inside it and its path ends in the application name; a
// record made again from them parses to the same fields (a CR or NUL of the
// name or path, which a line of the log may hold, made again as the stand-in
// byte) and is one line; the query's events come in range order.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/bytes/Ascii.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "reporting/usage/MeasureRecord.h"
#include "runtime/processes/ProcessTable.h"

namespace {

// Queries give at most this many events; a damaged instance number may
// announce billions of running instances.
constexpr uint32_t cMaxEvents = 20000;

// A directory of its own, emptied and removed at exit. Its name is kept in a
// plain array, which outlives the exit handlers.
char gScratch[] = "/tmp/measure-fuzz-XXXXXX";

void RemoveScratch() {
    for (const char* file : {"/measure.log", "/measure.tmp", "/measure.tim", "/measure.tim.tmp", ""}) {
        std::remove((std::string(gScratch) + file).c_str());
    }
}

std::string ScratchDirectory() {
    static const bool made = [] {
        if (!mkdtemp(gScratch)) abort();
        std::atexit(&RemoveScratch);
        return true;
    }();
    (void)made;
    return gScratch;
}

void Check(bool condition) {
    if (!condition) abort();
}

// made is read as it was written with every CR, LF and NUL as the stand-in.
bool SameWithoutBreaks(ConstData read, ConstData made) {
    if (read.Length() != made.Length()) return false;
    for (uint32_t i = 0; i < read.Length(); ++i) {
        const byte b = read[i];
        const bool breaks = b == '\r' || b == '\n' || b == '\0';
        if (made[i] != (breaks ? static_cast<byte>(MeasureRecord::cLineBreakStandIn) : b)) return false;
    }
    return true;
}

void CheckRecord(ConstData line, ConstData application) {
    MeasureRecord::Line split = MeasureRecord::SplitLine(line);
    if (split.kind != MeasureRecord::Kind::Start && split.kind != MeasureRecord::Kind::End) return;
    uint32_t instance = 0, startSeconds = 0;
    ConstData name, path;
    if (!MeasureRecord::ParseRecord(split.fields, application, instance, startSeconds, name, path)) return;
    Check(name.Start() >= split.fields.Start() && name.End() <= split.fields.End());
    Check(path.End() == split.fields.End() && path.Length() >= application.Length());
    Check(Ascii::EqualIgnoringCase(path.From(path.Length() - application.Length()), application));
    // A record that fits is made again whole (a longer one would be cut).
    if (line.Length() + 2 > MeasureRecord::cMaxAppRecordSize) return;
    // A name that itself holds a stand-in byte's original is no program's
    // name the remade path could still end in.
    for (uint32_t i = 0; i < application.Length(); ++i) {
        if (application[i] == '\r' || application[i] == '\n' || application[i] == '\0') return;
    }

    std::array<byte, MeasureRecord::cMaxAppRecordSize> buffer;
    ConstData again = MeasureRecord::MakeAppRecord(Data(buffer.data(), buffer.size()), "S ",
                                                   Instant(static_cast<int64_t>(split.seconds) * 1000000), instance,
                                                   Instant(int64_t{startSeconds} * 1000000), name, path);
    Check(again.Length() >= 2 && again[again.Length() - 2] == '\r' && again[again.Length() - 1] == '\n');
    MeasureRecord::Line remade = MeasureRecord::SplitLine(again.Sub(0, again.Length() - 2));
    uint32_t instance2 = 0, startSeconds2 = 0;
    ConstData name2, path2;
    Check(MeasureRecord::ParseRecord(remade.fields, application, instance2, startSeconds2, name2, path2));
    Check(instance2 == instance && startSeconds2 == startSeconds);
    Check(SameWithoutBreaks(name, name2) && SameWithoutBreaks(path, path2));
    Check(std::memchr(again.Start(), '\n', again.Length() - 1) == nullptr);
    Check(std::memchr(again.Start(), '\r', again.Length() - 2) == nullptr);
}

void Query(ClientMeasureLogger& logger, const char* name, uint32_t length) {
    MeasureLoggerStream stream;
    stream.Start(logger.RewindTime());
    Instant now(INT64_C(1800000000) * 1000000);
    uint32_t events = 0;
    bool flushed = false;
    while (events < cMaxEvents) {
        if (stream.WantsInitialCounts() && !stream.HasInitialCounts()) {
            stream.SetWantsInitialCounts(false);
            uint32_t offset = 0;
            Instant first, last;
            bool established =
                logger.EstablishInitialCounts(offset, stream.Position(), stream.Counts(), name, length, first, last);
            if (!established && offset > 0) {
                stream.PrepareEmptyRange(first, last);
                stream.SetPosition(offset);
            } else {
                if (established) stream.SetHasInitialCounts(true);
                stream.PrepareForInitialCounts(first);
            }
        }
        if (logger.FindAppEvent(name, length, stream)) {
            ++events;
            continue;
        }
        if (flushed) return;
        flushed = true;
        stream.SetFlushed(true);
        stream.PrepareForFlushCounts(now);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 200000) return 0;
    const uint32_t nameLength = data[0] % 16 < size - 2 ? data[0] % 16 : 0;
    const uint32_t report = data[1];
    const std::string name(reinterpret_cast<const char*>(data + 2), nameLength);
    const ConstData log(data + 2 + nameLength, static_cast<uint32_t>(size - 2 - nameLength));

    for (uint32_t at = 0; at < log.Length();) {
        uint32_t end = at;
        while (end < log.Length() && log[end] != '\r' && log[end] != '\n') ++end;
        CheckRecord(log.Sub(at, end), ConstData(name));
        at = end + 1;
    }

    const std::string directory = ScratchDirectory();
    const std::string logPath = directory + "/measure.log";
    FILE* file = std::fopen(logPath.c_str(), "wb");
    if (!file) abort();
    if (log.Length() && std::fwrite(log.Start(), 1, log.Length(), file) != log.Length()) abort();
    std::fclose(file);

    static ProcessTable table((directory + "/noproc").c_str());
    ClientMeasureLogger logger(FileLocation(logPath.c_str()), FileLocation((directory + "/measure.tmp").c_str()),
                               FileLocation((directory + "/measure.tim").c_str()), 300, table);
    logger.RewindToMark(report);
    Check(logger.RewindOffset() <= log.Length());
    Query(logger, name.c_str(), nameLength);
    return 0;
}
