/*
 * Drives one expression from raw text to delivered results. AddText gathers the text, EndText
 * parses it, Coerce may choose the form of the results, then First evaluates everything at once
 * and Next hands out the stored values one by one. A running digest of the text and the delivered
 * values, joined with the observed inputs, becomes the fingerprint. Calls that need the tree throw
 * ParsingFailure until a parse has succeeded.
 */
#include "engine/Expression.h"

#include <cstring>

#include "engine/Evaluator.h"
#include "engine/Parser.h"

using namespace engine;

// The cast gives null when the context is null or does not also implement the interrupter, and
// evaluation then runs without interruption.
InspectorExpression::InspectorExpression(InspectorContext* context)
    : m_context(context), m_interrupter(dynamic_cast<InspectorInterrupter*>(context)) {}

void InspectorExpression::AddText(const char* bytes, uint32_t count) {
    if (count == 0) return;
    // Written as a subtraction because m_text.size() + count could wrap. The gathered text stays
    // within the limit, so the difference cannot go below zero.
    if (!bytes || count > cMaxExpressionText - m_text.size()) throw ParsingFailure();
    m_text.append(bytes, count);
}

void InspectorExpression::EndText() {
    // The old tree goes first, so a failed Parse leaves no tree behind and later calls cannot use
    // a stale one.
    m_tree.reset();
    m_coercion = Coercion::None;
    Digest digest;
    digest.Add(m_text);
    m_textDigest = digest.First();
    m_tree = Parse(m_text);
}

const Node& InspectorExpression::Tree() const {
    if (!m_tree) throw ParsingFailure();
    return *m_tree;
}

void InspectorExpression::Coerce(const char* typeName) {
    const Node& tree = Tree();
    if (!typeName) throw ConversionHasWrongType();
    ConstData name(typeName);
    // The checks use the type the parser worked out, before anything is evaluated. A timed value
    // is judged by the type it wraps.
    Type type = tree.type == Type::Timed ? tree.inner : tree.type;
    if (std::strcmp(typeName, "string") == 0) {
        m_coercion = Coercion::String;
        return;
    }
    if (std::strcmp(typeName, "boolean") == 0) {
        if (type != Type::Boolean) throw ConversionHasWrongType(name);
        m_coercion = Coercion::Boolean;
        return;
    }
    if (std::strcmp(typeName, "integer") == 0) {
        if (type != Type::Integer) throw ConversionHasWrongType(name);
        m_coercion = Coercion::Integer;
        return;
    }
    if (std::strcmp(typeName, "html") == 0) {
        bool value = type == Type::Boolean || type == Type::Integer || type == Type::String || type == Type::Html;
        if (!value) throw ConversionHasWrongType(name);
        m_coercion = Coercion::Html;
        return;
    }
    // The expression's own type name keeps its values as they are.
    if (std::strcmp(typeName, TypeName(tree.type, tree.inner)) != 0) throw ConversionHasWrongType(name);
    // Types other than boolean and integer are delivered as text.
    m_coercion =
        type == Type::Boolean ? Coercion::Boolean : (type == Type::Integer ? Coercion::Integer : Coercion::String);
}

const void* InspectorExpression::First(InspectionFingerprint* fingerprint) {
    const Node& tree = Tree();
    m_values.clear();
    m_inputs.clear();
    m_next = 0;
    m_delivered = Digest();
    m_delivered.AddNumber(m_textDigest);
    // All values are computed here, so Next observes nothing new and evaluation errors surface
    // from First.
    Evaluator(m_context, m_interrupter, m_inputs).Evaluate(tree, m_values);
    return Deliver(fingerprint);
}

const void* InspectorExpression::Next(InspectionFingerprint* fingerprint) {
    // Called only for its exception when nothing has been parsed.
    Tree();
    return Deliver(fingerprint);
}

// Returns a pointer into this object, which the next delivery of the same form overwrites, or null
// at the end of the values.
const void* InspectorExpression::Deliver(InspectionFingerprint* fingerprint) {
    const void* result = nullptr;
    if (m_next < m_values.size()) {
        const Value& value = m_values[m_next++];
        // The digest takes the raw fields and not the coerced form, and it accumulates, so a
        // fingerprint covers the values delivered so far.
        m_delivered.AddNumber(static_cast<uint64_t>(value.type));
        m_delivered.AddNumber(value.boolean);
        m_delivered.AddNumber(static_cast<uint64_t>(value.integer));
        m_delivered.AddNumber(static_cast<uint64_t>(static_cast<int64_t>(value.zone)));
        m_delivered.Add(value.text);
        switch (m_coercion) {
            case Coercion::Boolean:
                m_booleanValue = value.boolean ? 1 : 0;
                result = &m_booleanValue;
                break;
            case Coercion::Integer:
                m_integerValue = value.integer;
                result = &m_integerValue;
                break;
            default:
                m_current.clear();
                AppendText(value, m_current);
                m_stringValue = {m_current.data(), static_cast<uint32_t>(m_current.size())};
                result = &m_stringValue;
                break;
        }
    } else {
        // Marks the end, so a finished run differs from one that stopped after the same values.
        m_delivered.AddNumber(UINT64_MAX);
    }
    if (!fingerprint) return result;
    // A copy takes the inputs, which keeps them out of the running digest that the next delivery
    // continues.
    Digest digest = m_delivered;
    for (const Input& input : m_inputs) {
        digest.AddNumber(static_cast<uint64_t>(input.kind));
        digest.Add(input.key);
        digest.Add(input.observed);
    }
    *fingerprint = digest.Fingerprint();
    Remember(*fingerprint, m_textDigest, m_inputs);
    return result;
}

bool InspectorExpression::SeemsUnchanged(const InspectionFingerprint& fingerprint) {
    // The qualifier is needed: inside this method the plain name would find the member itself.
    return engine::SeemsUnchanged(fingerprint, m_context, &m_textDigest);
}

// Leaves the two digests alone, because EndText and First set them anew before they are used.
void InspectorExpression::Reset() {
    m_text.clear();
    m_tree.reset();
    m_coercion = Coercion::None;
    m_values.clear();
    m_inputs.clear();
    m_next = 0;
}

bool InspectorExpression::IsPlural() const { return Tree().plural; }

void InspectorExpression::PrecoercionTypeName(InspectorSpan* span) const {
    if (!span) return;
    const Node& tree = Tree();
    const char* name = TypeName(tree.type, tree.inner);
    // The span points at the type name's own characters, with end one past the last, and ignores
    // the coercion.
    span->begin = name;
    span->end = name + std::strlen(name);
}
