#include "actions/items/ItemContentType.h"

#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/MessageFile.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/StructuredFieldMaker.h"
#include "runtime/files/FileReadingLoop.h"

namespace {

constexpr uint32_t cReadPieceSize = 1024;

// Takes the "content-type" field of the header and notes where the body
// begins.
class TypeFieldReceiver : public MessageReceiver {
public:
    TypeFieldReceiver() { m_lexer(m_type); }

    DataReceiver& StartField(uint32_t, ConstData name) override {
        if (!m_inHeader || name != ConstData("content-type")) return DataReceiver::ignore;
        return m_lexer(m_type);
    }
    LineReceiver& StartBody(uint32_t) override {
        m_inHeader = false;
        return LineReceiver::ignore;
    }
    bool InHeader() const { return m_inHeader; }
    MIMEType Type() const { return m_type.Type(); }

private:
    ContentTypeReceiver m_type;
    StructuredFieldMaker m_lexer;
    bool m_inHeader = true;
};

}  // namespace

MIMEType ItemContentType(const MessageLocation& item) {
    MessageFile& file = item.File();
    OpenFileScope open(file);
    TypeFieldReceiver fields;
    MessageMaker messages(fields);
    LineMaker lines(messages);
    lines.Start();
    const Range<unsigned long>& range = item.GetRange();
    byte buffer[cReadPieceSize];
    for (FileReadingLoop loop(Data(buffer, sizeof buffer), file.ReadingPath(), range.begin, range.end);
         loop.Remaining() > 0 && fields.InHeader(); ++loop)
        lines.Receive(loop.Chunk());
    if (fields.InHeader()) lines.ReceiveEnd();
    return fields.Type();
}
