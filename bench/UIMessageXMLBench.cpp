// The UI link's largest message, an InitializationInfo carrying 1.5 MiB of
// support files, beside libxml2 on the same document: ConvertToXML against
// xmlTextWriter writing the same elements and texts, and reading it back
// (tree parse and binding into a message) against xmlReadMemory building its
// tree from the same bytes. Runs in the C.UTF-8 locale, as the agent does
// under a UTF-8 system locale.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlwriter.h>
#include <stdlib.h>

#include <clocale>
#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/ByteCounter.h"
#include "bench/SupportFiles.h"
#include "formats/xml/XMLTimeTexts.h"
#include "formats/xml/XMLTreeParser.h"
#include "foundation/bytes/AsciiNumeral.h"
#include "uilink/messages/InitializationInfo.h"

namespace {

// Four benchmarks in two pairs, writing and reading, all fed from one message that is built on
// first use and kept for the whole run. Message makes it and Document holds its XML text, which
// both readers parse. The libxml2 writer instead takes the message's fields as ready-made texts
// and puts them out in a fixed order: three elements, the support files, then the remaining
// settings. Whichever benchmark runs first triggers the set-up, so they can be run singly or in
// any order.
constexpr uint32_t cSupportFileCount = 12;
constexpr uint32_t cSupportFileSize = 128 * 1024;  // 12 x 128 KiB = 1.5 MiB

// The support files are made once in a scratch folder, read into the
// message and removed again.
const InitializationInfo& Message() {
    static const InitializationInfo info = [] {
        // The locale is process-wide and is not set back. Every benchmark reaches this line
        // through Message or Document before its timed loop, so both sides of each comparison run
        // under it.
        std::setlocale(LC_ALL, "C.UTF-8");
        // mkdtemp replaces the six X characters in place, so the path must be a writable string;
        // afterwards folder holds the real name.
        std::string folder = "/tmp/UIMessageXMLBenchXXXXXX";
        if (!mkdtemp(folder.data())) std::abort();
        const std::set<FileLocation> files =
            WriteSupportFiles(folder, cSupportFileCount, cSupportFileSize, "support", ".xlat");
        InitializationInfo made(files, FileLocation("/var/opt/ZIVClient/__UISession/1"), TimeInterval::Seconds(1800),
                                NullOr<TimeObject>(TimeObject(Instant::Now(), TimeZone())), HistoryMode::UI,
                                TimeInterval::Seconds(30 * 86400), HistoryMode::All, TimeInterval::Seconds(30 * 86400),
                                BalloonMode::HalfBalloon, TrayMode::OffersTray, false, true, false, true, true);
        const std::string remove = "rm -rf '" + folder + "'";
        if (system(remove.c_str()) != 0) std::abort();
        return made;
    }();
    return info;
}

const std::string& Document() {
    // The static keeps a copy of the text, so the converted result may go away at the end of this
    // statement.
    static const std::string document = EncodingCast<std::string>(ConvertToXML(Message()).Ref());
    return document;
}

void BM_ConvertToXML(benchmark::State& state) {
    const InitializationInfo& info = Message();
    for (auto _ : state) benchmark::DoNotOptimize(ConvertToXML(info));
    // Document is asked for its size only after the loop, so the extra conversion its first call
    // makes is not timed.
    ReportBytes(state, Document().size());
}
BENCHMARK(BM_ConvertToXML)->Unit(benchmark::kMillisecond);

// The message's element texts, made before timing: libxml2 is handed what
// it writes; only the writing is measured.
struct ElementText {
    // Only the pointer is kept, so the name must outlive the element; the names used here are
    // string literals. The text is owned.
    const char* name;
    std::string text;
};

std::string Decimal(uint64_t value) { return MakeString(MakeAsciiDecimalNumeral64(value).Text()); }
std::string Duration(TimeInterval interval) {
    return EncodingCast<std::string>(TimeIntervalToXMLDuration(interval).Ref());
}
const char* Bool(bool value) { return value ? "true" : "false"; }

std::vector<ElementText> ElementsAfterSupportFiles(const InitializationInfo& info) {
    return {
        {"HistoryMode", Decimal(static_cast<uint32_t>(info.m_historyMode))},
        {"TechHistoryMode", Decimal(static_cast<uint32_t>(info.m_techHistoryMode))},
        {"MaxHistoryAge", Duration(info.m_maxHistoryAge.Value())},
        {"MaxTechHistoryAge", Duration(info.m_maxTechHistoryAge.Value())},
        {"BalloonMode", Decimal(static_cast<uint32_t>(info.m_balloonMode))},
        {"TrayMode", Decimal(static_cast<uint32_t>(info.m_trayMode))},
        {"HasMainDialog", Bool(info.m_hasMainDialog)},
        {"AllowSnooze", Bool(info.m_allowSnooze)},
        {"AlwaysTopmost", Bool(info.m_alwaysTopmost)},
        {"DisplaySingleActionSummary", Bool(info.m_displaySingleActionSummary)},
        {"UseLocale", Bool(info.m_useLocale)},
    };
}

// libxml2 takes unsigned characters. The cast copies nothing, so the pointer is good only as long
// as the text it came from.
const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const xmlChar* X(const std::string& text) { return X(text.c_str()); }

void BM_Libxml2TextWriter(benchmark::State& state) {
    const InitializationInfo& info = Message();
    const std::vector<ElementText> before = {
        {"RemindInterval", Duration(info.m_remindInterval)},
        {"RemindTime", MakeString(TimeToText(info.m_remindTime.Value()).Text())},
        {"BaseDirectory", info.m_baseDirectory.FullPathName()},
    };
    const std::vector<ElementText> after = ElementsAfterSupportFiles(info);
    // Kept outside the loop because each iteration frees its buffer. The rate is then based on the
    // bytes libxml2 itself produced, not on the size of Document.
    size_t written = 0;
    for (auto _ : state) {
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
        xmlTextWriterSetIndent(writer, 1);
        xmlTextWriterSetIndentString(writer, X("\t"));
        xmlTextWriterStartDocument(writer, "1.0", "UTF-8", nullptr);
        xmlTextWriterStartElement(writer, X("ClientToUI"));
        xmlTextWriterStartElement(writer, X("InitializationInfo"));
        for (const ElementText& element : before) xmlTextWriterWriteElement(writer, X(element.name), X(element.text));
        // Each file becomes its own SupportFiles element directly under InitializationInfo, so the
        // element repeats 12 times with no list element around it.
        for (const FileTransfer& file : info.m_supportFiles) {
            xmlTextWriterStartElement(writer, X("SupportFiles"));
            xmlTextWriterWriteElement(writer, X("FileName"), X(file.m_fileName));
            xmlTextWriterWriteElement(writer, X("Content"), X(file.m_content));
            xmlTextWriterEndElement(writer);
        }
        for (const ElementText& element : after) xmlTextWriterWriteElement(writer, X(element.name), X(element.text));
        // Also closes InitializationInfo and ClientToUI, which have no end call of their own.
        xmlTextWriterEndDocument(writer);
        // Freeing the writer flushes what it still holds into the buffer but leaves the buffer
        // alive, so this must come before the length is read, and the buffer needs its own free.
        xmlFreeTextWriter(writer);
        written = static_cast<size_t>(xmlBufferLength(buffer));
        benchmark::DoNotOptimize(xmlBufferContent(buffer));
        xmlBufferFree(buffer);
    }
    ReportBytes(state, written);
}
BENCHMARK(BM_Libxml2TextWriter)->Unit(benchmark::kMillisecond);

// Parse, bind, and free the tree and the message, as a dispatcher does.
void BM_ParseAndReadMessage(benchmark::State& state) {
    const std::string& document = Document();
    for (auto _ : state) {
        // The tree and the message are both local to the iteration, so their destruction is timed,
        // and each read starts from an empty message rather than one still holding the previous
        // support files.
        const std::unique_ptr<XMLElement> root = XMLTreeParser::Parse(ConstData(document));
        InitializationInfo read;
        // A failed parse gives a null root, which is tested first so that it is never
        // dereferenced.
        if (!root || !ReadXMLMessage(*root, read)) state.SkipWithError("the message did not read back");
        benchmark::DoNotOptimize(read.m_supportFiles.data());
    }
    ReportBytes(state, document.size());
}
BENCHMARK(BM_ParseAndReadMessage)->Unit(benchmark::kMillisecond);

void BM_Libxml2ReadMemory(benchmark::State& state) {
    const std::string& document = Document();
    for (auto _ : state) {
        // The size parameter is an int, which a document carrying about 1.5 MiB of files fits
        // easily. The options forbid network access and lift the parser's built-in size limits;
        // with no encoding given, libxml2 works it out from the document.
        xmlDocPtr tree = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_HUGE);
        if (!tree) state.SkipWithError("libxml2 refused the document");
        benchmark::DoNotOptimize(tree);
        // Freed inside the loop, so that this side pays for releasing its tree just as the other
        // reader does.
        xmlFreeDoc(tree);
    }
    // The same byte count as the other reader reports, so the two rates compare directly.
    ReportBytes(state, document.size());
}
BENCHMARK(BM_Libxml2ReadMemory)->Unit(benchmark::kMillisecond);

}  // namespace
