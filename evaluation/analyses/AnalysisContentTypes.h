// The MIME type codes of analysis content (major x 0x1000 + minor, as the
// MIME reader's type table gives them), and the "type" parameter of a
// new-form activation, which is compared as text. Constants; any thread.
#pragma once

#include <cstdint>

namespace AnalysisContentTypes {

// application/x-tavrel-analysis-template: the template part of an analysis item.
constexpr uint32_t cAnalysisTemplate = 0x4025;
// application/x-tavrel-itclient-analysis: the "type" of a multipart/related activation.
constexpr uint32_t cAnalysis = 0x4027;
// application/x-tavrel-itclient-property: one property inside a template.
constexpr uint32_t cProperty = 0x4028;
// application/x-tavrel-itclient-property-reference: one reference of an old-form activation.
constexpr uint32_t cPropertyReference = 0x4029;

constexpr const char* cAnalysisTypeParameter = "application/x-tavrel-itclient-analysis";

// All analysis readers descend into multipart/digest, multipart/related and
// multipart/signed and into nothing else.
bool Descends(uint32_t type);

}  // namespace AnalysisContentTypes
