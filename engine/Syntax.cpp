#include "engine/Syntax.h"

#include "engine/TimeText.h"

namespace engine {

namespace {

const char* BaseName(Type type) {
    switch (type) {
        case Type::Boolean: return "boolean";
        case Type::Integer: return "integer";
        case Type::String: return "string";
        case Type::Html: return "html";
        case Type::Timed: return "timed";
        case Type::File: return "file";
        case Type::OperatingSystem: return "operating system";
        case Type::Process: return "process";
        case Type::Site: return "site";
        case Type::Item: return "item";
        case Type::Time: return "time";
        case Type::Action: return "action";
        case Type::ActionLockState: return "action lock state";
        case Type::Interval: return "time interval";
        case Type::User: return "user";
        case Type::Client: return "client";
        case Type::Version: return "version";
        case Type::Network: return "network";
        case Type::IpInterface: return "ip interface";
        case Type::Adapter: return "network adapter";
        case Type::GatewayList: return "gateway list";
        case Type::Service: return "service";
    }
    return "";
}

}  // namespace

const char* TypeName(Type type, Type inner) {
    if (type != Type::Timed) return BaseName(type);
    switch (inner) {
        case Type::Boolean: return "timed(boolean)";
        case Type::Integer: return "timed(integer)";
        case Type::Html: return "timed(html)";
        default: return "timed(string)";
    }
}

void AppendText(const Value& value, std::string& out) {
    switch (value.type) {
        case Type::Boolean:
            out += value.boolean ? "True" : "False";
            return;
        case Type::Integer:
            out += std::to_string(value.integer);
            return;
        case Type::Timed:
            if (value.inner == Type::Boolean) {
                out += value.boolean ? "True" : "False";
            } else if (value.inner == Type::Integer) {
                out += std::to_string(value.integer);
            } else {
                out += value.text;
            }
            return;
        case Type::Item:
            out += std::to_string(value.id);
            return;
        case Type::Time:
            AppendTime(value.integer, value.zone, out);
            return;
        case Type::Interval:
            AppendInterval(value.integer, out);
            return;
        default:
            out += value.text;
            return;
    }
}

}  // namespace engine
