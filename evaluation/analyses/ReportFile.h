// ReportFile: one report document: the CR LF text the agent posts to tell
// the server which items are relevant, the values of retrieved properties
// and the results of action analyses. A file header of "name: value" lines
// and an empty line, then blocks each opened by "===", then a closing
// "===". Three ways to build one:
//  - the full report writes "__report" in the data directory, created with
//    the file header just before its first block; with a certificate the
//    file holds the text compressed ("##SC001", checksum slot 0) and
//    encrypted ("##SE001", AES-256-CBC), while the copy sink always gets the
//    plain text;
//  - the site report (a fragment kept for a later full report) writes
//    "__report" at once, with no file header, no closing line, no
//    encryption;
//  - the output form writes the blocks into a receiver its owner started
//    (no file, no file header, no end), for the property manager's callers.
// The object owns its file: the destructor deletes "__report" of the first
// two forms. Lines of the file forms are gathered in memory and passed on in
// blocks of cWriteBlock bytes. Main thread only.
#pragma once

#include <cstdint>

#include <openssl/x509.h>

#include <string>

#include "crypto/trust/encryption/EncryptedFileWriter.h"
#include "formats/container/CompressedFileWriter.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/DataTee.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "runtime/files/FileDataSink.h"
#include "runtime/files/FileWritingPath.h"

class AnalysisPropertyList;
class MessageLocation;
class Site;

// A stored file to be copied into a report begins with a zero byte.
ZIV_EXCEPTION_CLASS(BadReportComponent, DebuggableException);
// PurgeRevisedQuestionResults met a file it cannot open, a question line
// beginning with a zero byte or a results line without a property id; the
// stored results are left as they were.
ZIV_EXCEPTION_CLASS(QuestionResultsPurgeFailed, DebuggableException);

class ReportFile {
public:
    // Passed on to the output in pieces of this size: small lines cost the
    // compressor and the encryptor a call each otherwise.
    static constexpr uint32_t cWriteBlock = 32768;

    // The full report. epochFile (its first line is the "ActionSiteEpoch")
    // and instant (the "Date") are read when the header is written;
    // versionFlag writes "1.4" (else "1.3"); certificate may be null (plain
    // text in the file); copySink gets the plain text and is started and
    // ended with the document. All must outlive the report. Creates no file.
    ReportFile(const FileLocation& epochFile, unsigned long rangeStart, unsigned long rangeEnd,
               const Instant& instant, bool versionFlag, X509* certificate, DataReceiver& copySink);
    // The site report: creates "__report" at once (the file layer's errors
    // pass on); the site is not kept.
    ReportFile(const Site* site, const FileLocation& epochFile, unsigned long rangeStart, unsigned long rangeEnd,
               const Instant& instant);
    // The output form: output gets the blocks' bytes as they are written and
    // must outlive the report; versionFlag marks a "1.4" report.
    ReportFile(DataReceiver& output, unsigned long rangeStart, unsigned long rangeEnd, bool versionFlag);
    // Closes the file if open and deletes "__report" (file forms only);
    // never throws (a file that cannot be closed stays behind).
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    unsigned long RangeStart() const { return m_rangeStart; }
    unsigned long RangeEnd() const { return m_rangeEnd; }
    // The full path of "__report" (named even while no file exists).
    const char* GetPath() const { return m_location.FullPathName(); }

    // Opens "__report" new or truncated and starts the output.
    void CreateReportFile();
    // Writes the file header (creating the file first): "ResultsMessageVersion",
    // "ComputerID", "ComputerName", "ActionSiteEpoch" (the first line of the
    // first 64 bytes of the epoch file), "Date", the two range lines,
    // "Charset", an empty line. A missing epoch file fails with the file
    // layer's error after the first three lines. Nothing in the output form.
    void AddFileHeader();
    // Opens a block of item states: "===", the site lines, "SiteType: Kestle",
    // an empty line.
    void AddSiteHeader(const Site* site);
    // One item line of a report of changes: "+" relevant, "-" not, then the id.
    void AddKestleStateDiff(const MessageLocation& item);
    void AddKestleStateDiff(unsigned long long id, bool relevant);
    // One item line of the full state: "=" relevant, "!" not, then the id.
    void AddKestleStateAbsolute(const MessageLocation& item);
    void AddKestleStateAbsolute(unsigned long long id, bool relevant);
    // Ends the document when the file is open: "===", the end of the output
    // (finishing the containers and the copy), the file closed. Nothing when
    // no block was ever added.
    void ReportEnd();
    // Closes the file with nothing more written and the output not ended
    // (the site report).
    void ReportClose();

    // Opens a block of property results of a site (null: the empty site):
    // "===", the site lines, "SiteType: Questions", "SiteSubType:
    // ActionResults" or "RetrievedProperties", an empty line.
    void AddQuestionResultsHeader(const Site* site, bool actionResults);
    // Opens a block of one activated analysis's results: as above with
    // "KestleContext: " and the id, or for id 0 the "RetrievedProperties"
    // subtype line.
    void AddActivatedAnalysisResultsHeader(const Site* site, unsigned long long analysisId);
    // Copies the stored file unchanged in 64 KiB pieces; BadReportComponent
    // (nothing written) when it begins with a zero byte; the file layer's
    // errors pass on.
    void AddFile(const FileLocation& file);
    // Writes the lines of newResults whose property's report sequence is
    // within the report's range; in a "1.4" report an unchanged property
    // that keeps statistics and delivers no timed values gets one id "u: "
    // line instead. A missing file adds nothing.
    void AddQuestionResultsDifferences(const FileLocation& newResults, AnalysisPropertyList& list);
    // Stamps the range end as report sequence on every property whose lines
    // differ between the two files (all of them when lastReported is
    // missing) and marks those with an "i" line of a "timed(" type. A
    // missing newResults changes nothing.
    void UpdatePropertyReportSequenceNumbers(AnalysisPropertyList& list, const FileLocation& newResults,
                                             const FileLocation& lastReported);
    // When the question list in use and the new one differ in the text of a
    // question both hold, rewrites lastReported without that question's
    // results, through temporary renamed over it (FileReplacement). Nothing
    // when lastReported is missing or no question was revised.
    // QuestionResultsPurgeFailed as its header says.
    static void PurgeRevisedQuestionResults(const FileLocation& newQuestions, const FileLocation& questionsInUse,
                                            const FileLocation& lastReported, const FileLocation& temporary);

private:
    enum class Form : uint32_t { Full, Site, Output };

    void EnsureHeader();
    void WriteBlockHeader(const Site* site);
    void WriteLine(const char* name, ConstData value);
    void WriteItemLine(char mark, unsigned long long id);
    void Write(ConstData bytes);
    // Passes the gathered text on (every operation of the output form ends
    // with it, so its receiver sees each line at once).
    void Flush();
    void FlushIfOutputForm() {
        if (m_form == Form::Output) Flush();
    }

    Form m_form;
    FileLocation m_location;
    const FileLocation* m_epochFile = nullptr;
    FileWritingPath m_file;
    unsigned long m_rangeStart;
    unsigned long m_rangeEnd;
    const Instant* m_instant = nullptr;
    bool m_versionFlag;
    CompressedFileWriter m_compressor;
    EncryptedFileWriter m_encryptor;
    // The report is posted and deleted: nothing to force on the disk.
    FileDataSink m_sink{FileDataSink::NoFlush};
    DataTee<2> m_tee;
    DataReceiver* m_output;
    std::string m_pending;
};
