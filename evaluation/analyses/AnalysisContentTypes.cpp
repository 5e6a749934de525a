#include "evaluation/analyses/AnalysisContentTypes.h"

#include "formats/mime/MIMEType.h"

bool AnalysisContentTypes::Descends(uint32_t type) {
    return type == MIMEType::cMultipartDigest || type == MIMEType::cMultipartRelated ||
           type == MIMEType::cMultipartSigned;
}
