#include "runtime/logs/ClientLogHooks.h"

namespace {

const Stringy& Nothing(const Site&) {
    static const Stringy empty;
    return empty;
}

LoggedItem UnknownItem(const MessageLocation&) { return LoggedItem(); }

}  // namespace

const ClientLogHooks& ClientLogHooks::Defaults() {
    static const ClientLogHooks defaults{
        .SiteName = Nothing,
        .SiteUrl = Nothing,
        .DescribeItem = UnknownItem,
    };
    return defaults;
}

ClientLogHooks& ClientLogHooks::The() {
    static ClientLogHooks hooks = Defaults();
    return hooks;
}
