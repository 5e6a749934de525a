// FileListHeaderSetMaker: reads the header fields of a site file list into a
// FileListHeaderSet: "version", "fullsiteurlsize" and "unique-id" as 32-bit
// decimal numbers (an unreadable value leaves the earlier one), the three
// URL-ish texts into their 256-byte stores, "source-versions" as a many-part
// version, "actionsiteepoch" as text, "x-relevant-when" as the relevance
// text and "sitedisplayname" through RFC 2047 decoding (plain text
// ISO-8859-1) into UTF-8. Other fields are ignored; the last occurrence of a
// field decides. The set belongs to the caller; one thread at a time.
#pragma once

#include <string>

#include "foundation/streams/IntegerMaker.h"
#include "foundation/streams/StringReceiver.h"
#include "foundation/text/CopiedUString.h"
#include "foundation/text/HeaderTranscoder.h"
#include "foundation/text/UStringReceiver.h"
#include "formats/mime/TextHeaderDecoder.h"
#include "sites/filelists/FileListHeaderReceiver.h"
#include "sites/filelists/FileListHeaderSet.h"
#include "sites/filelists/FileListVersionMaker.h"
#include "sites/filelists/FixedTextStore.h"

class FileListHeaderSetMaker : public FileListHeaderReceiver {
public:
    FileListHeaderSetMaker() = default;
    explicit FileListHeaderSetMaker(FileListHeaderSet& set) : m_set(&set) {}
    FileListHeaderSetMaker(const FileListHeaderSetMaker&) = delete;
    FileListHeaderSetMaker& operator=(const FileListHeaderSetMaker&) = delete;

    FileListHeaderReceiver& operator()(FileListHeaderSet& set) {
        m_set = &set;
        return *this;
    }

    // FileListHeaderSet::Clear.
    void Reset() override;
    // The value's reader by the field name, or DataReceiver::ignore. The
    // display name's reader throws EncodingUnknownToSimpleIANATranscoder for
    // an unknown charset and ConstDataCapacityExceeded for a charset name
    // over 48 bytes.
    DataReceiver& StartField(uint32_t position, ConstData name) override;

private:
    // The epoch text: a new text is an unparsed one.
    class EpochTextFiller : public FixedTextStoreFiller<FileListHeaderSet::cTextCapacity> {
    public:
        DataReceiver& operator()(FileListHeaderSet& set);
        void Start() override;

    private:
        FileListHeaderSet* m_set = nullptr;
    };

    // The display name collected, then stored into the set at its end.
    class DisplayNameReader : public DataReceiver {
    public:
        DataReceiver& operator()(FileListHeaderSet& set);
        using DataReceiver::Receive;
        void Start() override;
        void Receive(ConstData data) override;
        void ReceiveEnd() override;

    private:
        FileListHeaderSet* m_set = nullptr;
        CopiedUString<UTF8> m_text;
        UStringReceiver<CopiedUString<UTF8>> m_output;
        HeaderTranscoder<UTF8> m_transcoder;
        TextHeaderDecoder m_decoder;
    };

    FileListHeaderSet* m_set = nullptr;
    IntegerMaker m_number;
    FixedTextStoreFiller<FileListHeaderSet::cTextCapacity> m_text;
    EpochTextFiller m_epoch;
    FileListVersionMaker m_versions;
    StringReceiver m_relevance;
    DisplayNameReader m_displayName;
};
