// Syntax: the parsed form of a relevance expression, a tree of nodes each
// with its static type and plurality, and the values evaluation produces.
// Values own their texts; objects refer to the agent's records only by the
// pointers and indexes its callbacks gave. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineInterface.h"

namespace engine {

// Time: an instant, in integer (microseconds since 1970, UTC), seen in the
// zone in zone (seconds east of UTC). Interval: a time interval, in integer
// (microseconds). User: the console user, its name in text. Client: the
// agent. Version: a dotted version, in text. Network: the machine's
// network. IpInterface: one IPv4 address of an interface, in text its
// observed line "<mac>,<cidr>,<address>,<loopback>". Adapter: one
// interface, in text "<address>,<mask>,<gateways>". GatewayList: an
// adapter's gateways, in text separated by spaces. Service: a service, its
// name in text. Action: one
// action's record as the agent's action callbacks gave it, in text (the
// observed fields). ActionLockState: the computer's action lock.
enum class Type : uint8_t {
    Boolean,
    Integer,
    String,
    Html,
    Timed,
    File,
    OperatingSystem,
    Process,
    Site,
    Item,
    Time,
    Action,
    ActionLockState,
    Interval,
    User,
    Client,
    Version,
    Network,
    IpInterface,
    Adapter,
    GatewayList,
    Service,
};

// The name the agent sees for a type ("boolean", "timed(integer)", ...).
const char* TypeName(Type type, Type inner);

// Texts compare as texts: strings, html, and timed strings.
inline bool IsTextual(Type type) { return type == Type::String || type == Type::Html; }

struct Value {
    Type type = Type::Boolean;
    Type inner = Type::Boolean;  // of a timed value
    bool boolean = false;
    int64_t integer = 0;  // also a time or an interval
    int32_t zone = 0;     // of a time
    std::string text;  // string, html; the path, name or header text of an object
    const InspectorSiteMap* site = nullptr;
    uint32_t index = 0;  // of an item
    uint64_t id = 0;     // of an item
};

// The text form of a value, as coercion to "string" gives it.
void AppendText(const Value& value, std::string& out);

enum class NodeKind : uint8_t {
    Literal,   // value
    List,      // children joined by ";"
    Or,
    And,
    Not,
    Compare,   // text: the operator
    Arith,     // text: "+", "-", "*", "/" or "&"
    NumberOf,
    Exists,
    Whose,     // children[0] filtered by children[1]
    It,
    Property,  // text: the property; children[0] the object; argument in children[1]
    Object,    // text: the inspector; arguments in children
    AsString,  // children[0]'s values as texts
    Each,      // children[1] evaluated with "it" each value of children[0]
};

struct Node {
    NodeKind kind;
    Type type = Type::Boolean;
    Type inner = Type::Boolean;
    bool plural = false;
    std::string text;
    Value value;
    std::vector<std::unique_ptr<Node>> children;
};

}  // namespace engine
