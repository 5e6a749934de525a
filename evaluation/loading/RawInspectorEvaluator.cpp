#include "evaluation/loading/RawInspectorEvaluator.h"

#include <dlfcn.h>

#include <cstdio>

#include "evaluation/loading/InspectorLibraryList.h"
#include "evaluation/loading/ModuleVersion.h"
#include "foundation/bytes/Ascii.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileItem.h"
#include "runtime/logs/EMsg.h"
#include "runtime/storage/StoragePath.h"

InspectorEntryPoint::Create RawInspectorEvaluator::Create_New_Inspector_Expression = nullptr;
InspectorEntryPoint::Delete RawInspectorEvaluator::Delete_Inspector_Expression = nullptr;
InspectorEntryPoint::AddText RawInspectorEvaluator::Add_Text_To_Inspector_Expression = nullptr;
InspectorEntryPoint::EndText RawInspectorEvaluator::End_Text_Of_Inspector_Expression = nullptr;
InspectorEntryPoint::Coerce RawInspectorEvaluator::Coerce_Inspector_Expression = nullptr;
InspectorEntryPoint::FirstValue RawInspectorEvaluator::First_Value_Of_Inspector_Expression = nullptr;
InspectorEntryPoint::NextValue RawInspectorEvaluator::Next_Value_Of_Inspector_Expression = nullptr;
InspectorEntryPoint::FirstValueWithFingerprint
    RawInspectorEvaluator::First_Value_Of_Inspector_Expression_With_Fingerprint = nullptr;
InspectorEntryPoint::NextValueWithFingerprint
    RawInspectorEvaluator::Next_Value_Of_Inspector_Expression_With_Fingerprint = nullptr;
InspectorEntryPoint::SeemsUnchanged RawInspectorEvaluator::Inspector_Expression_Seems_Unchanged = nullptr;
InspectorEntryPoint::Reset RawInspectorEvaluator::Reset_Inspector_Expression = nullptr;
InspectorEntryPoint::ClearCaches RawInspectorEvaluator::Clear_Inspector_Caches = nullptr;
InspectorEntryPoint::IsPlural RawInspectorEvaluator::Is_Inspector_Expression_Plural = nullptr;
InspectorEntryPoint::IsSingular RawInspectorEvaluator::Is_Inspector_Expression_Singular = nullptr;
InspectorEntryPoint::PrecoercionTypeName RawInspectorEvaluator::Precoercion_Type_Name_Of_Inspector_Expression =
    nullptr;
InspectorEntryPoint::FingerprintSeemsUnchanged RawInspectorEvaluator::Fingerprint_Seems_Unchanged = nullptr;

namespace {

constexpr StopReason cMissingEngineStop = 18;
constexpr StopReason cIncompatibleEngineStop = 19;

bool gBound = false;
RawInspectorEvaluator::Closer gClose = &dlclose;

// Stores a looked-up symbol in its pointer; false when it was not found.
template <typename Pointer>
bool Bind(void* handle, uint32_t i, Pointer& pointer) {
    void* symbol = dlsym(handle, cInspectorEntryPointNames[i]);
    pointer = reinterpret_cast<Pointer>(symbol);
    return symbol != nullptr;
}

}  // namespace

bool RawInspectorEvaluator::LoadEngine(const FileLocation& location, const Stringy& name) {
    void* handle = dlopen(location.FullPathName(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const char* error = dlerror();
        std::fprintf(stderr, "dlopen error: '%s'\n", error ? error : "");
        return false;
    }
    // Every name is looked up, also after a missing one.
    bool all = true;
    all &= Bind(handle, 0, Create_New_Inspector_Expression);
    all &= Bind(handle, 1, Delete_Inspector_Expression);
    all &= Bind(handle, 2, Add_Text_To_Inspector_Expression);
    all &= Bind(handle, 3, End_Text_Of_Inspector_Expression);
    all &= Bind(handle, 4, Coerce_Inspector_Expression);
    all &= Bind(handle, 5, First_Value_Of_Inspector_Expression);
    all &= Bind(handle, 6, Next_Value_Of_Inspector_Expression);
    all &= Bind(handle, 7, First_Value_Of_Inspector_Expression_With_Fingerprint);
    all &= Bind(handle, 8, Next_Value_Of_Inspector_Expression_With_Fingerprint);
    all &= Bind(handle, 9, Inspector_Expression_Seems_Unchanged);
    all &= Bind(handle, 10, Reset_Inspector_Expression);
    all &= Bind(handle, 11, Clear_Inspector_Caches);
    all &= Bind(handle, 12, Is_Inspector_Expression_Plural);
    all &= Bind(handle, 13, Is_Inspector_Expression_Singular);
    all &= Bind(handle, 14, Precoercion_Type_Name_Of_Inspector_Expression);
    all &= Bind(handle, 15, Fingerprint_Seems_Unchanged);
    if (!all) {
        gClose(handle);
        gBound = false;
        return false;
    }
    InspectorLibraryList::The().Append(handle, name, location);
    gBound = true;
    return true;
}

bool RawInspectorEvaluator::BindEngine(const WinVersion& clientVersion) {
    const FileLocation& location = StoragePath::GetEngineLocation();
    FileItem item;
    if (!item.TryToGet(location)) {
        EMsg::MissingEngine();
        ControlManager::The().SetStopRequest(cMissingEngineStop);
        return false;
    }
    ModuleVersion version;
    Stringy moduleName;
    bool isInspector = false;
    bool compatible = ModuleVersion::GetModuleVersion(location.FullPathName(), version, moduleName, isInspector) &&
                      version.IsCompatible(clientVersion) &&
                      Ascii::EqualIgnoringCase(moduleName.AsConstData(), ConstData(cEngineModuleName)) &&
                      LoadEngine(location, moduleName);
    if (compatible) return true;
    EMsg::IncompatibleEngine();
    ControlManager::The().SetStopRequest(cIncompatibleEngineStop);
    return false;
}

bool RawInspectorEvaluator::IsBound() { return gBound; }

void RawInspectorEvaluator::SetCloserForTesting(Closer closer) { gClose = closer ? closer : &dlclose; }

void RawInspectorEvaluator::ForgetForTesting() {
    gBound = false;
    Create_New_Inspector_Expression = nullptr;
    Delete_Inspector_Expression = nullptr;
    Add_Text_To_Inspector_Expression = nullptr;
    End_Text_Of_Inspector_Expression = nullptr;
    Coerce_Inspector_Expression = nullptr;
    First_Value_Of_Inspector_Expression = nullptr;
    Next_Value_Of_Inspector_Expression = nullptr;
    First_Value_Of_Inspector_Expression_With_Fingerprint = nullptr;
    Next_Value_Of_Inspector_Expression_With_Fingerprint = nullptr;
    Inspector_Expression_Seems_Unchanged = nullptr;
    Reset_Inspector_Expression = nullptr;
    Clear_Inspector_Caches = nullptr;
    Is_Inspector_Expression_Plural = nullptr;
    Is_Inspector_Expression_Singular = nullptr;
    Precoercion_Type_Name_Of_Inspector_Expression = nullptr;
    Fingerprint_Seems_Unchanged = nullptr;
}
