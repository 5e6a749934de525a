// The agent/UI protocol's XML work on a frame of the largest size the pipes
// carry (2 MiB): parsing it into an element tree, by both readers, beside
// libxml2's SAX parser on the same bytes; and writing the tree back with the
// UTF-8 writer beside libxml2's xmlTextWriter making the same calls.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/ByteCounter.h"
#include "bench/PairedTiming.h"
#include "formats/xml/XMLTimeTexts.h"
#include "formats/xml/XMLTreeParser.h"
#include "formats/xml/XMLTreeParserPL.h"
#include "formats/xml/XMLWriter.h"
#include "foundation/text/UStringBuilder.h"

namespace {

constexpr size_t cFrameSize = 0x200000;

UStringRef<UTF8> U8(const std::string& text) { return EncodingCast<UStringRef<UTF8>>(text); }

// A ClientToUI frame as the UI link writes it: indented, action requests
// with attributes, titles, texts with references and durations.
const std::string& Frame() {
    static const std::string frame = [] {
        UStringBuilder<UTF8> builder;
        XMLWriter writer(builder, XMLFormatStyle{XMLFormatStyle::indented});
        writer.BeginDocument(true);
        writer.BeginElement("ClientToUI");
        const std::string body =
            "The administrator asks you to install the update <Security 2024-11> & restart; "
            "save your work first. Caf\xC3\xA9 hours: 9 to 5.\r\nThank you.";
        for (uint32_t i = 0; builder.Length() + 1024 < cFrameSize; ++i) {
            writer.BeginElement("ActionRequest");
            writer.AddAttribute("id", U8(std::to_string(100000 + i)));
            writer.AddAttribute("site", U8("http://relay.example:52311/cgi-bin/site?x=1&y=\"2\""));
            writer.BeginElement("Title");
            writer.WriteString(U8("Update " + std::to_string(i)));
            writer.EndElement();
            writer.BeginElement("Text");
            writer.WriteString(U8(body));
            writer.EndElement();
            writer.BeginElement("Deadline");
            writer.WriteString(TimeIntervalToXMLDuration(TimeInterval(int64_t{i} * 1500000)).Ref());
            writer.EndElement();
            writer.BeginElement("Options");
            writer.BeginElement("AllowPostpone");
            writer.WriteString(U8("1"));
            writer.EndElement();
            writer.EndElement();
            writer.EndElement();
        }
        writer.EndDocument();
        const AutoUString<UTF8> text = builder.TakeResult();
        return EncodingCast<std::string>(text.Ref());
    }();
    return frame;
}

// The parse alone: each tree is freed outside the timed part, as the UI link
// frees it after reading the message's fields.
void BM_XMLTreeParser(benchmark::State& state) {
    const std::string& frame = Frame();
    for (auto _ : state) {
        std::unique_ptr<XMLElement> root = XMLTreeParser::Parse(ConstData(frame));
        benchmark::DoNotOptimize(root.get());
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    ReportBytes(state, frame.size());
}
BENCHMARK(BM_XMLTreeParser)->Unit(benchmark::kMillisecond);

// Parse and free together.
void BM_XMLTreeParserAndFree(benchmark::State& state) {
    const std::string& frame = Frame();
    for (auto _ : state) benchmark::DoNotOptimize(XMLTreeParser::Parse(ConstData(frame)));
    ReportBytes(state, frame.size());
}
BENCHMARK(BM_XMLTreeParserAndFree)->Unit(benchmark::kMillisecond);

// One parser for every frame, recycling the previous tree as the compliance
// interface's reader does.
void BM_XMLTreeParserPL(benchmark::State& state) {
    const std::string& frame = Frame();
    XMLTreeParserPL parser;
    for (auto _ : state) {
        parser.Reset();
        parser.Parse(frame.data(), static_cast<uint32_t>(frame.size()));
        benchmark::DoNotOptimize(parser.m_root->GetElementList().size());
    }
    ReportBytes(state, frame.size());
}
BENCHMARK(BM_XMLTreeParserPL)->Unit(benchmark::kMillisecond);

// libxml2's SAX parser with callbacks that only count, so it builds nothing.
struct SAXCounts {
    uint64_t elements = 0;
    uint64_t textBytes = 0;
};

void CountStart(void* context, const xmlChar*, const xmlChar**) { ++static_cast<SAXCounts*>(context)->elements; }
void CountEnd(void*, const xmlChar*) {}
void CountCharacters(void* context, const xmlChar*, int length) {
    static_cast<SAXCounts*>(context)->textBytes += static_cast<uint64_t>(length);
}

// One parse of the frame; false when libxml2 refuses it.
bool Libxml2SAXParse(const std::string& frame) {
    xmlSAXHandler handler{};
    handler.startElement = CountStart;
    handler.endElement = CountEnd;
    handler.characters = CountCharacters;
    SAXCounts counts;
    const int result = xmlSAXUserParseMemory(&handler, &counts, frame.data(), static_cast<int>(frame.size()));
    benchmark::DoNotOptimize(counts.elements);
    return result == 0;
}

void BM_Libxml2SAX(benchmark::State& state) {
    const std::string& frame = Frame();
    for (auto _ : state) {
        if (!Libxml2SAXParse(frame)) state.SkipWithError("libxml2 refused the frame");
    }
    ReportBytes(state, frame.size());
}
BENCHMARK(BM_Libxml2SAX)->Unit(benchmark::kMillisecond);

// The same pairs timed in alternation (see PairedTiming.h): the project's
// reader against libxml2's SAX parser, iteration by iteration.
void BM_XMLTreeParserBesideLibxml2SAX(benchmark::State& state) {
    const std::string& frame = Frame();
    std::unique_ptr<XMLElement> root;
    RunPaired(
        state, [&] { root.reset(); },
        [&] {
            root = XMLTreeParser::Parse(ConstData(frame));
            return root != nullptr;
        },
        [&] { return Libxml2SAXParse(frame); });
    ReportBytes(state, frame.size());
}
BENCHMARK(BM_XMLTreeParserBesideLibxml2SAX)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_XMLTreeParserPLBesideLibxml2SAX(benchmark::State& state) {
    const std::string& frame = Frame();
    XMLTreeParserPL parser;
    RunPaired(
        state, [&] {},
        [&] {
            parser.Reset();
            parser.Parse(frame.data(), static_cast<uint32_t>(frame.size()));
            return parser.m_root != nullptr;
        },
        [&] { return Libxml2SAXParse(frame); });
    ReportBytes(state, frame.size());
}
BENCHMARK(BM_XMLTreeParserPLBesideLibxml2SAX)->UseManualTime()->Unit(benchmark::kMillisecond);

// The tree as a flat list of writer calls with NUL-terminated texts, so both
// writers are driven by the same loop over the same data.
struct WriteCall {
    enum Kind { begin, attribute, text, end } kind;
    std::string name;
    std::string value;
};

const std::vector<WriteCall>& Calls() {
    static const std::vector<WriteCall> calls = [] {
        std::vector<WriteCall> list;
        const auto root = XMLTreeParser::Parse(ConstData(Frame()));
        // Element, then its children, then its end, through a work list.
        std::vector<const XMLElement*> pending{root.get()};
        while (!pending.empty()) {
            const XMLElement* element = pending.back();
            pending.pop_back();
            if (!element) {
                list.push_back({WriteCall::end, "", ""});
                continue;
            }
            list.push_back({WriteCall::begin, EncodingCast<std::string>(element->m_name.Ref()), ""});
            for (const auto& [name, value] : element->m_attributes) {
                list.push_back({WriteCall::attribute, EncodingCast<std::string>(name.Ref()),
                                EncodingCast<std::string>(value.Ref())});
            }
            // Leaf text only: the white space between children is layout.
            if (element->m_children.empty() && !element->m_text.empty()) {
                list.push_back({WriteCall::text, "", EncodingCast<std::string>(element->GetValue())});
            }
            pending.push_back(nullptr);
            for (auto child = element->m_children.rbegin(); child != element->m_children.rend(); ++child) {
                pending.push_back(&*child);
            }
        }
        return list;
    }();
    return calls;
}

void BM_XMLWriter(benchmark::State& state) {
    const std::vector<WriteCall>& calls = Calls();
    size_t written = 0;
    for (auto _ : state) {
        UStringBuilder<UTF8> builder;
        XMLWriter writer(builder, XMLFormatStyle{XMLFormatStyle::indented});
        writer.BeginDocument(true);
        for (const WriteCall& call : calls) {
            switch (call.kind) {
                case WriteCall::begin: writer.BeginElement(call.name.c_str()); break;
                case WriteCall::attribute: writer.AddAttribute(call.name.c_str(), U8(call.value)); break;
                case WriteCall::text: writer.WriteString(U8(call.value)); break;
                case WriteCall::end: writer.EndElement(); break;
            }
        }
        writer.EndDocument();
        written = builder.Length();
        benchmark::DoNotOptimize(builder.TakeResult());
    }
    ReportBytes(state, written);
}
BENCHMARK(BM_XMLWriter)->Unit(benchmark::kMillisecond);

const xmlChar* X(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

void BM_Libxml2TextWriter(benchmark::State& state) {
    const std::vector<WriteCall>& calls = Calls();
    size_t written = 0;
    for (auto _ : state) {
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
        xmlTextWriterSetIndent(writer, 1);
        xmlTextWriterSetIndentString(writer, reinterpret_cast<const xmlChar*>("\t"));
        xmlTextWriterStartDocument(writer, "1.0", "UTF-8", nullptr);
        for (const WriteCall& call : calls) {
            switch (call.kind) {
                case WriteCall::begin: xmlTextWriterStartElement(writer, X(call.name)); break;
                case WriteCall::attribute: xmlTextWriterWriteAttribute(writer, X(call.name), X(call.value)); break;
                case WriteCall::text: xmlTextWriterWriteString(writer, X(call.value)); break;
                case WriteCall::end: xmlTextWriterEndElement(writer); break;
            }
        }
        xmlTextWriterEndDocument(writer);
        xmlFreeTextWriter(writer);
        written = static_cast<size_t>(xmlBufferLength(buffer));
        benchmark::DoNotOptimize(xmlBufferContent(buffer));
        xmlBufferFree(buffer);
    }
    ReportBytes(state, written);
}
BENCHMARK(BM_Libxml2TextWriter)->Unit(benchmark::kMillisecond);

}  // namespace
