// ReportFile: the report document being built, as far as the property
// manager writes into it: the header blocks of property results (global
// question results and one activated analysis's results), stored results
// files copied whole, and the results that changed within the report's
// sequence range; it also keeps the report sequence numbers of a list's
// properties in step with its results files, and purges stored results
// whose questions were revised. The document's bytes go to the output
// receiver (started by its owner; the file header, the item blocks and the
// end belong to the report manager's own writer). Main thread only.
#pragma once

#include <cstdint>

#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/strings/FileLocation.h"

class AnalysisPropertyList;
class Site;

// A stored file to be copied into a report begins with a zero byte.
ZIV_EXCEPTION_CLASS(BadReportComponent, DebuggableException);
// PurgeRevisedQuestionResults met a file it cannot open, a question line
// beginning with a zero byte or a results line without a property id; the
// stored results are left as they were.
ZIV_EXCEPTION_CLASS(QuestionResultsPurgeFailed, DebuggableException);

class ReportFile {
public:
    // output gets the document's bytes and must outlive the report. The
    // range is the report's sequence range; versionFlag marks a "1.4"
    // report (the server takes statistics markers).
    ReportFile(DataReceiver& output, unsigned long rangeStart, unsigned long rangeEnd, bool versionFlag);

    unsigned long RangeStart() const { return m_rangeStart; }
    unsigned long RangeEnd() const { return m_rangeEnd; }

    // Opens a block of property results of a site (null: the empty site):
    // "===", the site lines, "SiteType: Questions", "SiteSubType:
    // ActionResults" or "RetrievedProperties", an empty line.
    void AddQuestionResultsHeader(const Site* site, bool actionResults);
    // Opens a block of one activated analysis's results: as above with
    // "KestleContext: " and the id, or for id 0 the "RetrievedProperties"
    // subtype line.
    void AddActivatedAnalysisResultsHeader(const Site* site, unsigned long long analysisId);
    // Copies the stored file unchanged in 1024-byte chunks; BadReportComponent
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
    void WriteBlockHeader(const Site* site);
    void WriteLine(const char* name, ConstData value);

    DataReceiver& m_output;
    unsigned long m_rangeStart;
    unsigned long m_rangeEnd;
    bool m_versionFlag;
};
