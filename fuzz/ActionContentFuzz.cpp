// The two readers of an action item's own parts on arbitrary bytes taken as
// one item's range of a content file: ActionContentFiller reading the range
// through the open-file cache, and LeafContentFiller attached to the item's
// body the way the merge receivers attach it. Only the refusals their
// headers name may pass out (MessageFormatError, the MIME readers'
// MIMENestingTooDeep, ContentTypeParameterTooLong, MultipartBoundaryTooLong,
// and DataOverflow for an over-long "micalg" token);
// every range lies inside the item and in order; the file is released; and
// where both read a multipart/related item to its end without a refusal,
// they count the same script parts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "actions/items/ActionContent.h"
#include "actions/items/ActionContentFiller.h"
#include "actions/items/MessageFormatError.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/readers/AdviceMaker.h"
#include "evaluation/readers/DigestReceiver.h"
#include "evaluation/readers/LeafContentFiller.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/DelimiterPattern.h"
#include "formats/mime/MIMENestingTooDeep.h"

namespace {

// Bytes before and after the item in its content file, so that the range
// neither starts at the file's start nor ends at its end.
constexpr char cBefore[] = "X-Kestle-Id: 1\r\n\r\nthe item before\r\n";
constexpr char cAfter[] = "\r\nX-Kestle-Id: 3\r\n\r\nthe item after\r\n";

enum class Outcome { cRead, cStoppedEarly, cRefused };

// Runs a reading; aborts on anything but a documented refusal.
template <typename Reading>
Outcome Guarded(Reading reading) {
    try {
        return reading();
    } catch (const MessageFormatError&) {
    } catch (const MIMENestingTooDeep&) {
    } catch (const ContentTypeParameterTooLong&) {
    } catch (const MultipartBoundaryTooLong&) {
    } catch (const DataOverflow&) {
    } catch (...) {
        std::abort();
    }
    return Outcome::cRefused;
}

void CheckItem(const ActionContentItem& item, uint32_t size) {
    if (!(item.m_start <= item.m_bodyStart && item.m_bodyStart <= item.m_end && item.m_end <= size)) std::abort();
}

// One scratch content file per run, removed when the run ends.
char s_contentFile[] = "/tmp/ActionContentFuzzXXXXXX";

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

// The merge receivers' way: the item's header read by the content-file
// walk, the filler built at a multipart/related item's body.
class MergeLikeReader : public DigestReceiver {
public:
    LineReceiver& StartBody(uint32_t offset) override {
        LineReceiver& body = DigestReceiver::StartBody(offset);
        if (Depth() != 1 || !Ignoring() || CurrentType().Code() != MIMEType::cMultipartRelated) return body;
        filler = std::make_unique<LeafContentFiller>(CurrentType(), ContentType().Boundary());
        return filler->StartBody(offset);
    }
    void ReceiveEnd(uint32_t offset) override {
        if (Depth() == 1 && filler) filler->ReceiveEnd(offset);
        DigestReceiver::ReceiveEnd(offset);
    }

    std::unique_ptr<LeafContentFiller> filler;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    WriteContentFile(data, size);

    ActionContent content;
    bool stoppedEarly = false;
    MessageFile file(nullptr, FileLocation(ContentFilePath().c_str()));
    const Outcome full = Guarded([&] {
        const uint32_t start = sizeof cBefore - 1;
        ActionContentFiller filler(content, file, start, start + length);
        stoppedEarly = filler.FoundNewStyleAnalysis() || filler.FoundAnalysisTemplate();
        if (filler.FoundNewStyleAnalysis() && filler.FoundAnalysisTemplate()) std::abort();
        return stoppedEarly ? Outcome::cStoppedEarly : Outcome::cRead;
    });
    if (file.UseCount() != 0) std::abort();
    for (uint32_t i = 0; i < content.m_parts.GetLength(); ++i) CheckItem(content.m_parts[i], length);
    if (!(content.m_rangeStart <= content.m_rangeEnd && content.m_rangeEnd <= length)) std::abort();

    MergeLikeReader reader;
    const Outcome leaf = Guarded([&] {
        AdviceMaker maker(reader);
        maker.StartFile();
        maker.Receive(ConstData(data, length));
        maker.EndFile();
        return Outcome::cRead;
    });
    if (full == Outcome::cRead && leaf == Outcome::cRead && reader.filler &&
        content.m_type.Code() == MIMEType::cMultipartRelated &&
        reader.filler->ScriptParts() != content.m_parts.GetLength())
        std::abort();
    return 0;
}
