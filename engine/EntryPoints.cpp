// The sixteen exported entry points of libEngine.so. Built with
// ZIV_ENGINE_RECORDING, every call is also written as one line with its
// arguments to the file named by the environment variable
// ZIV_ENGINE_RECORD (a test aid: the agent's calling orders can be read
// back); built with ZIV_ENGINE_OMIT_SINGULAR, Is_Inspector_Expression_Singular
// is left out (a test aid: an engine the agent must refuse).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/EngineInterface.h"
#include "engine/Expression.h"
#include "engine/Fingerprints.h"
#include "engine/Observations.h"

#define ZIV_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#ifdef ZIV_ENGINE_RECORDING
// The pieces of a line, appended in order (GCC 12 warns falsely about
// "literal" + std::string at -O3).
template <typename... Pieces>
std::string Join(const Pieces&... pieces) {
    std::string line;
    (line.append(pieces), ...);
    return line;
}

// Handles are written as "h1", "h2", ... in the order they were made.
std::string HandleName(const void* handle) {
    static std::map<const void*, int> names;
    if (!handle) return "null";
    auto found = names.find(handle);
    if (found == names.end()) found = names.emplace(handle, static_cast<int>(names.size()) + 1).first;
    return Join("h", std::to_string(found->second));
}

std::string Quoted(const char* bytes, size_t count) {
    std::string text(1, '"');
    for (size_t i = 0; i < count; ++i) {
        char c = bytes[i];
        if (c == '"' || c == '\\') text += '\\';
        if (c == '\n') {
            text += "\\n";
            continue;
        }
        text += c;
    }
    text += '"';
    return text;
}

std::string Words(const InspectionFingerprint* fingerprint) {
    if (!fingerprint) return "null";
    return Join("{", std::to_string(fingerprint->words[0]), ",", std::to_string(fingerprint->words[1]), ",",
                std::to_string(fingerprint->words[2]), ",", std::to_string(fingerprint->words[3]), "}");
}

void Record(const std::string& line) {
    const char* path = std::getenv("ZIV_ENGINE_RECORD");
    if (!path) return;
    if (FILE* file = std::fopen(path, "ae")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}
#define ZIV_RECORD(line) Record(line)
#else
#define ZIV_RECORD(line) ((void)0)
#endif

}  // namespace

ZIV_ENGINE_EXPORT InspectorExpression* Create_New_Inspector_Expression(InspectorContext* context) {
    InspectorExpression* expression = new InspectorExpression(context);
    ZIV_RECORD(Join("Create_New_Inspector_Expression(", std::string(context ? "context" : "null"), ") -> ",
                    HandleName(expression)));
    return expression;
}

ZIV_ENGINE_EXPORT void Delete_Inspector_Expression(InspectorExpression* expression) {
    ZIV_RECORD(Join("Delete_Inspector_Expression(", HandleName(expression), ")"));
    delete expression;
}

ZIV_ENGINE_EXPORT void Add_Text_To_Inspector_Expression(InspectorExpression* expression, const char* bytes,
                                                        uint32_t count) {
    ZIV_RECORD(Join("Add_Text_To_Inspector_Expression(", HandleName(expression), ", ", Quoted(bytes, count), ", ",
                    std::to_string(count), ")"));
    expression->AddText(bytes, count);
}

ZIV_ENGINE_EXPORT void End_Text_Of_Inspector_Expression(InspectorExpression* expression) {
    ZIV_RECORD(Join("End_Text_Of_Inspector_Expression(", HandleName(expression), ")"));
    expression->EndText();
}

ZIV_ENGINE_EXPORT void Coerce_Inspector_Expression(InspectorExpression* expression, const char* typeName,
                                                   const char* sameTypeName) {
    ZIV_RECORD(Join("Coerce_Inspector_Expression(", HandleName(expression), ", \"", (typeName ? typeName : ""),
                    "\", \"", (sameTypeName ? sameTypeName : ""), "\")"));
    (void)sameTypeName;
    expression->Coerce(typeName);
}

ZIV_ENGINE_EXPORT const void* First_Value_Of_Inspector_Expression(InspectorExpression* expression) {
    ZIV_RECORD(Join("First_Value_Of_Inspector_Expression(", HandleName(expression), ")"));
    return expression->First(nullptr);
}

ZIV_ENGINE_EXPORT const void* Next_Value_Of_Inspector_Expression(InspectorExpression* expression) {
    ZIV_RECORD(Join("Next_Value_Of_Inspector_Expression(", HandleName(expression), ")"));
    return expression->Next(nullptr);
}

ZIV_ENGINE_EXPORT const void* First_Value_Of_Inspector_Expression_With_Fingerprint(InspectorExpression* expression,
                                                                                   InspectionFingerprint* fingerprint) {
    ZIV_RECORD(Join("First_Value_Of_Inspector_Expression_With_Fingerprint(", HandleName(expression), ", ",
                    Words(fingerprint), ")"));
    return expression->First(fingerprint);
}

ZIV_ENGINE_EXPORT const void* Next_Value_Of_Inspector_Expression_With_Fingerprint(InspectorExpression* expression,
                                                                                  InspectionFingerprint* fingerprint) {
    ZIV_RECORD(Join("Next_Value_Of_Inspector_Expression_With_Fingerprint(", HandleName(expression), ", ",
                    Words(fingerprint), ")"));
    return expression->Next(fingerprint);
}

ZIV_ENGINE_EXPORT bool Inspector_Expression_Seems_Unchanged(InspectorExpression* expression,
                                                            InspectionFingerprint fingerprint) {
    ZIV_RECORD(Join("Inspector_Expression_Seems_Unchanged(", HandleName(expression), ", ", Words(&fingerprint), ")"));
    return expression->SeemsUnchanged(fingerprint);
}

ZIV_ENGINE_EXPORT void Reset_Inspector_Expression(InspectorExpression* expression) {
    ZIV_RECORD(Join("Reset_Inspector_Expression(", HandleName(expression), ")"));
    expression->Reset();
}

ZIV_ENGINE_EXPORT void Clear_Inspector_Caches(InspectorContext* context) {
    ZIV_RECORD(Join("Clear_Inspector_Caches(", std::string(context ? "context" : "null"), ")"));
    (void)context;
    engine::ClearCaches();
}

ZIV_ENGINE_EXPORT bool Is_Inspector_Expression_Plural(InspectorExpression* expression) {
    ZIV_RECORD(Join("Is_Inspector_Expression_Plural(", HandleName(expression), ")"));
    return expression->IsPlural();
}

#ifndef ZIV_ENGINE_OMIT_SINGULAR
ZIV_ENGINE_EXPORT bool Is_Inspector_Expression_Singular(InspectorExpression* expression) {
    ZIV_RECORD(Join("Is_Inspector_Expression_Singular(", HandleName(expression), ")"));
    return !expression->IsPlural();
}
#endif

ZIV_ENGINE_EXPORT void Precoercion_Type_Name_Of_Inspector_Expression(InspectorExpression* expression,
                                                                     InspectorSpan* span) {
    ZIV_RECORD(Join("Precoercion_Type_Name_Of_Inspector_Expression(", HandleName(expression), ")"));
    expression->PrecoercionTypeName(span);
}

ZIV_ENGINE_EXPORT bool Fingerprint_Seems_Unchanged(InspectionFingerprint* fingerprint, InspectorContext* context) {
    ZIV_RECORD(
        Join("Fingerprint_Seems_Unchanged(", Words(fingerprint), ", ", std::string(context ? "context" : "null"), ")"));
    if (!fingerprint) return false;
    return engine::SeemsUnchanged(*fingerprint, context, nullptr);
}
