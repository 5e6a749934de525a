/*
 * Walks a parsed expression tree and appends the resulting values to an output list, so a singular
 * and a plural share one path. Evaluate handles the operators itself and sends properties to
 * ApplyProperty and named objects to EvaluateObject, which call back into it through Single for
 * their operands. Outside facts are read through Observed, which returns text led by a presence
 * byte and records it in the caller's input list; helpers such as Present, Lines and Field take
 * that text apart. NoSuchObject is the ordinary signal for absence, and plurals, counts and
 * existence tests catch it. The value that "it" stands for is held in m_it while a filter or a
 * per-value loop runs.
 */
#include "engine/Evaluator.h"

#include <cinttypes>
#include <cstdio>
#include <algorithm>
#include <new>
#include <optional>

#include "engine/CallbackProbe.h"
#include "engine/TimeText.h"

namespace engine {

namespace {

// An error whose text the expression chose, raised as the interface's
// InspectorDefinedError.
class EngineDefinedError : public InspectorDefinedError {
public:
    explicit EngineDefinedError(const std::string& text) : m_text(ConstData(text.c_str())) {}
    ConstData GetErrorText() const noexcept override { return m_text.Text(); }
    ZIV_EXCEPTION_NAME(EngineDefinedError)

private:
    InspectorExceptionText<255> m_text;
};

// The first byte of an observation says whether the thing exists and the rest is its payload:
// "1abc" is present with payload "abc", which callers take with substr(1). An empty observation
// counts as absent.
bool Present(const std::string& observed) { return !observed.empty() && observed[0] == '1'; }

// The field at index of an observed network line "a,b,c"; an empty or
// missing field does not exist.
std::string Field(const std::string& line, size_t index) {
    // Skips index commas, then cuts up to the next one. For "a,b,c" and index 1 the first comma is
    // at 0+1, so at becomes 2, end is 3 and the result is "b".
    size_t at = 0;
    for (size_t i = 0; i < index; ++i) {
        at = line.find(',', at);
        // The line has fewer fields than index asks for.
        if (at == std::string::npos) throw NoSuchObject();
        ++at;
    }
    const size_t end = line.find(',', at);
    // The last field has no comma after it, so it runs to the end of the line.
    std::string field = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (field.empty()) throw NoSuchObject();
    return field;
}

// The lines of an observation after its presence byte.
std::vector<std::string> Lines(const std::string& observed) {
    std::vector<std::string> lines;
    // Starting at 1 skips the presence byte without testing it, so a bare "0" or an empty
    // observation gives no lines. Callers that must tell absence from an empty list check Present
    // themselves.
    size_t at = 1;
    while (at < observed.size()) {
        size_t end = observed.find('\n', at);
        if (end == std::string::npos) end = observed.size();
        lines.push_back(observed.substr(at, end - at));
        // Steps over the newline. A newline at the very end adds no empty line, so "1a\nb\n" gives
        // "a" and "b", while an empty line in the middle is kept.
        at = end + 1;
    }
    return lines;
}

// A part of a version: its digits compared as a number of any size
// (leading zeros dropped, then the longer is the larger), any other text as
// text.
int ComparePart(std::string a, std::string b) {
    auto digits = [](const std::string& part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
    };
    // One part with a non-digit is enough to compare both as text, so "10" against "8a" is ordered
    // by characters and comes out smaller.
    if (!digits(a) || !digits(b)) return a.compare(b);
    // A part of zeros alone makes find_first_not_of return npos; min turns that into the full
    // size, so "000" becomes empty and equals "0", which is emptied the same way.
    a.erase(0, std::min(a.find_first_not_of('0'), a.size()));
    b.erase(0, std::min(b.find_first_not_of('0'), b.size()));
    // Without leading zeros the longer number is the larger: "10" beats "9" by length, with no
    // conversion that could overflow. Equal lengths can then be compared as text.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

std::vector<std::string> VersionParts(const std::string& text) {
    std::vector<std::string> parts;
    // Empty text gives no parts, whereas the loop below would have given one empty part. With no
    // parts to compare, CompareVersions returns 0.
    if (text.empty()) return parts;
    size_t at = 0;
    while (true) {
        size_t dot = text.find('.', at);
        // Adjacent dots or a dot at the end give empty parts: "7." becomes "7" and "".
        parts.push_back(text.substr(at, dot == std::string::npos ? std::string::npos : dot - at));
        if (dot == std::string::npos) return parts;
        at = dot + 1;
    }
}

// Dotted versions compare part by part over the parts both give, as the
// agent's own versions do: "7.1" equals "7.1.8.13".
int CompareVersions(const std::string& a, const std::string& b) {
    const std::vector<std::string> left = VersionParts(a);
    const std::vector<std::string> right = VersionParts(b);
    for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const int order = ComparePart(left[i], right[i]);
        // ComparePart may return any positive or negative number from a text comparison, so the
        // sign is reduced to -1 or 1. The first part that differs decides.
        if (order != 0) return order < 0 ? -1 : 1;
    }
    return 0;
}

// Returns a negative number, zero or a positive number. The left value chooses the field to
// compare, except that a Version on either side makes both texts compare as versions, so a plain
// string can be set against a version.
int Compare(const Value& a, const Value& b) {
    // A Timed value keeps its real type in inner, and that type decides which field holds the
    // data.
    Type type = a.type == Type::Timed ? a.inner : a.type;
    if (a.type == Type::Version || b.type == Type::Version) return CompareVersions(a.text, b.text);
    if (type == Type::Integer || type == Type::Time || type == Type::Interval) {
        // Compared rather than subtracted, because the difference of two 64-bit integers can
        // overflow.
        return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
    }
    if (type == Type::Boolean) return static_cast<int>(a.boolean) - static_cast<int>(b.boolean);
    return a.text.compare(b.text);
}

// The three text operators read the text fields directly and hold for an empty right side. The
// others turn the sign from Compare into a truth value, and the last return serves ">=".
bool Relate(const std::string& op, const Value& a, const Value& b) {
    if (op == "contains") return a.text.find(b.text) != std::string::npos;
    if (op == "starts with") return a.text.compare(0, b.text.size(), b.text) == 0;
    if (op == "ends with") {
        // The size test must come first: without it the unsigned subtraction on the next line
        // would wrap when the suffix is longer than the text.
        return a.text.size() >= b.text.size() &&
               a.text.compare(a.text.size() - b.text.size(), b.text.size(), b.text) == 0;
    }
    int order = Compare(a, b);
    if (op == "=") return order == 0;
    if (op == "!=") return order != 0;
    if (op == "<") return order < 0;
    if (op == "<=") return order <= 0;
    if (op == ">") return order > 0;
    return order >= 0;
}

Value Boolean(bool b) {
    Value value;
    value.type = Type::Boolean;
    value.boolean = b;
    return value;
}

Value Integer(int64_t i) {
    Value value;
    value.type = Type::Integer;
    value.integer = i;
    return value;
}

Value Text(Type type, std::string text) {
    Value value;
    value.type = type;
    value.text = std::move(text);
    return value;
}

// The instant is in microseconds. The zone travels beside it and plays no part in Compare, so the
// same instant seen in two zones is equal.
Value Time(int64_t microseconds, int32_t zone) {
    Value value;
    value.type = Type::Time;
    value.integer = microseconds;
    value.zone = zone;
    return value;
}

// Signed overflow is undefined in C++, so each operator is checked before or during the
// calculation and a result that does not fit raises OperationNotDefined with the operator as its
// text.
int64_t Arithmetic(const std::string& op, int64_t a, int64_t b) {
    int64_t result = 0;
    bool overflow = false;
    if (op == "+") {
        overflow = __builtin_add_overflow(a, b, &result);
    } else if (op == "-") {
        overflow = __builtin_sub_overflow(a, b, &result);
    } else if (op == "*") {
        overflow = __builtin_mul_overflow(a, b, &result);
    } else if (op == "mod") {
        overflow = b == 0;
        // INT64_MIN % -1 overflows in C++ although the remainder is 0, so a divisor of -1 is
        // answered without dividing. Otherwise the remainder takes the sign of the left side: -7
        // mod 2 is -1.
        if (!overflow) result = b == -1 ? 0 : a % b;
    } else {
        // Besides zero, the one quotient that does not fit is INT64_MIN / -1. Division drops the
        // fraction toward zero, so -7 / 2 is -3.
        overflow = b == 0 || (a == INT64_MIN && b == -1);
        if (!overflow) result = a / b;
    }
    if (overflow) throw OperationNotDefined(ConstData(op.c_str()));
    return result;
}

}  // namespace

// Does not return: each path ends in a throw. The payload may be null; then the text is empty and
// the number is 0.
void RaiseNamed(const std::string& name, const Value* payload) {
    std::string text;
    if (payload) AppendText(*payload, text);
    ConstData data(text.c_str());
    // Only an Integer payload supplies a number. A payload of another type still supplies its
    // text, and TupleIndexOutOfRange then gets 0.
    int64_t number = payload && payload->type == Type::Integer ? payload->integer : 0;
    if (name == "bad_alloc") throw std::bad_alloc();
    if (name == "InspectorInterruption") throw InspectorInterruption();
    if (name == "SingularExpressionRequired") throw SingularExpressionRequired();
    if (name == "BooleanExpressionRequired") throw BooleanExpressionRequired();
    if (name == "IncompatibleTypes") throw IncompatibleTypes();
    if (name == "ItUsedWithoutWhose") throw ItUsedWithoutWhose();
    if (name == "OperationNotDefined") throw OperationNotDefined(data);
    if (name == "ParsingFailure") throw ParsingFailure();
    if (name == "WordTooLong") throw WordTooLong();
    if (name == "PhraseTooLong") throw PhraseTooLong();
    if (name == "StringConstantTooLong") throw StringConstantTooLong();
    if (name == "UnfinishedStringConstant") throw UnfinishedStringConstant();
    if (name == "StringEncodingError") throw StringEncodingError();
    if (name == "IntegerConstantTooLarge") throw IntegerConstantTooLarge();
    if (name == "InvalidOperator") throw InvalidOperator();
    if (name == "UnexpectedCharacter") throw UnexpectedCharacter();
    if (name == "TupleIndexOutOfRange") throw TupleIndexOutOfRange(number);
    if (name == "TupleIndexNotAnIntegerLiteral") throw TupleIndexNotAnIntegerLiteral();
    if (name == "ConversionHasWrongType") throw ConversionHasWrongType(data);
    if (name == "ArgumentDoesNotExist") throw ArgumentDoesNotExist();
    if (name == "ArgumentNotUnique") throw ArgumentNotUnique();
    if (name == "ValueNotConverted") throw ValueNotConverted();
    if (name == "NoInspectorContext") throw NoInspectorContext();
    if (name == "UserDefinedInspectionError") throw UserDefinedInspectionError(data);
    if (name == "InspectorDefinedError") throw EngineDefinedError(text);
    if (name == "CannotEvaluateNow") throw CannotEvaluateNow();
    // The name "NoSuchObject" has no test of its own and arrives here along with the unknown
    // names.
    throw NoSuchObject();
}

// Called before each observation and for each value of a filter or per-value loop, so that long
// work can be stopped between steps. Without an interrupter it does nothing.
void Evaluator::Tick() {
    if (m_interrupter && !m_interrupter->TooSoon()) m_interrupter->ThrowInterruptingEvent();
}

// The recording happens before the caller looks at the presence byte, so the absence of a thing is
// an input too and enters the fingerprint. If Tick or Observe throws, nothing is recorded for this
// request.
std::string Evaluator::Observed(InputKind kind, const std::string& key) {
    Tick();
    std::string observed = Observe(m_context, kind, key, true);
    m_inputs.push_back({kind, key, observed});
    return observed;
}

// Reduces an operand to exactly one value. The operand is evaluated in full first, so several
// values are noticed only after all of them have been computed.
Value Evaluator::Single(const Node& node) {
    std::vector<Value> values;
    Evaluate(node, values);
    if (values.empty()) throw NoSuchObject();
    if (values.size() > 1) throw ArgumentNotUnique();
    return std::move(values.front());
}

// Only appends to out and leaves what is already there, which lets lists and nested nodes share
// one vector. When it throws, out may hold part of the values.
void Evaluator::Evaluate(const Node& node, std::vector<Value>& out) {
    switch (node.kind) {
        case NodeKind::Literal:
            out.push_back(node.value);
            return;
        case NodeKind::List:
            for (const auto& child : node.children) Evaluate(*child, out);
            return;
        case NodeKind::Or:
            // The right side is skipped when the left is true. Its inputs are then not observed or
            // recorded, and an error in it does not surface.
            out.push_back(Boolean(Single(*node.children[0]).boolean || Single(*node.children[1]).boolean));
            return;
        case NodeKind::And:
            // As with Or, but the right side is skipped when the left is false, so a condition on
            // the left can guard an expression on the right that would throw.
            out.push_back(Boolean(Single(*node.children[0]).boolean && Single(*node.children[1]).boolean));
            return;
        case NodeKind::Not:
            out.push_back(Boolean(!Single(*node.children[0]).boolean));
            return;
        case NodeKind::Compare: {
            // Both sides are evaluated, left first, before the operator is looked at, so a missing
            // operand raises NoSuchObject whatever the operator is.
            Value a = Single(*node.children[0]);
            Value b = Single(*node.children[1]);
            out.push_back(Boolean(Relate(node.text, a, b)));
            return;
        }
        case NodeKind::Arith: {
            Value a = Single(*node.children[0]);
            Value b = Single(*node.children[1]);
            // Concatenation joins the text fields and must leave before the integer path below.
            if (node.text == "&") {
                out.push_back(Text(Type::String, a.text + b.text));
                return;
            }
            // Times and intervals reckon in microseconds; a time keeps the
            // zone it is seen in.
            Value result = Integer(Arithmetic(node.text, a.integer, b.integer));
            // The result type comes from the node and is not derived from the operands here: a
            // difference of two times uses the same integer subtraction as one of two integers.
            result.type = node.type;
            // Either operand may be the time, as in time + interval or interval + time, so the
            // zone is taken from the one that is.
            if (node.type == Type::Time) result.zone = a.type == Type::Time ? a.zone : b.zone;
            out.push_back(std::move(result));
            return;
        }
        case NodeKind::AsString: {
            // Each value becomes one string, so a plural stays a plural of the same length and an
            // empty one stays empty.
            std::vector<Value> values;
            Evaluate(*node.children[0], values);
            for (const Value& value : values) {
                std::string text;
                AppendText(value, text);
                out.push_back(Text(Type::String, std::move(text)));
            }
            return;
        }
        case NodeKind::NumberOf: {
            std::vector<Value> values;
            // Values gathered before the exception are dropped as well, so a list whose third
            // member does not exist counts 0 and not 2. Exceptions of unrelated types pass
            // through.
            try {
                Evaluate(*node.children[0], values);
            } catch (const NoSuchObject&) {
                // A singular that does not exist counts as none.
                values.clear();
            }
            out.push_back(Integer(static_cast<int64_t>(values.size())));
            return;
        }
        case NodeKind::Exists: {
            // Evaluate is used here and not Single, so several values count as existing and do not
            // raise ArgumentNotUnique.
            std::vector<Value> values;
            try {
                Evaluate(*node.children[0], values);
            } catch (const NoSuchObject&) {
                // What does not exist is what this asks about.
                values.clear();
            }
            out.push_back(Boolean(!values.empty()));
            return;
        }
        case NodeKind::Whose: {
            // The candidates go into a vector of their own because m_it points into it. Pointing
            // into out would be unsafe, since a push_back can move its elements.
            std::vector<Value> values;
            Evaluate(*node.children[0], values);
            // Filters can nest, so the enclosing "it" is kept and put back after each test of the
            // condition.
            const Value* saved = m_it;
            for (const Value& value : values) {
                Tick();
                m_it = &value;
                // The condition sees the candidate through m_it and must give exactly one value.
                bool keep = Single(*node.children[1]).boolean;
                m_it = saved;
                if (keep) out.push_back(value);
            }
            return;
        }
        case NodeKind::Each: {
            std::vector<Value> values;
            // Works like the filter above, but what is appended is the result of the second child
            // for each value, not the value itself. One value may contribute several results or
            // none.
            Evaluate(*node.children[0], values);
            const Value* saved = m_it;
            for (const Value& value : values) {
                Tick();
                m_it = &value;
                // Of a singular, a missing result is an error and ends the evaluation.
                if (!node.plural) {
                    Evaluate(*node.children[1], out);
                    continue;
                }
                try {
                    Evaluate(*node.children[1], out);
                } catch (const NoSuchObject&) {
                    // Of a plural, the values for which it does not exist are left out.
                }
            }
            m_it = saved;
            return;
        }
        case NodeKind::It:
            if (!m_it) throw ItUsedWithoutWhose();
            // Appends a copy, because the value belongs to the loop that set m_it and may still be
            // needed there.
            out.push_back(*m_it);
            return;
        case NodeKind::Property: {
            std::vector<Value> objects;
            Evaluate(*node.children[0], objects);
            // The argument is handed on as a node and not as a value, so a property that uses it
            // evaluates it again for each object.
            const Node* argument = node.children.size() > 1 ? node.children[1].get() : nullptr;
            for (const Value& object : objects) {
                if (!node.plural) {
                    ApplyProperty(node, object, argument, out);
                    continue;
                }
                try {
                    ApplyProperty(node, object, argument, out);
                } catch (const NoSuchObject&) {
                    // Of a plural, the objects without the property are left out.
                }
            }
            return;
        }
        case NodeKind::Object:
            EvaluateObject(node, out);
            return;
    }
}

// Chooses the property by name in a chain of tests. Some properties read what the object already
// carries in its fields; others observe afresh, and then the object may only supply the key. The
// order matters for "address", which is tested twice, and for the header lookup at the end, which
// takes each name not matched before it.
void Evaluator::ApplyProperty(const Node& node, const Value& object, const Node* argument, std::vector<Value>& out) {
    const std::string& name = node.text;
    if (name == "name") {
        if (object.type != Type::File) {
            out.push_back(Text(Type::String, object.text));
            return;
        }
        // A file carries its full path, so its name is what follows the last slash: "/etc/hosts"
        // gives "hosts". A path without a slash is returned whole.
        size_t slash = object.text.rfind('/');
        out.push_back(Text(Type::String, slash == std::string::npos ? object.text : object.text.substr(slash + 1)));
        return;
    }
    if (name == "release") {
        std::vector<std::string> lines = Lines(Observed(InputKind::OperatingSystem, ""));
        // The observation's first line is the system's name, which EvaluateObject uses, and the
        // second is the release.
        if (lines.size() < 2) throw NoSuchObject();
        out.push_back(Text(Type::String, lines[1]));
        return;
    }
    if (name == "size" || name == "modification time") {
        std::string observed = Observed(InputKind::File, object.text);
        // The file was present when the object was made but is observed again here, so it can have
        // gone since.
        if (!Present(observed)) throw NoSuchObject();
        size_t space = observed.find(' ');
        // The payload is "<size> <modification time>". With "11024 99" the space is at 5, so the
        // size is the 4 characters from index 1, "1024", and the time is "99".
        std::string field = name == "size" ? observed.substr(1, space - 1) : observed.substr(space + 1);
        out.push_back(Integer(std::stoll(field)));
        return;
    }
    if (name == "sha1") {
        std::string observed = Observed(InputKind::Sha1, object.text);
        out.push_back(Text(Type::String, observed.substr(1)));
        return;
    }
    if (name == "id") {
        out.push_back(Integer(static_cast<int64_t>(object.id)));
        return;
    }
    if (name == "relevant") {
        out.push_back(Boolean(object.boolean));
        return;
    }
    if (name == "length") {
        // The length counts bytes, so a character encoded in several bytes counts several times.
        out.push_back(Integer(static_cast<int64_t>(object.text.size())));
        return;
    }
    if (name == "active count" || name == "first active count" || name == "active start time") {
        // The observed fields: run count, try count, try start.
        int64_t runs = 0, tries = 0, start = 0;
        // The counts were stored in the object's text when the action was looked up, so nothing is
        // observed here. Fields that cannot be read keep the 0 they started with.
        std::sscanf(object.text.c_str(), "%" SCNd64 " %" SCNd64 " %" SCNd64, &runs, &tries, &start);
        if (name == "active count") {
            out.push_back(Integer(runs));
        } else if (name == "first active count") {
            out.push_back(Integer(tries));
        } else {
            // An action never tried has no start.
            if (start == 0) throw NoSuchObject();
            out.push_back(Time(start, 0));
        }
        return;
    }
    if (name == "locked") {
        // The first "1" is the presence byte and the second the state. An absent lock therefore
        // gives false and not NoSuchObject.
        out.push_back(Boolean(Observed(InputKind::ActionLock, "") == "11"));
        return;
    }
    if (name == "first") {
        const int64_t count = Single(*argument).integer;
        // Must come before the cast to unsigned below, which would turn a negative count into a
        // huge one and report a missing object instead of an undefined operation.
        if (count < 0) throw OperationNotDefined(ConstData("first"));
        // A text shorter than that has no first n characters.
        if (static_cast<uint64_t>(count) > object.text.size()) throw NoSuchObject();
        // Counts bytes: the first 3 of "abcd" is "abc", and the first 0 is an empty string, which
        // still exists.
        out.push_back(Text(Type::String, object.text.substr(0, static_cast<size_t>(count))));
        return;
    }
    if (name == "boot time") {
        std::string observed = Observed(InputKind::BootTime, "");
        if (!Present(observed)) throw NoSuchObject();
        out.push_back(Time(std::stoll(observed.substr(1)), 0));
        return;
    }
    if (name == "version") {
        std::string observed = Observed(InputKind::ClientVersion, "");
        if (!Present(observed)) throw NoSuchObject();
        // Typed as Version and not String so that Compare orders it part by part.
        out.push_back(Text(Type::Version, observed.substr(1)));
        return;
    }
    if (name == "ip interface" || name == "adapter") {
        const bool interfaces = name == "ip interface";
        // One observation supplies the whole list, and each line becomes one object that carries
        // its comma-separated fields as text. An absent observation gives no values and no
        // exception.
        for (std::string& line : Lines(Observed(interfaces ? InputKind::IpInterfaces : InputKind::Adapters, ""))) {
            out.push_back(Text(interfaces ? Type::IpInterface : Type::Adapter, std::move(line)));
        }
        return;
    }
    if (name == "mac address" || name == "cidr string" || name == "loopback" ||
        (name == "address" && object.type == Type::IpInterface)) {
        // An interface line is ordered mac address, cidr string, address, loopback. An adapter
        // line also starts with its mac address, so index 0 serves both types. Field raises
        // NoSuchObject for one that is empty.
        const std::string field = Field(object.text, name == "mac address" ? 0 : name == "cidr string" ? 1
                                                                               : name == "address"   ? 2
                                                                                                     : 3);
        if (name == "loopback") {
            out.push_back(Boolean(field == "1"));
            return;
        }
        out.push_back(Text(Type::String, field));
        return;
    }
    if (name == "subnet mask") {
        // In an adapter line the fields after the mac address are the subnet mask at 1 and the
        // gateway list at 2.
        out.push_back(Text(Type::String, Field(object.text, 1)));
        return;
    }
    if (name == "gateway list") {
        out.push_back(Text(Type::GatewayList, Field(object.text, 2)));
        return;
    }
    if (name == "address") {
        // Of a gateway list: each gateway.
        size_t at = 0;
        // Splits on spaces and skips empty stretches, so "a  b" gives "a" and "b". An empty list
        // gives no values.
        while (at < object.text.size()) {
            size_t end = object.text.find(' ', at);
            if (end == std::string::npos) end = object.text.size();
            if (end > at) out.push_back(Text(Type::String, object.text.substr(at, end - at)));
            at = end + 1;
        }
        return;
    }
    // header "field" of an item
    std::string field = Single(*argument).text;
    // The key joins the item's index and the header name with a newline, for example "2\nSubject",
    // so the end of the number is unambiguous.
    std::string observed = Observed(InputKind::Header, std::to_string(object.index) + "\n" + field);
    if (!Present(observed)) throw NoSuchObject();
    out.push_back(Text(Type::String, observed.substr(1)));
}

// Makes the objects an expression starts from. Most carry in text what their properties need
// later, such as a path, a name or an observed line. As in ApplyProperty, the last form takes each
// name that no test matched.
void Evaluator::EvaluateObject(const Node& node, std::vector<Value>& out) {
    const std::string& name = node.text;
    if (name == "file") {
        std::string path = Single(*node.children[0]).text;
        if (!Present(Observed(InputKind::File, path))) throw NoSuchObject();
        // The object keeps only the path. Its size and time are observed when they are asked for.
        out.push_back(Text(Type::File, path));
        return;
    }
    if (name == "operating system") {
        std::vector<std::string> lines = Lines(Observed(InputKind::OperatingSystem, ""));
        if (lines.empty()) throw NoSuchObject();
        out.push_back(Text(Type::OperatingSystem, lines[0]));
        return;
    }
    if (name == "processes" || name == "sites") {
        bool processes = name == "processes";
        // No presence check is made, so an absent list behaves like an empty one. The items
        // further down differ: their absence raises NoSuchObject.
        for (std::string& line : Lines(Observed(processes ? InputKind::Processes : InputKind::Sites, ""))) {
            out.push_back(Text(processes ? Type::Process : Type::Site, std::move(line)));
        }
        return;
    }
    if (name == "application events") {
        std::string application = Single(*node.children[0]).text;
        for (const std::string& line : Lines(Observed(InputKind::AppEvents, application))) {
            out.push_back(Time(std::stoll(line), 0));
        }
        return;
    }
    if (name == "process") {
        std::string process = Single(*node.children[0]).text;
        if (!Present(Observed(InputKind::ProcessByName, process))) throw NoSuchObject();
        // The text is the name that was asked for, not something taken from the observation.
        out.push_back(Text(Type::Process, process));
        return;
    }
    if (name == "current site") {
        std::string observed = Observed(InputKind::CurrentSite, "");
        if (!Present(observed)) throw NoSuchObject();
        out.push_back(Text(Type::Site, observed.substr(1)));
        return;
    }
    if (name == "items" || name == "relevant items") {
        std::string observed = Observed(InputKind::Items, name == "items" ? "all" : "relevant");
        if (!Present(observed)) throw NoSuchObject();
        for (const std::string& line : Lines(observed)) {
            Value item;
            item.type = Type::Item;
            // A line reads "<index> <id> <relevant>". For "3 1207 1" the spaces are at 1 and 6, so
            // the index is 3, the id is the 4 characters from 2, "1207", and the item is relevant.
            size_t first = line.find(' ');
            size_t second = line.find(' ', first + 1);
            item.index = static_cast<uint32_t>(std::stoul(line.substr(0, first)));
            item.id = std::stoull(line.substr(first + 1, second - first - 1));
            item.boolean = line.substr(second + 1) == "1";
            out.push_back(std::move(item));
        }
        return;
    }
    if (name == "setting" || name == "world") {
        std::string key = Single(*node.children[0]).text;
        std::string observed = Observed(name == "setting" ? InputKind::Setting : InputKind::World, key);
        if (!Present(observed)) throw NoSuchObject();
        out.push_back(Text(Type::String, observed.substr(1)));
        return;
    }
    if (name == "wake on lan subnet") {
        std::string observed = Observed(InputKind::WakeOnLan, "");
        if (!Present(observed)) throw NoSuchObject();
        out.push_back(Text(Type::String, observed.substr(1)));
        return;
    }
    if (name == "network") {
        // Nothing is observed for the network itself; its text stays empty and the properties
        // asked of it do the observing.
        out.push_back(Text(Type::Network, ""));
        return;
    }
    if (name == "main gather service" || name == "relay service") {
        if (!Present(Observed(InputKind::Service, name))) throw NoSuchObject();
        out.push_back(Text(Type::Service, name));
        return;
    }
    if (name == "callback probe") {
        // The probe is called directly and not through Observed, so its lines are not recorded as
        // inputs here.
        for (std::string& line : ProbeCallbacks(m_context)) out.push_back(Text(Type::String, std::move(line)));
        return;
    }
    if (name == "action" || name == "active action") {
        std::string key = name == "active action" ? "active" : "current";
        // An explicit id replaces the word "current" or "active" as the key. The cast prints the
        // id as an unsigned number, matching the unsigned id that items carry.
        if (!node.children.empty()) key = std::to_string(static_cast<uint64_t>(Single(*node.children[0]).integer));
        std::string observed = Observed(InputKind::Action, key);
        if (!Present(observed)) throw NoSuchObject();
        out.push_back(Text(Type::Action, observed.substr(1)));
        return;
    }
    if (name == "now") {
        // "<microseconds> <zone offset>"
        std::string observed = Observed(InputKind::Now, "");
        // With "1500 60" the space is at 4, so the time is the 3 characters after the presence
        // byte, "500", and the zone is 60.
        size_t space = observed.find(' ');
        out.push_back(Time(std::stoll(observed.substr(1, space - 1)),
                           static_cast<int32_t>(std::stol(observed.substr(space + 1)))));
        return;
    }
    if (name == "local time") {
        const std::string text = Single(*node.children[0]).text;
        // The lambda captures nothing and reaches the evaluator through state. Going through
        // Observed means that each zone offset used to read the text is recorded as an input.
        auto zoneAt = [](int64_t instant, void* state) {
            std::string observed = static_cast<Evaluator*>(state)->Observed(InputKind::ZoneOffset,
                                                                            std::to_string(instant));
            return static_cast<int32_t>(std::stol(observed.substr(1)));
        };
        const std::optional<ReadTime> time = ReadTimeText(text, zoneAt, this);
        // Text that cannot be read as a time counts as a missing object, so "exists" can test it.
        if (!time) throw NoSuchObject();
        out.push_back(Time(time->microseconds, time->zoneOffset));
        return;
    }
    if (name == "apparent registration server time") {
        out.push_back(Time(std::stoll(Observed(InputKind::ServerTime, "").substr(1)), 0));
        return;
    }
    if (name == "current user") {
        std::string observed = Observed(InputKind::CurrentUser, "");
        if (!Present(observed)) throw NoSuchObject();
        out.push_back(Text(Type::User, observed.substr(1)));
        return;
    }
    if (name == "client") {
        out.push_back(Text(Type::Client, ""));
        return;
    }
    if (name == "action lock state") {
        out.push_back(Text(Type::ActionLockState, ""));
        return;
    }
    if (name == "html") {
        out.push_back(Text(Type::Html, Single(*node.children[0]).text));
        return;
    }
    if (name == "timed") {
        // Only the type is wrapped: the data fields stay as they were, and inner remembers how to
        // read them.
        Value value = Single(*node.children[0]);
        value.inner = value.type;
        value.type = Type::Timed;
        out.push_back(std::move(value));
        return;
    }
    // throw "ClassName" [payload]
    std::string className = Single(*node.children[0]).text;
    // RaiseNamed does not return, so the line below is reached only when there is a payload.
    if (node.children.size() < 2) RaiseNamed(className, nullptr);
    Value payload = Single(*node.children[1]);
    RaiseNamed(className, &payload);
}

}  // namespace engine
