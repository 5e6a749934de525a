#include "questiontools/EvalContext.h"

#include "sites/SiteMapHolder.h"

EvalContext::EvalContext() {
    interrupter = nullptr;
    callbacks = {};
}

void SetEvalContext(EvalContext& context) {
    const InspectorCallbacks all = TavrelContext::MakeCallbacks();
    InspectorCallbacks& c = context.callbacks;
    c = {};
    c.GetExecutableLocation = all.GetExecutableLocation;
    c.GetGlobalLocation = all.GetGlobalLocation;
    c.GetLibLocation = all.GetLibLocation;
    c.GetInspectLocation = all.GetInspectLocation;
    c.InspectorSiteAdviceLocation = all.InspectorSiteAdviceLocation;
    c.InspectorSiteDataLocation = all.InspectorSiteDataLocation;
    c.InspectorProfileLocation = all.InspectorProfileLocation;
    c.InspectorProfileFileLocation = all.InspectorProfileFileLocation;
    c.CtxSiteMapList = all.CtxSiteMapList;
    c.CtxCurrentSite = all.CtxCurrentSite;
    c.CtxSiteMapHolderInstance = all.CtxSiteMapHolderInstance;
    c.LookupCustomSiteName = all.LookupCustomSiteName;
    c.CtxGetProcessName = all.CtxGetProcessName;
    c.CtxGetProcessByName = all.CtxGetProcessByName;
    c.CtxGetProcessActive = all.CtxGetProcessActive;
    c.CtxGetProcessActiveByName = all.CtxGetProcessActiveByName;
    c.CtxFindAppEvent = all.CtxFindAppEvent;
    c.CtxGetAppUsage = all.CtxGetAppUsage;
    c.CtxGetProcessTableGeneration = all.CtxGetProcessTableGeneration;
    c.CtxFindInspectorLibrary = all.CtxFindInspectorLibrary;
    c.CtxGetInspectorLibrary = all.CtxGetInspectorLibrary;
    c.GetDnsDomainName = all.GetDnsDomainName;
    c.CtxSettingStore = all.CtxSettingStore;
    c.CtxSitesStore = all.CtxSitesStore;
    SiteMapHolder::FindAll(false);
}
