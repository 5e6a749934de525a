// DownloadFileInfo: one file of an action's download list: where it is, how
// big it is, its digest and the name it gets in the action's download
// folder. Built by the action's header fields and script scanner, read by
// the download job and the resumable download handler. A plain value whose
// copies are deep; one thread at a time.
//
// The texts are kept as the action gives them; the size is read as a number
// only where one is needed. White space below means space, tab, CR and LF.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"

class DownloadFileInfo {
public:
    // From the value of an "action-download-prefetch" header field,
    // "<size>, <type>:<digest>, <url>": the text before the first comma is
    // the size, the one before the second the digest field (through
    // CrackHashTypeAndValue), all after it (commas included) the URL, each
    // stripped of white space. With one comma only the size is set, without
    // one nothing; the empty value (the default) gives every text empty.
    // Required, no name, not a utility.
    explicit DownloadFileInfo(ConstData headerValue = ConstData());
    // From the fields of a script's download line: the URL stripped of white
    // space, the name as given. The size is the text after "size:" (lower
    // case) stripped of white space when the size field starts so and is not
    // exactly "size:null", else empty. The digest field goes through
    // CrackHashTypeAndValue. Not a utility.
    DownloadFileInfo(ConstData url, ConstData sizeField, ConstData hashField, ConstData name, bool required);

    // For a field "<type>:<value>": the text before its last ':' becomes the
    // hash type and the one after it the hash, each stripped of white space,
    // a hash of exactly "null" becoming empty ("sha1:null" is SHA-1 with no
    // digest). A field without ':' changes nothing.
    void CrackHashTypeAndValue(ConstData field);

    // The name when there is one; else the URL's last path component (the
    // text after its last '/', empty without one).
    Stringy GetName() const;

    Stringy m_url;       // the file's own URL
    Stringy m_hash;      // the digest as text (hexadecimal for SHA-1); empty: none given
    Stringy m_hashType;  // the digest algorithm, e.g. "sha1"; empty: none given
    Stringy m_size;      // the length in bytes as decimal text; empty: none given
    Stringy m_name;      // the name in the action's download folder; may be empty
    bool m_required = true;
    bool m_utility = false;  // set by the list after construction
};
