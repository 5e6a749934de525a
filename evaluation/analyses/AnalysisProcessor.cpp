#include "evaluation/analyses/AnalysisProcessor.h"

#include <string>

#include "evaluation/analyses/ResultsDiffer.h"
#include "runtime/files/FileItem.h"
#include "sites/Site.h"

namespace {

FileLocation AnalysisFile(const Site* site, uint64_t id, const char* extension) {
    const std::string name = "__" + std::to_string(id) + extension;
    return FileLocation(site->LocalDirectory(), name.c_str());
}

}  // namespace

AnalysisProcessor::AnalysisProcessor(uint64_t analysisItemId, const Site* site, InspectorContext* context)
    : m_temporary(AnalysisFile(site, analysisItemId, cAnalysisTempExtension)),
      m_final(AnalysisFile(site, analysisItemId, cAnalysisExtension)),
      m_results(m_temporary, cBufferSize),
      m_closer(m_results, ConstData("\r\n")),
      m_questions(m_closer, context, cMaximumValueLength) {}

bool AnalysisProcessor::SaveDifferentResults() {
    m_results.Start();
    if (m_results.Length() == 0) {
        // No results: only an existing ".qid" needs replacing (by nothing).
        FileItem final;
        if (!final.TryToGet(m_final)) return false;
    } else if (!ResultsDiffer(m_results, m_final)) {
        return false;
    }
    m_results.WriteToFile();
    return true;
}
