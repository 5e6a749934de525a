// Site file list files on arbitrary bytes, read as the list file reader
// reads them (bundles, signed and plain lists, the merger): once without
// verification, with the input also cut in two at a point taken from it
// (the outcome must not change), and once verifying under a file-list
// policy that trusts nobody, which must never deliver anything. Every
// delivered list must be sorted by name and hold only usable names.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <openssl/err.h>

#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"
#include "sites/filelists/FileListSignaturePolicy.h"
#include "sites/filelists/IsAcceptableEntryName.h"
#include "sites/filelists/MultipartFileListMaker.h"

namespace {

class Outcome : public FileListReceiver {
public:
    void Start(const FileListHeaderSet& headers) override {
        text += "start " + std::to_string(headers.Version()) + "\n";
        ++starts;
    }
    void ReceiveFileListEntry(const STDFileItem& item) override {
        const ConstData name = item.Name().AsConstData();
        if (!IsAcceptableEntryName(name)) std::abort();
        if (!names.empty() && Compare(ConstData(names.back()), name) > 0) std::abort();
        names.emplace_back(name.Chars(), name.Length());
        text += names.back() + "\n";
    }
    void ReceiveEnd() override { text += "end\n"; }

    std::string text;
    std::vector<std::string> names;
    int starts = 0;
};

void Feed(DataReceiver& head, ConstData input, uint32_t cut) {
    head.Start();
    head.Receive(input.Sub(0, cut));
    head.Receive(input.From(cut));
    head.ReceiveEnd();
}

std::string Unverified(ConstData input, uint32_t cut) {
    Outcome outcome;
    MultipartFileListMaker reader;
    MessageMaker message;
    LineMaker lines;
    try {
        Feed(lines(message(reader(outcome))), input, cut);
    } catch (const DebuggableException& e) {
        return outcome.text + "refused " + e.ClassName();
    }
    return outcome.text;
}

void Verified(ConstData input, uint32_t cut) {
    static SignatureSet noMasthead;
    static FileListSignaturePolicy policy = [] {
        FileListSignaturePolicy made(true, 5, true, false);
        made.SetKeys(noMasthead);
        return made;
    }();
    Outcome outcome;
    MultipartFileListMaker reader;
    MessageMaker message;
    LineMaker lines;
    try {
        Feed(lines(message(reader(policy, outcome))), input, cut);
    } catch (const DebuggableException&) {
        // Refused, as every input must be: nobody is trusted.
    }
    if (outcome.starts != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialized = (InitializeOpenSSL(false), true);
    (void)initialized;
    if (size > UINT32_MAX || size == 0) return 0;
    const ConstData input(data, static_cast<uint32_t>(size));
    const uint32_t cut = data[0] % static_cast<uint32_t>(size);
    if (Unverified(input, 0) != Unverified(input, cut)) std::abort();
    Verified(input, cut);
    ERR_clear_error();
    return 0;
}
