/*
 * Turns compliance requests and responses into XML files and back, and checks the names of
 * compliance documents. Writing goes from the record to a complete document in memory and then
 * through Replace into the final file; reading goes from ReadRegularFile to a parsed tree whose
 * children are copied into a record. The two readers differ in strictness: a bad request only
 * gives false, while a bad response throws. Nothing is kept between calls, so the files are the
 * only link between the two sides, and the removal of the request file is what ClientComplianceIO
 * takes as its being accepted.
 */
#include "reporting/compliance/ClientComplianceFiles.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>

#include "formats/xml/XMLWriterPL.h"
#include "foundation/streams/LineFlattener.h"
#include "foundation/streams/StringReceiver.h"
#include "reporting/compliance/ClientComplianceErrors.h"
#include "reporting/compliance/ClientComplianceLocations.h"
#include "reporting/compliance/ComplianceTreeParser.h"
#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"

namespace {

// The writers and the parsers share these root names, so a change here also makes files written
// under the old name unreadable.
constexpr const char* cRequestRoot = "ZIVClientComplianceRequest";
constexpr const char* cResponseRoot = "ZIVClientComplianceResponse";

// A symbolic link counts as notRegular too. Both callers accept only read and treat the other
// three alike.
enum class ReadOutcome { read, missing, notRegular, tooLong };

// The whole regular file, opened without following a link or blocking on a
// planted pipe. Other failures of the system calls throw their FileIOError.
ReadOutcome ReadRegularFile(const FileLocation& location, uint64_t maxLength, std::string& bytes) {
    FileSystemCalls& calls = FileSystemCalls::The();
    // O_NONBLOCK lets the open of a pipe without a writer return at once; the type check below
    // then refuses it. O_NOFOLLOW makes a link as the last part of the path fail with ELOOP.
    FileDescriptor file(
        calls.Open(location.FullPathName(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
    if (!file.IsOpen()) {
        if (errno == ENOENT) return ReadOutcome::missing;
        if (errno == ELOOP) return ReadOutcome::notRegular;
        FileUtilities::ThrowError(errno);
    }
    struct stat status {};
    // The check is made on the open descriptor, not on the path, so the file examined is the one
    // read even if the name is replaced meanwhile.
    if (calls.FStat(file.Get(), &status) != 0) FileUtilities::ThrowError(errno);
    if (!S_ISREG(status.st_mode)) return ReadOutcome::notRegular;
    // Refuses an oversized file before any of it is read; a file of exactly maxLength bytes
    // passes.
    if (static_cast<uint64_t>(status.st_size) > maxLength) return ReadOutcome::tooLong;
    bytes.clear();
    char chunk[16384];
    for (;;) {
        // The number of bytes gathered so far is also the next offset, so a short read or a repeat
        // after EINTR continues at the right place.
        const ssize_t count = calls.PRead(file.Get(), chunk, sizeof chunk, static_cast<off_t>(bytes.size()));
        if (count < 0) {
            if (errno == EINTR) continue;
            FileUtilities::ThrowError(errno);
        }
        if (count == 0) return ReadOutcome::read;
        bytes.append(chunk, static_cast<size_t>(count));
        // The file grew while it was read.
        if (bytes.size() > maxLength) return ReadOutcome::tooLong;
    }
}

// Removes the name with unlink alone: a directory planted there is refused
// (its FileIOError), a link goes as a link, nothing there is nothing to do.
void UnlinkIfPresent(const FileLocation& location) {
    // errno is looked at only after unlink failed, since a successful call does not reset it.
    if (FileSystemCalls::The().Unlink(location.FullPathName()) == 0 || errno == ENOENT) return;
    FileUtilities::ThrowError(errno);
}

bool Named(const XMLElementPL& element, const char* name) { return element.m_name == name; }

void WriteTextElement(XMLWriterPL& writer, const char* name, const StringPL& text) {
    writer.BeginElement(name, XMLWriterPL::emptyAttributeList);
    writer.WriteString(text);
    writer.EndElement();
}

// Builds one document in memory: the writer feeds the flattener, which sets the line breaks and
// passes the bytes through the receiver into the string. The body is called with the root element
// open and has to close each element it begins.
template <typename Body>
std::string Document(const char* root, Body body) {
    std::string bytes;
    StringReceiver sink(bytes);
    LineFlattener flattener(LineFlattener::crlf, sink);
    XMLWriterPL writer(flattener, XMLFormatStyle{XMLFormatStyle::indented});
    XMLAttributeListPL attributes;
    // The parsers in this file do not look at the version, so raising it would not keep them from
    // reading a changed layout.
    attributes.Append(Pair<StringPL, StringPL>(StringPL("Version"), StringPL("1.0")));
    writer.BeginDocument(root, attributes, NullOr<StringPL>());
    body(writer);
    writer.EndDocument();
    return bytes;
}

// The replacement removes its temporary file on any failure and never puts
// a partial file under the final name.
template <typename Failure>
void Replace(const FileLocation& target, const FileLocation& temporary, const std::string& bytes) {
    try {
        FileReplacementPermissions permissions;
        // Others may read the file but only its owner may write it, so programs under other
        // accounts can read what the agent wrote.
        permissions.newFileMode = 0644;
        FileReplacement::ReplaceWith(target, temporary, ConstData(bytes), permissions);
    } catch (...) {
        // Every failure is the one the caller knows; the old file stays whole.
        throw Failure();
    }
}

// Parses into parser; false when the document was cut off or has no root.
bool ParseWhole(ConstData document, ComplianceTreeParser& parser) {
    parser.Parse(reinterpret_cast<const char*>(document.Start()), document.Length());
    // Callers may use m_root only after this gave true; both parsers test it before they look at
    // the root's name.
    return parser.IsComplete();
}

}  // namespace

// For example " 12abc" gives 12 and "4294967296" gives 4294967295. A sign is no digit here, so
// "-5" gives 0.
uint32_t LeadingUnsignedDecimal(const StringPL& text) {
    const char* at = text.AsChar();
    const char* end = at + text.GetLength();
    while (at < end && (*at == ' ' || (*at >= '\t' && *at <= '\r'))) ++at;
    uint64_t value = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + static_cast<uint64_t>(*at - '0');
        // Leaving at the first value beyond the limit also keeps the 64-bit value from
        // overflowing, however many digits follow.
        if (value > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

int32_t LeadingSignedDecimal(const StringPL& text) {
    const char* at = text.AsChar();
    const char* end = at + text.GetLength();
    while (at < end && (*at == ' ' || (*at >= '\t' && *at <= '\r'))) ++at;
    bool negative = false;
    // Takes at most one sign and steps past it; "--5" and "- 5" both give 0, because no digit
    // follows the first sign.
    if (at < end && (*at == '+' || *at == '-')) negative = *at++ == '-';
    int64_t value = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + (*at - '0');
        // The extra 1 lets 2147483648 through, the magnitude of INT32_MIN. Anything larger is
        // beyond both limits whatever digits follow, so the loop can stop and leave the cut to the
        // comparisons below: "-9999999999" ends as -2147483648.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string ComplianceRequestDocument(const ClientComplianceRequest& request) {
    return Document(cRequestRoot, [&](XMLWriterPL& writer) {
        WriteTextElement(writer, "RequestType", ClientComplianceTypeText(request.type));
        // Leaves only the lambda; Document still ends the root element. Close and Progress
        // requests therefore carry nothing but their type.
        if (request.type != cComplianceTypeOpen) return;
        WriteTextElement(writer, "RequestURL", request.URL);
        WriteTextElement(writer, "RequestDOC", request.DOC);
        WriteTextElement(writer, "RequestFlags", FormatToStringPL(request.flags));
    });
}

std::string ComplianceResponseDocument(const ClientComplianceResponse& response) {
    return Document(cResponseRoot, [&](XMLWriterPL& writer) {
        WriteTextElement(writer, "ResponseType", ClientComplianceTypeText(response.m_type));
        // The three progress elements are written for this type only. The reader of any other
        // answer finds none and keeps the defaults: state error, error 0, percent 0.
        if (response.m_type == cComplianceTypeProgress) {
            WriteTextElement(writer, "ResponseProgressState",
                             FormatToStringPL(static_cast<int32_t>(response.m_progressState)));
            WriteTextElement(writer, "ResponseProgressError", FormatToStringPL(response.m_progressError));
            WriteTextElement(writer, "ResponseProgressPercent",
                             FormatToStringPL(static_cast<int32_t>(response.m_progressPercent)));
        }
        // Items are written whatever the type, in the order they were added, and an empty text
        // still gets its element.
        for (const ClientComplianceResponseItem& item : response.m_items) {
            writer.BeginElement("ResponseItem", XMLWriterPL::emptyAttributeList);
            WriteTextElement(writer, "Designator", item.m_designator);
            WriteTextElement(writer, "Result", item.m_result);
            WriteTextElement(writer, "Description", item.m_description);
            WriteTextElement(writer, "Comment", item.m_comment);
            writer.EndElement();
        }
    });
}

// Gathers the children in any order into local values and assigns request only at the end, so a
// document that is refused leaves the caller's request as it was. Unknown children are skipped,
// and of repeated URL, DOC or flags elements the last one counts.
bool ParseComplianceRequest(ConstData document, ClientComplianceRequest& request) {
    ComplianceTreeParser parser;
    if (!ParseWhole(document, parser) || !Named(*parser.m_root, cRequestRoot)) return false;
    // Stands when the type is missing or unknown, as ClientComplianceTypeFromText leaves it alone
    // then; such a request is answered as Progress instead of being refused.
    ClientComplianceType type = cComplianceTypeProgress;
    StringPL url;
    StringPL doc;
    uint32_t flags = 0;
    for (const XMLElementPL& child : parser.m_root->GetElementList()) {
        if (Named(child, "RequestType")) {
            ClientComplianceTypeFromText(child.m_text, type);
        } else if (Named(child, "RequestURL")) {
            url = child.m_text;
        } else if (Named(child, "RequestDOC")) {
            doc = child.m_text;
        } else if (Named(child, "RequestFlags")) {
            flags = LeadingUnsignedDecimal(child.m_text);
        }
    }
    // Building through the create functions drops a URL, DOC or flags sent along with a Close or
    // Progress request.
    switch (type) {
        case cComplianceTypeOpen: request = CreateComplianceRequestOpen(url.AsChar(), doc.AsChar(), flags); break;
        case cComplianceTypeClose: request = CreateComplianceRequestClose(); break;
        default: request = CreateComplianceRequestProgress(); break;
    }
    return true;
}

// Unlike the request parser this one tells its failures apart: a document cut off or without root,
// a foreign root, and a type that is missing or unknown. Children that are absent leave the
// defaults of a new response.
ClientComplianceResponse ParseComplianceResponse(ConstData document) {
    ComplianceTreeParser parser;
    if (!ParseWhole(document, parser)) throw ClientComplianceResponseReadFailure();
    if (!Named(*parser.m_root, cResponseRoot)) throw ClientComplianceResponseBadDocumentType();
    ClientComplianceResponse response(cComplianceTypeProgress);
    bool typeSeen = false;
    for (const XMLElementPL& child : parser.m_root->GetElementList()) {
        if (Named(child, "ResponseType")) {
            // An unknown text does not count as seen, so it ends in the type failure below and is
            // not taken for the Progress preset above.
            if (ClientComplianceTypeFromText(child.m_text, response.m_type)) typeSeen = true;
        } else if (Named(child, "ResponseProgressState")) {
            // Undoes the writer's cast to a signed number: a state of 4294967295 is written as -1
            // and comes back as 4294967295.
            response.m_progressState = static_cast<uint32_t>(LeadingSignedDecimal(child.m_text));
        } else if (Named(child, "ResponseProgressError")) {
            response.m_progressError = LeadingSignedDecimal(child.m_text);
        } else if (Named(child, "ResponseProgressPercent")) {
            response.m_progressPercent = static_cast<uint32_t>(LeadingSignedDecimal(child.m_text));
        } else if (Named(child, "ResponseItem")) {
            ClientComplianceResponseItem item;
            for (const XMLElementPL& field : child.GetElementList()) {
                if (Named(field, "Designator")) item.m_designator = field.m_text;
                else if (Named(field, "Result")) item.m_result = field.m_text;
                else if (Named(field, "Description")) item.m_description = field.m_text;
                else if (Named(field, "Comment")) item.m_comment = field.m_text;
            }
            // An item is added even when none of its four children was found, so the count matches
            // the number of ResponseItem elements.
            response.Add(item);
        }
    }
    if (!typeSeen) throw ClientComplianceResponseTypeFailure();
    return response;
}

// Looks only at the direct children and does not check the element's own name; choosing the right
// elements is up to the caller.
ComplianceDocumentItem ReadComplianceDocumentItem(const XMLElementPL& item) {
    ComplianceDocumentItem texts;
    for (const XMLElementPL& field : item.GetElementList()) {
        if (Named(field, "Designator")) texts.designator = field.m_text;
        else if (Named(field, "Expression")) texts.expression = field.m_text;
        else if (Named(field, "Description")) texts.description = field.m_text;
        else if (Named(field, "Comment")) texts.comment = field.m_text;
    }
    return texts;
}

void ClientComplianceRequestIOWrite(const ClientComplianceRequest& request) {
    // The document is built as an argument, so it is complete in memory before the temporary file
    // is touched.
    Replace<ClientComplianceRequestIOWriteFailure>(ClientComplianceLocations::Request(),
                                                   ClientComplianceLocations::RequestTemporary(),
                                                   ComplianceRequestDocument(request));
}

bool ClientComplianceRequestIORead(ClientComplianceRequest& request) {
    try {
        std::string bytes;
        // A file of 65536 bytes is still read, one of 65537 is not. Missing, irregular and
        // overlong files all count as no request, and the file is left in place.
        if (ReadRegularFile(ClientComplianceLocations::Request(), cMaxRequestLength, bytes) != ReadOutcome::read) {
            return false;
        }
        return ParseComplianceRequest(ConstData(bytes), request);
    } catch (...) {
        // An unreadable request is none yet; the next pass reads it again.
        return false;
    }
}

bool ClientComplianceRequestExists() {
    struct stat status {};
    // lstat looks at the name itself, so a link that leads nowhere still counts as present.
    return FileSystemCalls::The().LStat(ClientComplianceLocations::Request().FullPathName(), &status) == 0;
}

// ClientComplianceIO looks for a response only once this name is gone.
void ClientComplianceRequestIORelease() { UnlinkIfPresent(ClientComplianceLocations::Request()); }

void ClientComplianceResponseIOWrite(const ClientComplianceResponse& response) {
    Replace<ClientComplianceResponseIOWriteFailure>(ClientComplianceLocations::Response(),
                                                    ClientComplianceLocations::ResponseTemporary(),
                                                    ComplianceResponseDocument(response));
}

ClientComplianceResponse ClientComplianceResponseIORead() {
    std::string bytes;
    // The small request limit does not apply here, because a response grows with its number of
    // items. Every outcome but read ends in the same exception.
    if (ReadRegularFile(ClientComplianceLocations::Response(), UINT32_MAX, bytes) != ReadOutcome::read) {
        throw FileNotFoundError();
    }
    return ParseComplianceResponse(ConstData(bytes));
}

void ClientComplianceResponseIORelease() { UnlinkIfPresent(ClientComplianceLocations::Response()); }

// Only whole names "." and ".." are refused, so "a..b" passes, while "../a" fails by its slash.
bool IsPlainComplianceDocumentName(const StringPL& doc) {
    if (doc.IsEmpty() || doc == "." || doc == "..") return false;
    for (uint32_t i = 0; i < doc.GetLength(); ++i) {
        // The loop runs over the stored length and not to the first zero byte: a path handed on as
        // a C string would end there and name another file than the one checked.
        if (doc.AsChar()[i] == '/' || doc.AsChar()[i] == '\0') return false;
    }
    return true;
}
