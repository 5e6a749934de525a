#include "runtime/logs/ClientLogHooks.h"

namespace {

const Stringy& Nothing(const Site&) {
    static const Stringy empty;
    return empty;
}

LoggedItem UnknownItem(const MessageLocation&) { return LoggedItem(); }

}  // namespace

constinit const ClientLogHooks ClientLogHooks::cDefaults{
    .SiteName = Nothing,
    .SiteUrl = Nothing,
    .DescribeItem = UnknownItem,
};
