// ItemContentType on arbitrary bytes taken as one item's range of a content
// file: only the refusal its header names may pass out
// (ContentTypeParameterTooLong), the file is released, and the type read
// with the reading stopped at the body, chunk by chunk, is the one a single
// pass over the whole range finds in the item's own header.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "actions/items/ItemContentType.h"
#include "engine/EngineInterface.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/MessageFile.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/strings/FileLocation.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/StructuredFieldMaker.h"

namespace {

// Bytes before and after the item in its content file, so that the range
// neither starts at the file's start nor ends at its end.
constexpr char cBefore[] = "X-Kestle-Id: 1\r\n\r\nthe item before\r\n";
constexpr char cAfter[] = "\r\nContent-Type: multipart/digest\r\n\r\nthe item after\r\n";

// One scratch content file per run, removed when the run ends.
char s_contentFile[] = "/tmp/ItemContentTypeFuzzXXXXXX";

void RemoveContentFile() { unlink(s_contentFile); }

const std::string& ContentFilePath() {
    static const std::string path = [] {
        const int fd = mkstemp(s_contentFile);
        if (fd < 0) std::abort();
        close(fd);
        std::atexit(RemoveContentFile);
        return std::string(s_contentFile);
    }();
    return path;
}

void WriteContentFile(const uint8_t* data, size_t size) {
    FILE* out = std::fopen(ContentFilePath().c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(cBefore, 1, sizeof cBefore - 1, out);
    std::fwrite(data, 1, size, out);
    std::fwrite(cAfter, 1, sizeof cAfter - 1, out);
    if (std::fclose(out) != 0) std::abort();
}

// The oracle: the last "content-type" of the top-level header, the whole
// range read in one piece.
class WholeHeader : public MessageReceiver {
public:
    WholeHeader() { m_lexer(m_type); }
    void Start(uint32_t) override { ++m_depth; }
    DataReceiver& StartField(uint32_t, ConstData name) override {
        if (m_depth != 1 || m_bodySeen || name != ConstData("content-type")) return DataReceiver::ignore;
        return m_lexer(m_type);
    }
    LineReceiver& StartBody(uint32_t) override {
        m_bodySeen = true;
        return LineReceiver::ignore;
    }
    MIMEType Type() const { return m_type.Type(); }

private:
    ContentTypeReceiver m_type;
    StructuredFieldMaker m_lexer;
    int m_depth = 0;
    bool m_bodySeen = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    WriteContentFile(data, size);
    MessageFile file(nullptr, FileLocation(ContentFilePath().c_str()));
    const unsigned long start = sizeof cBefore - 1;
    const MessageLocation item(file, 0, Range<unsigned long>{start, start + size}, 0, cUnevaluatedFingerprint, 1);

    MIMEType read;
    bool refused = false;
    try {
        read = ItemContentType(item);
    } catch (const ContentTypeParameterTooLong&) {
        refused = true;
    } catch (...) {
        std::abort();
    }
    if (file.UseCount() != 0) std::abort();

    WholeHeader oracle;
    try {
        MessageMaker messages(oracle);
        LineMaker lines(messages);
        lines.Start();
        lines.Receive(ConstData(data, static_cast<uint32_t>(size)));
        lines.ReceiveEnd();
    } catch (const ContentTypeParameterTooLong&) {
        // Refused in the header too, or only in a field after it.
        return 0;
    }
    if (!refused && read != oracle.Type()) std::abort();
    return 0;
}
