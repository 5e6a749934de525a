// EngineInterface: everything the agent and the relevance engine library
// (libEngine.so) share, and the only header of the agent that the engine
// includes: the sixteen entry points, the value and fingerprint records, the
// evaluation context with its facets and its table of callbacks, and the
// engine's exception classes.
//
// The exception classes, the facets and the context are defined here once,
// with inline members only and default visibility, so their run-time type
// information is the same on both sides of dlopen: the agent catches by
// type what the engine throws, and the engine finds a facet of the agent's
// context by dynamic_cast. The only other headers used are the root
// exception, the byte span and the cryptographic records
// (InspectorCryptoRecords.h), all usable without linking agent code.
//
// Ownership: the agent owns the context (and everything its callbacks
// return); the engine owns expression handles and the value records it
// returns. Everything here is used on the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma GCC visibility push(default)

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "engine/InspectorCryptoRecords.h"

// ---------------------------------------------------------------------------
// Exceptions the engine throws (and the agent's callbacks may throw into it).

// Ends a running evaluation on behalf of the agent (its ControlAction derives
// from it); the engine lets it pass untouched.
ZIV_EXCEPTION_CLASS(InspectorInterruption, DebuggableException);

// Parsing.
ZIV_EXCEPTION_CLASS(SingularExpressionRequired, DebuggableException);
ZIV_EXCEPTION_CLASS(BooleanExpressionRequired, DebuggableException);
ZIV_EXCEPTION_CLASS(IncompatibleTypes, DebuggableException);
ZIV_EXCEPTION_CLASS(ItUsedWithoutWhose, DebuggableException);
ZIV_EXCEPTION_CLASS(ParsingFailure, DebuggableException);
ZIV_EXCEPTION_CLASS(WordTooLong, DebuggableException);
ZIV_EXCEPTION_CLASS(PhraseTooLong, DebuggableException);
ZIV_EXCEPTION_CLASS(StringConstantTooLong, DebuggableException);
ZIV_EXCEPTION_CLASS(UnfinishedStringConstant, DebuggableException);
ZIV_EXCEPTION_CLASS(StringEncodingError, DebuggableException);
ZIV_EXCEPTION_CLASS(IntegerConstantTooLarge, DebuggableException);
ZIV_EXCEPTION_CLASS(InvalidOperator, DebuggableException);
ZIV_EXCEPTION_CLASS(UnexpectedCharacter, DebuggableException);
ZIV_EXCEPTION_CLASS(TupleIndexNotAnIntegerLiteral, DebuggableException);

// A short text carried by an exception: copied in at the throw (cut to its
// capacity), so every copy says the same.
template <uint32_t N>
class InspectorExceptionText {
public:
    InspectorExceptionText() { m_text[0] = '\0'; }
    explicit InspectorExceptionText(ConstData text) {
        uint32_t length = text.Length() < N ? text.Length() : N;
        if (length) std::memcpy(m_text, text.Start(), length);
        m_text[length] = '\0';
        m_length = length;
    }
    const char* CString() const noexcept { return m_text; }
    ConstData Text() const noexcept { return ConstData(reinterpret_cast<const byte*>(m_text), m_length); }

private:
    char m_text[N + 1];
    uint32_t m_length = 0;
};

// An operator applied to operands it is not defined for (parsing and
// coercion); carries the operator's text ("+", "as boolean", ...).
class OperationNotDefined : public DebuggableException {
public:
    explicit OperationNotDefined(ConstData operatorText = ConstData()) : m_operator(operatorText) {}
    ZIV_EXCEPTION_NAME(OperationNotDefined)
    const char* OperatorText() const noexcept { return m_operator.CString(); }

private:
    InspectorExceptionText<63> m_operator;
};

// A tuple item index past the tuple's end; carries the index.
class TupleIndexOutOfRange : public DebuggableException {
public:
    explicit TupleIndexOutOfRange(int64_t index = 0) : m_index(index) {}
    ZIV_EXCEPTION_NAME(TupleIndexOutOfRange)
    int64_t Index() const noexcept { return m_index; }

private:
    int64_t m_index;
};

// Coercion to a type the expression's values cannot take; carries the text
// of the conversion's type.
class ConversionHasWrongType : public DebuggableException {
public:
    explicit ConversionHasWrongType(ConstData typeText = ConstData()) : m_type(typeText) {}
    ZIV_EXCEPTION_NAME(ConversionHasWrongType)
    const char* TypeText() const noexcept { return m_type.CString(); }

private:
    InspectorExceptionText<63> m_type;
};

// Evaluation.
ZIV_EXCEPTION_CLASS(ArgumentDoesNotExist, DebuggableException);
ZIV_EXCEPTION_CLASS(ArgumentNotUnique, DebuggableException);
ZIV_EXCEPTION_CLASS(ValueNotConverted, DebuggableException);
// An evaluation needed a context (or a facet of it) that was not given.
ZIV_EXCEPTION_CLASS(NoInspectorContext, DebuggableException);
ZIV_EXCEPTION_CLASS(CannotEvaluateNow, DebuggableException);
// The object an inspector names does not exist (a missing file, setting, ...).
ZIV_EXCEPTION_CLASS(NoSuchObject, DebuggableException);

// An error whose text the expression chose: a 32-bit length and the bytes.
class UserDefinedInspectionError : public DebuggableException {
public:
    static constexpr uint32_t cCapacity = 255;
    explicit UserDefinedInspectionError(ConstData text = ConstData()) {
        m_length = text.Length() < cCapacity ? text.Length() : cCapacity;
        if (m_length) std::memcpy(m_text, text.Start(), m_length);
    }
    ZIV_EXCEPTION_NAME(UserDefinedInspectionError)
    uint32_t Length() const noexcept { return m_length; }
    ConstData Text() const noexcept { return ConstData(m_text, m_length); }

private:
    uint32_t m_length = 0;
    byte m_text[cCapacity] = {};
};

// An error whose text is chosen by whoever raises it (an inspector or a
// callback of the agent); GetErrorText is what the user sees, with nothing
// before it. The base gives the empty text.
class InspectorDefinedError : public DebuggableException {
public:
    virtual ConstData GetErrorText() const noexcept { return ConstData(); }
    ZIV_EXCEPTION_NAME(InspectorDefinedError)
};

// ---------------------------------------------------------------------------
// Records passed at the entry points.

// Sixteen opaque bytes that the engine fills while it delivers values.
// {0, 1, 1, 1} marks a guard that was never evaluated; the engine never
// produces it and always reports it as changed.
struct InspectionFingerprint {
    uint32_t words[4];
};
inline bool operator==(const InspectionFingerprint& a, const InspectionFingerprint& b) {
    return std::memcmp(a.words, b.words, sizeof a.words) == 0;
}
constexpr InspectionFingerprint cUnevaluatedFingerprint = {{0, 1, 1, 1}};

// A value after coercion to "string": the bytes (not NUL-terminated) and
// their count.
struct InspectorStringValue {
    const char* bytes;
    uint32_t length;
};

// A byte span {begin, end} the engine fills (the precoercion type name) or
// reads (header texts of the content-item callbacks).
struct InspectorSpan {
    const char* begin;
    const char* end;
};

// ---------------------------------------------------------------------------
// Records filled by the agent's callbacks (their layouts are the engine's).

struct InspectorKestleData {
    uint8_t relevant;
    uint32_t index;        // input: where to start looking; output: the item found
    uint64_t id;
    uint32_t headerSize;
    char* headerBuffer;    // the engine's, headerSize bytes
    uint8_t unavailable;   // when set, the header callbacks refuse
};

struct InspectorAnalysisData {
    int64_t lastAnalysed;  // microseconds since 1970
};

// The agent's action-parameter lookup, whose address the action record
// carries: true and value (a view into the agent's table, valid until the
// next lookup or the end of the evaluation) when the running action, or else
// the action being prepared, has a parameter of that name; false, value
// untouched, otherwise.
using InspectorActionParameterLookup = bool (*)(ConstData name, ConstData* value);

// One action's state as the agent's action callbacks give it: 128 bytes in
// the engine's memory, in native byte order, at the offsets below (the
// outside inspectors read it byte by byte). Times are microseconds since
// 1970-01-01 00:00:00 UTC. The agent writes every named field it is asked
// for (failed only for group leaders) and never the reserved bytes. Flags
// are 0 or 1. The parameter lookup's address is a full 64-bit word.
struct InspectorActionData {
    uint8_t relevant;                 // 0
    uint8_t reserved1[7];             // 1-7
    uint64_t id;                      // 8: the item's id
    int64_t dateTrue;                 // 16: when the item last became true
    int64_t dateFalse;                // 24: when the item last became false
    uint8_t multiActionGroup;         // 32
    uint8_t groupLeader;              // 33
    uint8_t offer;                    // 34
    uint8_t requiresRestart;          // 35
    uint8_t mayRequireRestart;        // 36
    uint8_t hasState;                 // 37
    uint8_t offerAccepted;            // 38
    uint8_t stateCode;                // 39
    uint8_t uiErrorCode;              // 40
    uint8_t reserved41;               // 41
    uint16_t tryCount;                // 42
    uint16_t runCount;                // 44
    uint16_t currentLine;             // 46: script line, or a group's sub-action number
    int64_t tryStart;                 // 48
    uint16_t stopLine;                // 56
    uint8_t reserved58[6];            // 58-63
    int64_t lastStateChange;          // 64
    int64_t lastChange;               // 72
    uint8_t pendingListed;            // 80: on the download pending list
    uint8_t reserved81[7];            // 81-87
    uint64_t describedId;             // 88: the action described (0: not a group)
    uint32_t subAction;               // 96: the sub-action described, 0xFFFFFFFF none
    uint8_t running;                  // 100
    uint8_t reserved101[3];           // 101-103
    uint64_t originItemId;            // 104
    uint8_t failed;                   // 112: group leaders only
    uint8_t reserved113[7];           // 113-119
    uint64_t parameterLookup;         // 120: an InspectorActionParameterLookup

    void SetParameterLookup(InspectorActionParameterLookup lookup) {
        parameterLookup = reinterpret_cast<uint64_t>(lookup);
    }
    InspectorActionParameterLookup ParameterLookup() const {
        return reinterpret_cast<InspectorActionParameterLookup>(parameterLookup);
    }
};
static_assert(sizeof(InspectorActionParameterLookup) == sizeof(uint64_t), "a code address fits the lookup's word");
static_assert(sizeof(InspectorActionData) == 128, "the action record is 128 bytes");
static_assert(offsetof(InspectorActionData, id) == 8 && offsetof(InspectorActionData, multiActionGroup) == 32 &&
                  offsetof(InspectorActionData, uiErrorCode) == 40 && offsetof(InspectorActionData, tryCount) == 42 &&
                  offsetof(InspectorActionData, tryStart) == 48 && offsetof(InspectorActionData, stopLine) == 56 &&
                  offsetof(InspectorActionData, lastStateChange) == 64 &&
                  offsetof(InspectorActionData, pendingListed) == 80 &&
                  offsetof(InspectorActionData, describedId) == 88 && offsetof(InspectorActionData, subAction) == 96 &&
                  offsetof(InspectorActionData, running) == 100 &&
                  offsetof(InspectorActionData, originItemId) == 104 && offsetof(InspectorActionData, failed) == 112 &&
                  offsetof(InspectorActionData, parameterLookup) == 120,
              "the action record's fields lie at their stated offsets");

struct InspectorSystemData {
    uint64_t computerId;
    uint32_t registrationCount;
    uint32_t actionLockController;  // 0 the agent, 1 the console, 2 nobody
};

// InspectorFipsData and InspectorCertificateData: engine/InspectorCryptoRecords.h.

// The SHA-1 of a file as 40 lower-case hexadecimal digits and a NUL.
struct InspectorHexDigest {
    char text[41];
};

// A subnet as text ("192.168.1.0/24"): at most 18 characters and a NUL.
struct InspectorCidrText {
    char text[19];
};

// Opaque records of the agent, handed back to it unchanged.
struct InspectorSiteMap;
struct InspectorGroupData;
struct InspectorLibraryEntry;
struct InspectorSettingStore;

// The engine's own location object, made by its maker function from a base
// directory and a name; what the storage callbacks 5 to 8 return.
struct InspectorLocation;
using InspectorLocationMaker = InspectorLocation* (*)(const char* base, const char* name);

// ---------------------------------------------------------------------------
// The context's facets, each a base class of the agent's context, found by
// the engine with dynamic_cast.

class InspectorInterrupter {
public:
    virtual ~InspectorInterrupter() = default;
    // True while it is too soon to interrupt (the engine goes on working).
    virtual bool TooSoon() = 0;
    // Throws InspectorInterruption (or a class derived from it) when the
    // agent wants the evaluation to end; otherwise returns.
    virtual void ThrowInterruptingEvent() = 0;
};

// What the settings facet gives: one text value by name.
class InspectorSettings {
public:
    virtual ~InspectorSettings() = default;
    // Copies the named setting's value with its NUL into out (size bytes);
    // false when it is absent or does not fit.
    virtual bool GetValue(const char* name, char* out, uint32_t size) = 0;
};

class ZIVSettingsContext {
public:
    virtual ~ZIVSettingsContext() = default;
    virtual InspectorSettings& Settings() = 0;
};

class InspectorRelayContext {
public:
    virtual ~InspectorRelayContext() = default;
    // The relay currently selected, as text, or null when there is none.
    virtual const char* CtxSelectedRelay() = 0;
};

class EvalFipsContext {
public:
    virtual ~EvalFipsContext() = default;
    virtual void GetFipsData(InspectorFipsData& data) = 0;
};

class InspectorRestartContext {
public:
    virtual ~InspectorRestartContext() = default;
    virtual bool CtxIsAnyRestartPending() = 0;
    virtual bool CtxIsRestartPending(ConstData kind) = 0;
};

// The computer's action lock ("action lock state").
class InspectorActionLockContext {
public:
    virtual ~InspectorActionLockContext() = default;
    // Whether the lock holds actions back now, whatever their site.
    virtual bool CtxIsActionLocked() = 0;
};

// The clock and the time zone, the server's apparent date and the boot
// time: every time the engine uses ("now", "local time", ...) comes from
// here, so a test can fix it. Times are microseconds since 1970, UTC.
class InspectorClockContext {
public:
    virtual ~InspectorClockContext() = default;
    virtual int64_t CtxNow() = 0;
    // The local zone's offset from UTC, in seconds east, at that instant.
    virtual int32_t CtxLocalZoneOffset(int64_t instant) = 0;
    // The current date as the registration server sees it.
    virtual int64_t CtxApparentServerTime() = 0;
    // When the operating system booted; false when it is not known.
    virtual bool CtxBootTime(int64_t& instant) = 0;
};

// The agent itself and its computer's user ("version of client",
// "current user").
class InspectorClientContext {
public:
    virtual ~InspectorClientContext() = default;
    // The agent's version ("7.1.8.13"), a NUL-terminated text it owns.
    virtual const char* CtxClientVersion() = 0;
    // The user logged in on the console, with a NUL, into out (size bytes);
    // false when there is none or the name does not fit.
    virtual bool CtxCurrentUser(char* out, uint32_t size) = 0;
};

class OpenSSLCryptoInspectorContext {
public:
    virtual ~OpenSSLCryptoInspectorContext() = default;
    // The file's SHA-1; throws the agent's file errors for a file that
    // cannot be read, and may throw InspectorInterruption while hashing.
    virtual InspectorHexDigest HexSHA1(const char* path) = 0;
    virtual InspectorCertificateData CertificateData(const char* path) = 0;
    InspectorInterrupter* interrupter = nullptr;
};

class ClientWakeOnLanContext {
public:
    virtual ~ClientWakeOnLanContext() = default;
    // The wake-on-LAN subnet; false (out unchanged) when there is none.
    virtual bool GetCidrString(InspectorCidrText& out) = 0;
};

// ---------------------------------------------------------------------------
// The callbacks, in the agent's order. Any may be null when the agent does
// not offer it; the engine then reports NoInspectorContext.

struct InspectorCallbacks {
    const char* (*GetExecutableLocation)();                                            // 1
    const char* (*GetGlobalLocation)();                                                // 2
    const char* (*GetLibLocation)();                                                   // 3
    const char* (*GetInspectLocation)();                                               // 4
    InspectorLocation* (*InspectorSiteAdviceLocation)(InspectorLocationMaker, const char* siteName);  // 5
    InspectorLocation* (*InspectorSiteDataLocation)(InspectorLocationMaker, const char* siteDir);     // 6
    InspectorLocation* (*InspectorProfileLocation)(InspectorLocationMaker, const InspectorSiteMap*);  // 7
    InspectorLocation* (*InspectorProfileFileLocation)(InspectorLocationMaker, const InspectorSiteMap*);  // 8
    const InspectorSiteMap* (*CtxSiteMapList)(uint32_t index);                         // 9: null past the end
    const InspectorSiteMap* (*CtxCurrentSite)();                                       // 10
    void* (*CtxSiteMapHolderInstance)();                                               // 11
    const InspectorGroupData* (*CtxGetGroupFromId)(uint64_t id);                       // 12
    void (*LookupCustomSiteName)(ConstData name, char* out, uint32_t size);            // 13
    bool (*GetActiveActionData)(InspectorActionData*);                                 // 14
    bool (*GetCurrentActionData)(InspectorActionData*);                                // 15
    bool (*GetActionDataById)(uint64_t id, InspectorActionData*);                      // 16
    bool (*GetCurrentAnalysisData)(InspectorAnalysisData*);                            // 17
    void (*CtxYieldSleep)();                                                           // 18
    void (*CtxTrickleSleep)();                                                         // 19
    bool (*CtxGetProcessName)(uint32_t index, char* out, uint32_t size);               // 20
    bool (*CtxGetProcessByName)(const char* name, uint32_t* index);                    // 21
    bool (*CtxGetProcessActive)(uint32_t index);                                       // 22
    bool (*CtxGetProcessActiveByName)(const char* name);                               // 23
    // The next usage event of the application: its time in microseconds since
    // 1970; false once its range has ended (the next call begins anew).
    bool (*CtxFindAppEvent)(const char* name, uint64_t* when);                         // 24
    bool (*CtxGetAppUsage)(const char* name, uint64_t* seconds);                       // 25
    uint32_t (*CtxGetProcessTableGeneration)();                                        // 26
    const InspectorLibraryEntry* (*CtxFindInspectorLibrary)(const char* name, uint32_t length);  // 27
    const InspectorLibraryEntry* (*CtxGetInspectorLibrary)(uint32_t index);            // 28
    bool (*GetInspectorSystemData)(InspectorSystemData*);                              // 29
    InspectorSettingStore* (*CtxSettingStore)();                                       // 30
    InspectorSettingStore* (*CtxSitesStore)();                                         // 31
    char* (*GetDnsDomainName)(void* (*allocate)(uint32_t size));                       // 32
    bool (*KRGetKestleProperties)(const InspectorSiteMap*, InspectorKestleData*, bool relevantOnly);  // 33
    bool (*KRGetKestleHeaderSize)(InspectorKestleData*);                               // 34
    bool (*KRGetKestleHeaderData)(InspectorKestleData*);                               // 35
    bool (*KRGetKestleHeader)(InspectorSpan text, InspectorSpan* name, InspectorSpan* value,
                              InspectorSpan* rest);                                    // 36
    bool (*CtxFilesMissing)();                                                         // 37
    bool (*CtxGetEvaluationContextFlag)();                                             // 38
    uint32_t (*CtxGetIndexGeneration)();                                               // 39
};

// The primary part of every context: its destructor is its only virtual
// operation; the callback table travels with it.
class InspectorContext {
public:
    virtual ~InspectorContext() = default;
    InspectorCallbacks callbacks = {};
};

#pragma GCC visibility pop

// The expression handle: opaque to the agent. Declared outside the shared
// (default-visibility) part: each engine library keeps its own, so that two
// engine builds in one process never bind to each other's code.
struct InspectorExpression;

// ---------------------------------------------------------------------------
// The entry points, exported by the engine under these names and looked up
// by the agent with dlsym (the pointer types are what RawInspectorEvaluator
// holds).

namespace InspectorEntryPoint {
using Create = InspectorExpression* (*)(InspectorContext*);
using Delete = void (*)(InspectorExpression*);
using AddText = void (*)(InspectorExpression*, const char* bytes, uint32_t count);
using EndText = void (*)(InspectorExpression*);
using Coerce = void (*)(InspectorExpression*, const char* typeName, const char* sameTypeName);
using FirstValue = const void* (*)(InspectorExpression*);
using NextValue = const void* (*)(InspectorExpression*);
using FirstValueWithFingerprint = const void* (*)(InspectorExpression*, InspectionFingerprint*);
using NextValueWithFingerprint = const void* (*)(InspectorExpression*, InspectionFingerprint*);
using SeemsUnchanged = bool (*)(InspectorExpression*, InspectionFingerprint);
using Reset = void (*)(InspectorExpression*);
using ClearCaches = void (*)(InspectorContext*);
using IsPlural = bool (*)(InspectorExpression*);
using IsSingular = bool (*)(InspectorExpression*);
using PrecoercionTypeName = void (*)(InspectorExpression*, InspectorSpan*);
using FingerprintSeemsUnchanged = bool (*)(InspectionFingerprint*, InspectorContext*);
}  // namespace InspectorEntryPoint

// The names, in the order the agent binds them.
constexpr const char* cInspectorEntryPointNames[16] = {
    "Create_New_Inspector_Expression",
    "Delete_Inspector_Expression",
    "Add_Text_To_Inspector_Expression",
    "End_Text_Of_Inspector_Expression",
    "Coerce_Inspector_Expression",
    "First_Value_Of_Inspector_Expression",
    "Next_Value_Of_Inspector_Expression",
    "First_Value_Of_Inspector_Expression_With_Fingerprint",
    "Next_Value_Of_Inspector_Expression_With_Fingerprint",
    "Inspector_Expression_Seems_Unchanged",
    "Reset_Inspector_Expression",
    "Clear_Inspector_Caches",
    "Is_Inspector_Expression_Plural",
    "Is_Inspector_Expression_Singular",
    "Precoercion_Type_Name_Of_Inspector_Expression",
    "Fingerprint_Seems_Unchanged",
};
