#include "sites/SiteStatistics.h"

SiteStatistics::SiteStatistics(Site* owner, Instant start) : site(owner), startDate(start) {}
