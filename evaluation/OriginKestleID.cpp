#include "evaluation/OriginKestleID.h"

uint64_t OriginKestleID::m_originKestleID = 0;
