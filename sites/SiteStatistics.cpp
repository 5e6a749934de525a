#include "sites/SiteStatistics.h"

SiteStatistics::SiteStatistics(Site* owner) : site(owner), startDate(Instant::Now()) {}
