#include "evaluation/content/OriginKestleID.h"

uint64_t OriginKestleID::m_originKestleID = 0;
