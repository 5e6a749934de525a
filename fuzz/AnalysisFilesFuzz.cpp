// The loaders of the property manager's stored files and of analysis
// activations: the property list file (a saved schedule, read back at
// start-up), results files (read by the copy of properties that are not
// due and by the report's sequence stamping and differences), and the
// activation reader over a content item. Stored files are state another
// run or a damaged disk left behind, activations come from relays: outside
// input. The first byte picks the loader (the template reader, too, reads
// an analysis item from a content file). Checked: only the loaders'
// documented exceptions pass; a property list that was read writes and
// reads back to the same schedule; copied lines belong to their key and the
// copy never moves backwards.
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "evaluation/analyses/AnalysisPropertyList.h"
#include "evaluation/guards/GuardResult.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/analyses/AnalysisReceiver.h"
#include "evaluation/analyses/AnalysisTemplateKestleReceiver.h"
#include "evaluation/analyses/AnalysisTemplateReceiver.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/analyses/AnswerReceiver.h"
#include "evaluation/analyses/PropertyListFile.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/streams/StringReceiver.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessagePartMaker.h"
#include "evaluation/analyses/ReportFile.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"

namespace {

// A memory file holding bytes, named through /proc.
struct ScratchFile {
    explicit ScratchFile(const char* name) : fd(memfd_create(name, MFD_CLOEXEC)) {
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    bool Set(const uint8_t* data, size_t size) const {
        if (fd < 0 || ftruncate(fd, 0) != 0) return false;
        return size == 0 || pwrite(fd, data, size, 0) == static_cast<ssize_t>(size);
    }
    int fd;
    std::string path;
};

AnalysisPropertyList SampleList() {
    AnalysisPropertyList list(true);
    for (uint64_t id : {1ull, 7ull, 12ull, 123ull, 4000000000ull})
        list.AddAnalysisProperty(id, "http://a/s", 500, id, id % 2 == 0, false);
    return list;
}

class StringWriter : public DataWriter {
public:
    DataWriter& operator<<(ConstData bytes) override {
        text.append(bytes.Chars(), bytes.Length());
        return *this;
    }
    std::string text;
};

void PropertyList(const ScratchFile& file) {
    AnalysisPropertyList list = SampleList();
    Instant base;
    try {
        FileReadingPath path(FileLocation(file.path.c_str()));
        FileReader reader(path, 0);
        PropertyListFile::Read(list, reader, base);
    } catch (const DebuggableException&) {
        return;
    }
    StringWriter written;
    PropertyListFile::Write(list, written, base);
    AnalysisPropertyList back = list;
    Instant baseBack;
    if (!file.Set(reinterpret_cast<const uint8_t*>(written.text.data()), written.text.size())) return;
    FileReadingPath path(FileLocation(file.path.c_str()));
    FileReader reader(path, 0);
    PropertyListFile::Read(back, reader, baseBack);  // must not throw
    if (baseBack.WholeSeconds() != static_cast<uint32_t>(base.WholeSeconds())) __builtin_trap();
    for (size_t i = 0; i < list.Properties().size(); ++i)
        if (back.Properties()[i].m_reportSequence != list.Properties()[i].m_reportSequence) __builtin_trap();
}

class Collect : public LineReceiver {
public:
    void Receive(ConstData text) override { line.append(text.Chars(), text.Length()); }
    void ReceiveLineBreak(Range<uint32_t>) override {
        lines.push_back(line);
        line.clear();
    }
    std::string line;
    std::vector<std::string> lines;
};

void Results(const uint8_t* data, size_t size) {
    uint32_t seek = 0;
    for (uint64_t key : {1ull, 7ull, 12ull, 123ull, 4000000000ull}) {
        Collect out;
        AnswerReceiver answers(out, key);
        LineMaker lines(answers);
        lines.Start(seek);
        try {
            if (seek < size) lines.Receive(ConstData(data + seek, static_cast<uint32_t>(size - seek)));
            lines.ReceiveEnd();
        } catch (const NoMoreAnswers&) {
        }
        if (answers.GetLastSeek() < seek || answers.GetLastSeek() > size) __builtin_trap();
        seek = answers.GetLastSeek();
        const std::string prefix = std::to_string(key);
        for (const std::string& copied : out.lines) {
            if (copied.compare(0, prefix.size(), prefix) != 0) __builtin_trap();
            if (copied.size() > prefix.size() && copied[prefix.size()] >= '0' && copied[prefix.size()] <= '9')
                __builtin_trap();
        }
    }
}

void ReportOperations(const ScratchFile& fresh, const ScratchFile& last, const uint8_t* data, size_t size) {
    const size_t half = size / 2;
    if (!fresh.Set(data, half) || !last.Set(data + half, size - half)) return;
    std::string text;
    StringReceiver out(text);
    out.Start();
    AnalysisPropertyList list = SampleList();
    ReportFile report(out, 3, 9, true);
    report.UpdatePropertyReportSequenceNumbers(list, FileLocation(fresh.path.c_str()),
                                               FileLocation(last.path.c_str()));
    for (const AnalysisProperty& property : list.Properties())
        if (property.m_reportSequence != 0 && property.m_reportSequence != 9) __builtin_trap();
    report.AddQuestionResultsDifferences(FileLocation(fresh.path.c_str()), list);
}

void Activation(const uint8_t* data, size_t size) {
    AnalysisPropertyList list(true);
    AnalysisReceiver receiver(list, size % 2 == 0);
    MessagePartMaker parts(receiver);
    MessageMaker message(parts);
    LineMaker lines(message);
    try {
        lines.Start(0);
        lines.Receive(ConstData(data, static_cast<uint32_t>(size)));
        lines.ReceiveEnd();
    } catch (const DebuggableException&) {
    }
    for (const AnalysisProperty& property : list.Properties())
        if (property.m_siteIndex >= list.Properties().size() + 1) __builtin_trap();
}

// An analysis item read back from its content file: every property's range
// lies inside the item.
void Template(const ScratchFile& file, size_t size) {
    static MessageFile content(nullptr, FileLocation(file.path.c_str()));
    MessageLocation item(content, 0, Range<unsigned long>{0, static_cast<unsigned long>(size)}, 0,
                         cUnevaluatedFingerprint, 1);
    AnalysisPropertyList list(false, "", 1);
    AnalysisTemplateReceiver target(list, item, true);
    AnalysisTemplateKestleReceiver reader(item, target);
    try {
        reader.Parse();
    } catch (const DebuggableException&) {
    }
    for (const AnalysisProperty& property : list.Properties())
        if (property.m_range.begin > property.m_range.end || property.m_range.end > size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile first("first"), second("second");
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 5;
    ++data;
    --size;
    switch (mode) {
    case 0:
        if (first.Set(data, size)) PropertyList(first);
        break;
    case 1: Results(data, size); break;
    case 2: ReportOperations(first, second, data, size); break;
    case 3: Activation(data, size); break;
    default:
        if (first.Set(data, size)) Template(first, size);
        break;
    }
    return 0;
}
