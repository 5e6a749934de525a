// AnalysisProcessor: evaluates the status analysis of one action into its
// own results file: the analysis' property lines ("q" name ":" relevance)
// are fed to GetLineReceiver, answered with values of at most 1024 bytes
// and without type lines, and held in memory (8192 bytes, then spilled to
// the temporary file "__" id ".qtp" of the site's local directory). The
// report manager then asks SaveDifferentResults and moves ".qtp" over
// "__" id ".qid". Owns its buffers; main thread only.
#pragma once

#include <cstdint>

#include "evaluation/InspectorContext.h"
#include "evaluation/questions/MemoryFile.h"
#include "evaluation/questions/MemoryFileCloser.h"
#include "evaluation/questions/QidReceiver.h"
#include "foundation/strings/FileLocation.h"

class Site;

class AnalysisProcessor {
public:
    static constexpr const char* cAnalysisExtension = ".qid";
    static constexpr const char* cAnalysisTempExtension = ".qtp";
    static constexpr uint32_t cBufferSize = 8192;
    static constexpr uint32_t cMaximumValueLength = 1024;

    // site (the action site) and context are not owned; the engine must be bound.
    AnalysisProcessor(uint64_t analysisItemId, const Site* site, InspectorContext* context);

    // Where the analysis' property lines go.
    LineReceiver& GetLineReceiver() { return m_questions; }
    // True when the new results differ from ".qid" and were written to
    // ".qtp": no new results differ only from an existing ".qid" (an empty
    // ".qtp" is written then); results equal in length and every 1024-byte
    // chunk to ".qid" are not written. File errors pass on.
    bool SaveDifferentResults();

    const FileLocation& FinalLocation() const { return m_final; }
    const FileLocation& TemporaryLocation() const { return m_temporary; }

private:
    FileLocation m_temporary;
    FileLocation m_final;
    MemoryFile m_results;
    MemoryFileCloser m_closer;
    QidReceiver m_questions;
};
