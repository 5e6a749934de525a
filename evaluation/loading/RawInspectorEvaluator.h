// RawInspectorEvaluator: the relevance engine's sixteen entry points, bound
// once at start-up from the engine library (libEngine.so) and named exactly
// as the symbols they are bound to. All are null until LoadEngine succeeds;
// nothing else assigns them. The engine stays loaded for the life of the
// process. Main thread only.
#pragma once

#include <cstdint>

#include "engine/EngineInterface.h"
#include "evaluation/loading/WinVersion.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"

class RawInspectorEvaluator {
public:
    static InspectorEntryPoint::Create Create_New_Inspector_Expression;
    static InspectorEntryPoint::Delete Delete_Inspector_Expression;
    static InspectorEntryPoint::AddText Add_Text_To_Inspector_Expression;
    static InspectorEntryPoint::EndText End_Text_Of_Inspector_Expression;
    static InspectorEntryPoint::Coerce Coerce_Inspector_Expression;
    static InspectorEntryPoint::FirstValue First_Value_Of_Inspector_Expression;
    static InspectorEntryPoint::NextValue Next_Value_Of_Inspector_Expression;
    static InspectorEntryPoint::FirstValueWithFingerprint First_Value_Of_Inspector_Expression_With_Fingerprint;
    static InspectorEntryPoint::NextValueWithFingerprint Next_Value_Of_Inspector_Expression_With_Fingerprint;
    static InspectorEntryPoint::SeemsUnchanged Inspector_Expression_Seems_Unchanged;
    static InspectorEntryPoint::Reset Reset_Inspector_Expression;
    static InspectorEntryPoint::ClearCaches Clear_Inspector_Caches;
    static InspectorEntryPoint::IsPlural Is_Inspector_Expression_Plural;
    static InspectorEntryPoint::IsSingular Is_Inspector_Expression_Singular;
    static InspectorEntryPoint::PrecoercionTypeName Precoercion_Type_Name_Of_Inspector_Expression;
    static InspectorEntryPoint::FingerprintSeemsUnchanged Fingerprint_Seems_Unchanged;

    // The engine's file name, which its "ModuleName" must equal (ASCII case
    // ignored).
    static constexpr char cEngineModuleName[] = "libEngine.so";

    // Opens the library (RTLD_NOW | RTLD_GLOBAL) and binds the sixteen
    // entry points in the order of cInspectorEntryPointNames. A library the
    // loader refuses: "dlopen error: '<loader text>'" and a newline on
    // standard error, false. A missing entry point: the library is closed,
    // nothing is added, false (the pointers keep what the lookups gave).
    // Otherwise {handle, name, location} is appended to InspectorLibraryList;
    // true. Throws std::bad_alloc.
    static bool LoadEngine(const FileLocation& location, const Stringy& name);

    // The start-up step that binds the engine of the library directory
    // (StoragePath::GetEngineLocation): a missing file reports the missing
    // engine and sets stop reason 18; a version block without a four-part
    // "FileVersion" equal to clientVersion or a "ModuleName" equal to
    // "libEngine.so" (case ignored), or a LoadEngine that fails, reports the
    // incompatible engine and sets stop reason 19. True when bound.
    static bool BindEngine(const WinVersion& clientVersion);

    // True once LoadEngine has succeeded.
    static bool IsBound();
    // The dynamic loader's close used on a refused engine (dlclose unless
    // replaced; null puts it back): tests see the close happen.
    using Closer = int (*)(void* handle);
    static void SetCloserForTesting(Closer closer);

    // Forgets the bound pointers (tests that load another engine variant;
    // the library itself stays open, as the pointers may still be in use).
    static void ForgetForTesting();
};
