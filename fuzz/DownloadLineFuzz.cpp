// The argument of a download line on arbitrary text, read as each of the
// three download commands reads it. Nothing may be thrown; a line that
// names what it needs has a URL text that ends the argument; a name that
// passes the file-name check never leaves the download folder (no '/', not
// "." or ".."), and the URL taken from the text holds no quote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "actions/script/DownloadLine.h"

namespace {

void Check(DownloadLine::Kind kind, ConstData argument) {
    const DownloadLine line(kind, argument);
    if (kind == DownloadLine::Kind::DownloadNowAs && !line.FetchNow()) std::abort();
    if (line.Failure()) return;
    const ConstData text = line.URLText();
    if (text.IsEmpty() || text.End() != argument.End() || text.Start() < argument.Start()) std::abort();
    const std::string url = DownloadLine::FirstURL(text);
    if (url.find('"') != std::string::npos) std::abort();
    const std::string name = line.FileName(url);
    if (!line.IsSafeFileName(name)) return;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const ConstData argument(data, static_cast<uint32_t>(size));
    for (DownloadLine::Kind kind :
         {DownloadLine::Kind::Download, DownloadLine::Kind::DownloadAs, DownloadLine::Kind::DownloadNowAs})
        Check(kind, argument);
    return 0;
}
