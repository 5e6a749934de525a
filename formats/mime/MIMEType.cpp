/*
 * Maps type names to numbers and back through two arrays per major type: a sorted lookup list that
 * gives each name an index, and a list of canonical names in index order. A lookup goes through
 * the major table first, then through the subtype table that the major code selects. The two
 * arrays of a pair must be changed together, and the value in a lookup list's null row must equal
 * the length of its name list.
 */
#include "formats/mime/MIMEType.h"

#include "foundation/containers/TokenTable.h"

namespace {

// text: lookup names (lower case, byte order) and canonical names.
constexpr TokenTableAssociation<uint32_t> cTextLookup[] = {
    {"enriched", 4},
    {"html", 3},
    {"plain", 0},
    {"rfc822-headers", 5},
    {"richtext", 1},
    {"rtf", 6},
    {"tab-separated-values", 2},
    {nullptr, 7},
};
// Ordered by index, not by spelling: "html" looks up 3, and entry 3 is "HTML". The seven entries
// match the 7 in the null row above, so an unlisted subtype gets an index just past the end.
constexpr const char* cTextNames[] = {"plain", "RichText", "tab-separated-values", "HTML", "enriched", "RFC822-Headers", "RTF"};

// image: lookup names (lower case, byte order) and canonical names.
constexpr TokenTableAssociation<uint32_t> cImageLookup[] = {
    {"g3fax", 2},
    {"gif", 1},
    {"ief", 3},
    {"jpeg", 0},
    {"tiff", 4},
    {"x-bmp", 6},
    {"x-pict", 5},
    {nullptr, 7},
};
constexpr const char* cImageNames[] = {"JPEG", "GIF", "G3Fax", "IEF", "TIFF", "x-PICT", "x-BMP"};

// audio: lookup names (lower case, byte order) and canonical names.
constexpr TokenTableAssociation<uint32_t> cAudioLookup[] = {
    {"basic", 0},
    {"x-aiff", 1},
    {"x-midi", 4},
    {"x-mpeg", 3},
    {"x-wav", 2},
    {nullptr, 5},
};
constexpr const char* cAudioNames[] = {"basic", "x-AIFF", "x-WAV", "x-MPEG", "x-MIDI"};

// video: lookup names (lower case, byte order) and canonical names.
constexpr TokenTableAssociation<uint32_t> cVideoLookup[] = {
    {"mpeg", 0},
    {"quicktime", 1},
    {"x-mpeg", 0},
    {"x-msvideo", 2},
    {nullptr, 3},
};
// "mpeg" and "x-mpeg" share index 0, so the alias reads back as "MPEG".
constexpr const char* cVideoNames[] = {"MPEG", "QuickTime", "x-MSVideo"};

// application: lookup names (lower case, byte order) and canonical names.
constexpr TokenTableAssociation<uint32_t> cApplicationLookup[] = {
    {"activemessage", 9},
    {"andrew-inset", 4},
    {"applefile", 11},
    {"atomicmail", 3},
    {"dca-rft", 8},
    {"dec-dx", 7},
    {"mac-binhex40", 12},
    {"macwriteii", 18},
    {"msword", 19},
    {"news-message-id", 13},
    {"news-transmission", 14},
    {"octet-stream", 0},
    {"oda", 2},
    {"pdf", 16},
    {"pgp-encrypted", 21},
    {"pgp-keys", 22},
    {"pgp-signature", 23},
    {"pkcs7-signature", 24},
    {"postscript", 1},
    {"remote-printing", 20},
    {"rtf", 10},
    {"slate", 5},
    {"vnd.ms-excel", 25},
    {"wita", 6},
    {"wordperfect5.1", 15},
    {"x-applescript", 26},
    {"x-compress", 30},
    {"x-compressed", 30},
    {"x-excel", 25},
    {"x-gzip", 27},
    {"x-hqx", 12},
    {"x-kestle-module", 44},
    {"x-kestle-windows-edit", 34},
    {"x-kestle-windows-findfile", 32},
    {"x-kestle-windows-registry", 35},
    {"x-kestle-windows-script", 36},
    {"x-kestle-windows-shell", 33},
    {"x-macbinary", 29},
    {"x-pdf", 16},
    {"x-pkcs7-signature", 24},
    {"x-python", 43},
    {"x-sh", 42},
    {"x-stuffit", 28},
    {"x-tar", 31},
    {"x-tavrel-analysis-template", 37},
    {"x-tavrel-itclient-action", 38},
    {"x-tavrel-itclient-analysis", 39},
    {"x-tavrel-itclient-property", 40},
    {"x-tavrel-itclient-property-reference", 41},
    {"x-tavrel-zumicinstructions", 46},
    {"x-x509-user-cert", 45},
    {"x-zip", 17},
    {"zip", 17},
    {nullptr, 47},
};
// Position is the code's low part: "PKCS7-Signature" is entry 24 (0x18), which
// cApplicationPKCS7Signature (0x4018) relies on. An entry inserted in the middle would shift the
// codes after it, so a new name belongs at the end, with the null row raised by one. Aliases such
// as "x-zip" and "zip" need a lookup row each but only one name here.
constexpr const char* cApplicationNames[] = {"octet-stream", "PostScript", "ODA", "AtomicMail", "Andrew-Inset", "Slate", "WITA", "DEC-DX", "DCA-RFT", "ActiveMessage", "RTF", "AppleFile", "Mac-BinHex40", "News-Message-ID", "News-Transmission", "WordPerfect5.1", "PDF", "Zip", "MacWriteII", "MSWord", "Remote-Printing", "PGP-Encrypted", "PGP-Keys", "PGP-Signature", "PKCS7-Signature", "vnd.MS-Excel", "x-AppleScript", "x-GZip", "x-Stuffit", "x-MacBinary", "x-Compress", "x-Tar", "x-Kestle-Windows-FindFile", "x-Kestle-Windows-Shell", "x-Kestle-Windows-Edit", "x-Kestle-Windows-Registry", "x-Kestle-Windows-Script", "x-Tavrel-Analysis-Template", "x-Tavrel-ItClient-Action", "x-Tavrel-ItClient-Analysis", "x-Tavrel-ItClient-Property", "x-Tavrel-ItClient-Property-Reference", "x-Sh", "x-Python", "x-Kestle-Module", "x-X509-User-Cert", "x-Tavrel-ZumicInstructions"};

// multipart: lookup names (lower case, byte order) and canonical names.
constexpr TokenTableAssociation<uint32_t> cMultipartLookup[] = {
    {"alternative", 1},
    {"appledouble", 4},
    {"byteranges", 5},
    {"digest", 2},
    {"encrypted", 7},
    {"form-data", 8},
    {"header-set", 6},
    {"mixed", 0},
    {"parallel", 3},
    {"related", 9},
    {"report", 10},
    {"signed", 11},
    {"voice-message", 12},
    {"x-directory2", 13},
    {nullptr, 14},
};
// Entries 0, 2, 9, 11 and 13 are fixed by the cMultipart constants of MIMEType, for example
// "signed" at 11 as 0x500B.
constexpr const char* cMultipartNames[] = {"mixed", "alternative", "digest", "parallel", "AppleDouble", "byteRanges", "header-set", "encrypted", "form-data", "related", "report", "signed", "voice-message", "x-directory"};

// message: lookup names (lower case, byte order) and canonical names.
constexpr TokenTableAssociation<uint32_t> cMessageLookup[] = {
    {"delivery-status", 5},
    {"external-body", 2},
    {"http", 4},
    {"news", 3},
    {"partial", 1},
    {"rfc822", 0},
    {nullptr, 6},
};
constexpr const char* cMessageNames[] = {"RFC822", "partial", "external_body", "news", "HTTP", "delivery-status"};

constexpr TokenTableAssociation<uint32_t> cMajorLookup[] = {
    {"application", 4},
    {"audio", 2},
    {"image", 1},
    {"message", 6},
    {"multipart", 5},
    {"text", 0},
    {"video", 3},
    {nullptr, 7},
};

// One entry more than there are listed major types: the eighth gives cOther (7) a name, so Name
// may index with it.
constexpr const char* cMajorNames[] = {"text", "image", "audio", "video", "application", "multipart", "message",
                                       "application"};

// The tables of one major type. The count is both the bound for names and the index that stands
// for an unlisted subtype.
struct MajorTables {
    TokenTable<uint32_t> lookup;
    const char* const* names;
    uint32_t count;
};

template <size_t N>
constexpr MajorTables Tables(const TokenTableAssociation<uint32_t>* lookup, const char* const (&names)[N]) {
    // N is deduced from the name array, so the count follows it by itself; the null row of the
    // lookup list does not.
    return MajorTables{TokenTable<uint32_t>(lookup), names, static_cast<uint32_t>(N)};
}

// Indexed by major code; built once, on first use.
const MajorTables* SubtypeTables() {
    // The rows must stand in the order of the major codes, text 0 to message 6. There is no row
    // for cOther, so callers test for it before they index.
    static const MajorTables tables[] = {
        Tables(cTextLookup, cTextNames),           Tables(cImageLookup, cImageNames),
        Tables(cAudioLookup, cAudioNames),         Tables(cVideoLookup, cVideoNames),
        Tables(cApplicationLookup, cApplicationNames), Tables(cMultipartLookup, cMultipartNames),
        Tables(cMessageLookup, cMessageNames),
    };
    return tables;
}

const TokenTable<uint32_t>& MajorTable() {
    static const TokenTable<uint32_t> table(cMajorLookup);
    return table;
}

}  // namespace

MIMEMajorType MIMEMajorType::Lookup(ConstData name) { return MIMEMajorType(MajorTable()[name]); }

ConstData MIMEMajorType::Name() const { return m_code <= cOther ? ConstData(cMajorNames[m_code]) : ConstData(); }

// For application (4) and "pdf" (16) the result is 4 * 0x1000 + 16 = 0x4010. An unlisted image
// subtype takes the null row's 7 and becomes 0x1007. The subtype must already be in lower case, as
// the lookup names are.
MIMEType MIMEType::Lookup(MIMEMajorType major, ConstData subtype) {
    if (major.Code() >= MIMEMajorType::cOther) return MIMEType(cOther);
    return MIMEType(major.Code() * 0x1000 + SubtypeTables()[major.Code()].lookup[subtype]);
}

// Gives the same code as Lookup with an unlisted name, as long as null row and count agree: for
// video both are 3, so 0x3003.
MIMEType MIMEType::OtherOf(MIMEMajorType major) {
    if (major.Code() >= MIMEMajorType::cOther) return MIMEType(cOther);
    return MIMEType(major.Code() * 0x1000 + SubtypeTables()[major.Code()].count);
}

// Undoes the sum made by Lookup: 0x4010 splits into major 4 and minor 16, which is "PDF". For
// 0x3003 the minor 3 is not below the count of 3, so the name is empty.
ConstData MIMEType::Name() const {
    const uint32_t major = m_code / 0x1000;
    const uint32_t minor = m_code % 0x1000;
    if (major >= MIMEMajorType::cOther) return ConstData();
    const MajorTables& tables = SubtypeTables()[major];
    return minor < tables.count ? ConstData(tables.names[minor]) : ConstData();
}

// Bisection can miss a name that stands out of order, so this is worth running after a row is
// added. Order is by byte value: "x-pdf" comes before "x-pkcs7-signature" because 'd' is less than
// 'k'.
bool MIMEType::TablesAreSorted() {
    if (!MajorTable().Sorted()) return false;
    for (uint32_t major = 0; major < MIMEMajorType::cOther; ++major) {
        if (!SubtypeTables()[major].lookup.Sorted()) return false;
    }
    return true;
}
