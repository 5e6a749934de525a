#include "agent/relay/RegistrationRequest.h"

#include <string>

#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/RelevanceSubstitution.h"
#include "foundation/streams/URLEncoder.h"
#include "foundation/strings/ClientVersion.h"
#include "foundation/strings/PercentCoding.h"
#include "runtime/logs/Log.h"
#include "runtime/network/IPAddress.h"
#include "runtime/options/OptionsManager.h"

namespace {

constexpr uint16_t cMinHopsSent = 1;
constexpr uint16_t cMaxHopsSent = 254;
constexpr uint32_t cMaxSubnetPrefix = 32;
// The relay keeps at most three adapters of a computer; with a subnet
// override only the adapter of that subnet counts.
constexpr uint32_t cMaxAdapterPieces = 3;

void AppendField(Stringy& url, const char* name, const Stringy& value) {
    url += '&';
    url += name;
    url += '=';
    url += value;
}

bool IsHopCount(uint16_t hops) { return hops >= cMinHopsSent && hops <= cMaxHopsSent; }

constexpr const char* cAdapterHead =
    "(mac address of it as string & \"_\" & cidr string of it & \"_\" & address of it as string & \"_";
constexpr const char* cAdapterTail =
    ") of ip interfaces whose ( exists mac address of it and exists cidr string of it and exists address of "
    "it and loopback of it = false";

}  // namespace

Stringy RegistrationQuery(const Stringy& url, const RegistrationFields& fields) {
    Stringy query = url;
    query += "?RequestType=";
    query += fields.requestType;
    AppendField(query, "ClientVersion", cClientVersionText);
    AppendField(query, "Body", Stringy(static_cast<unsigned long long>(fields.computerId)));
    AppendField(query, "SequenceNumber", Stringy(static_cast<unsigned long>(fields.sequenceNumber)));
    AppendField(query, "MinRelayVersion", fields.encryption ? "7.1.1.0" : "6.0.0.0");
    AppendField(query, "CanHandleMVPings", "1");
    if (IsHopCount(fields.minHops)) AppendField(query, "MinHops", Stringy(static_cast<unsigned>(fields.minHops)));
    if (IsHopCount(fields.maxHops)) AppendField(query, "MaxHops", Stringy(static_cast<unsigned>(fields.maxHops)));
    if (!fields.root.IsEmpty()) AppendField(query, "Root", fields.root);
    return query;
}

bool IsSubnetOverride(ConstData text) {
    const byte* slash = text.Start();
    while (slash != text.End() && *slash != '/') ++slash;
    if (slash == text.End()) return false;
    try {
        TextToIPAddress(ConstData(text.Start(), slash));
    } catch (const DebuggableException&) {
        return false;
    }
    const byte* digit = slash + 1;
    if (digit == text.End() || text.End() - digit > 2) return false;
    uint32_t prefix = 0;
    for (; digit != text.End(); ++digit) {
        if (*digit < '0' || *digit > '9') return false;
        prefix = prefix * 10 + (*digit - '0');
    }
    return prefix <= cMaxSubnetPrefix;
}

Stringy AdapterInfoExpression(bool forwarding, ConstData subnetOverride) {
    Stringy expression(cAdapterHead);
    expression += forwarding ? "1,\"" : "0,\"";
    expression += cAdapterTail;
    if (subnetOverride.IsEmpty()) {
        expression += " ) of network";
        return expression;
    }
    expression += " and (cidr string of it as string) = \"";
    expression += subnetOverride;
    expression += "\") of network";
    return expression;
}

void AppendAdapterPieces(Stringy& url, ConstData evaluated, uint32_t maxPieces) {
    const byte* piece = evaluated.Start();
    uint32_t count = 0;
    for (const byte* at = piece; at != evaluated.End() && count < maxPieces; ++at) {
        if (*at != ',') continue;
        url += "&AdapterInfo=";
        url += PercentEncode(ConstData(piece, at), URLEncoder::Unreserved()).c_str();
        piece = at + 1;
        ++count;
    }
}

void AppendAdapterInfo(Stringy& url) {
    // Before the engine is loaded nothing can describe the adapters.
    if (!RawInspectorEvaluator::Create_New_Inspector_Expression) return;
    const OptionsManager& options = OptionsManager::The();
    Stringy subnet = options.GetWolSubnetOverride();
    if (!subnet.IsEmpty() && !IsSubnetOverride(subnet.AsConstData())) {
        Log::MakeEntry("RegisterOnce: _ZIVClient_Comm_WakeOnLanSubnetCidrOverride is not an IPv4 subnet; ignored");
        subnet = Stringy();
    }
    const Stringy expression = AdapterInfoExpression(options.GetWolForwardingEnabled(), subnet.AsConstData());
    Stringy evaluated;
    try {
        if (!RelevanceSubstitution::EvaluateRelevanceAsString(expression.CString(), expression.GetLength(), evaluated))
            return;
    } catch (const DebuggableException&) {
        // An engine that cannot describe the adapters leaves them out; the
        // relay then forwards no wake-on-LAN packets for this computer.
        return;
    }
    AppendAdapterPieces(url, evaluated.AsConstData(), subnet.IsEmpty() ? cMaxAdapterPieces : 1);
}
