// FileListEntryMaker: reads one entry block of a site file list (RFC 822
// style lines "url", "name", "type", "modified", "size", "sha1" or "hash",
// "creation-versions", "modification-versions", "haurlname") and hands the
// entry to a FileListEntryReceiver. Values are cut to their room (url, name
// after percent-decoding, modified, haurlname and the decoded hash 256
// bytes, type 32); a hash of more than 64 bytes is no hash. Lines after the
// block's first empty line are ignored. An entry without type, url, name or
// modified is dropped without a word; one whose file name is unusable
// (IsAcceptableEntryName) is dropped and logged. The receiver belongs to the
// caller; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/streams/IntegerMaker.h"
#include "formats/mime/HexDecoder.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessageReceiver.h"
#include "foundation/streams/URLDecoder.h"
#include "sites/filelists/FileListEntryReceiver.h"
#include "sites/filelists/FileListVersionMaker.h"
#include "sites/filelists/FixedTextStore.h"

class FileListEntryMaker : public MessageReceiver {
public:
    static constexpr uint32_t cValueCapacity = 256;
    static constexpr uint32_t cTypeCapacity = 32;
    using Text = FixedTextStore<cValueCapacity>;

    FileListEntryMaker() : m_lines(*this) {}
    FileListEntryMaker(const FileListEntryMaker&) = delete;
    FileListEntryMaker& operator=(const FileListEntryMaker&) = delete;

    // Binds the receiver; returns the line receiver of the entry blocks.
    LineReceiver& operator()(FileListEntryReceiver& receiver) {
        m_receiver = &receiver;
        return m_lines;
    }

    // Empties the entry.
    void Start(uint32_t position) override;
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    // Delivers the entry (or drops it). Throws what TextToTime throws for a
    // "modified" text that does not parse, and what the receiver throws.
    void ReceiveEnd(uint32_t position) override;

private:
    // Fills a store through a decoding filter (percent or hexadecimal),
    // dropping what does not fit.
    class DecodingFiller : public DataReceiver {
    public:
        // heldEscapes: the filter again when it is a percent decoder, whose
        // escape cut off by the value's end is written literally.
        DecodingFiller(Text& target, DataFilter& filter, URLDecoder* heldEscapes)
            : m_target(target), m_filter(filter), m_heldEscapes(heldEscapes) {}
        using DataReceiver::Receive;
        void Start() override { m_target.Clear(); }
        void Receive(ConstData data) override;
        void ReceiveEnd() override;

    private:
        Text& m_target;
        DataFilter& m_filter;
        URLDecoder* m_heldEscapes;
    };

    void Deliver();

    MessageMaker m_lines;
    FileListEntryReceiver* m_receiver = nullptr;
    Text m_url;
    Text m_name;
    Text m_modified;
    Text m_hash;
    FixedTextStore<cTypeCapacity> m_type;
    Text m_haURLName;
    uint32_t m_size = 0;
    FileListVersionMaker::Versions m_creationVersions{};
    FileListVersionMaker::Versions m_modificationVersions{};

    FixedTextStoreFiller<cValueCapacity> m_text;
    FixedTextStoreFiller<cTypeCapacity> m_typeText;
    URLDecoder m_percent;
    HexDecoder m_hex;
    DecodingFiller m_nameFiller{m_name, m_percent, &m_percent};
    DecodingFiller m_hashFiller{m_hash, m_hex, nullptr};
    IntegerMaker m_number;
    FileListVersionMaker m_versions;
};
