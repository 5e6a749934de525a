// AnalysisContent: a scratch agent for tests of analyses and the property
// manager: a storage tree, the client log, a master action site and a
// content site (both registered and with their directories), the built
// relevance engine with a test context as the agent's engine context, and
// content files written from item texts and read into the content index
// the way the background merge reads them. Builders make the item texts:
// analysis items with templates, old- and new-form activations and question
// items. Everything is released again at the end. Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "actions/lifecycle/ActionManager.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "runtime/threads/ClientCpuBudget.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageCache.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/readers/MergeBackgroundReceiver.h"
#include "formats/url/URL.h"
#include "sites/Site.h"
#include "support/EngineTestContext.h"
#include "support/InstalledSiteHooks.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace testsupport {

constexpr const char* cActionSiteURL = "http://relay.example/actionsite";
constexpr const char* cContentSiteURL = "http://relay.example/content";

struct PropertyPart {
    std::string id;      // "x-property-id" as written
    std::string period;  // empty: no period field
    std::string relevance;
    bool keepStatistics = false;
};

// An analysis item: multipart/related with one template part whose body is
// a multipart/related message of property parts.
inline std::string AnalysisItem(uint64_t id, const std::vector<PropertyPart>& properties) {
    std::string text = "X-Kestle-Id: " + std::to_string(id) +
                       "\r\nContent-Type: multipart/related; boundary=\"T\"\r\n\r\n--T\r\n"
                       "Content-Type: text/plain\r\n\r\nabout the analysis\r\n--T\r\n"
                       "Content-Type: application/x-tavrel-analysis-template\r\n\r\n"
                       "Content-Type: multipart/related; boundary=\"P\"\r\n\r\n";
    for (const PropertyPart& property : properties) {
        text += "--P\r\nContent-Type: application/x-tavrel-itclient-property\r\nX-Property-Id: " + property.id + "\r\n";
        if (!property.period.empty()) text += "X-Relevance-Evaluation-Period: " + property.period + "\r\n";
        if (property.keepStatistics) text += "X-Keep-Statistics: true\r\n";
        text += "\r\n" + property.relevance + "\r\n";
    }
    return text + "--P--\r\n--T--\r\n";
}

struct PropertyReference {
    uint64_t analysis;
    std::string site;
    uint64_t property;
    uint64_t result;
    std::string keepStatistics;  // empty: no field
};

// An old-form activation: one property-reference part per reference.
inline std::string OldActivation(uint64_t id, const std::vector<PropertyReference>& references) {
    std::string text = "X-Kestle-Id: " + std::to_string(id) +
                       "\r\nContent-Type: multipart/related; boundary=\"R\"\r\n\r\n";
    for (const PropertyReference& reference : references) {
        text += "--R\r\nContent-Type: application/x-tavrel-itclient-property-reference\r\nKestle-Context: " +
                std::to_string(reference.analysis) + "\r\nSite-Context: " + reference.site +
                "\r\nX-Property-Id: " + std::to_string(reference.property) +
                "\r\nX-Result-Id: " + std::to_string(reference.result) + "\r\n";
        if (!reference.keepStatistics.empty()) text += "X-Keep-Statistics: " + reference.keepStatistics + "\r\n";
        text += "\r\nignored\r\n";
    }
    return text + "--R--\r\n";
}

// A new-form activation of the analysis item analysis of site.
inline std::string NewActivation(uint64_t id, uint64_t analysis, const std::string& site) {
    return "X-Kestle-Id: " + std::to_string(id) + "\r\nKestle-Context: " + std::to_string(analysis) +
           "\r\nSite-Context: " + site +
           "\r\nContent-Type: multipart/related; type=\"application/x-tavrel-itclient-analysis\"; boundary=\"R\""
           "\r\n\r\n--R\r\nContent-Type: text/plain\r\n\r\nactivated\r\n--R--\r\n";
}

// A question item: an analysis item with the one property 1.
inline std::string QuestionItem(uint64_t id, const std::string& relevance) {
    return AnalysisItem(id, {{"1", "", relevance}});
}

// A content file of items: a multipart/digest, one message per item.
inline std::string ContentFile(const std::vector<std::string>& items) {
    std::string text = "Content-Type: multipart/digest; boundary=\"D\"\r\n\r\n";
    for (const std::string& item : items) text += "--D\r\n" + item + "\r\n";
    return text + "--D--\r\n";
}

class AnalysisContent {
public:
    AnalysisContent() {
        // The scans hash with SHA-1.
        InitializeOpenSSL(false);
        LoadBuiltEngine();
        RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
        AdviceListReceiver::context = &engine;
        ActionManager::The().SetActionSite(&actionSite);
        // The budget never pauses a test.
        ClientCpuBudget::The().SetLowPrioritySleep(0);
        ClientCpuBudget::The().SetHighPrioritySleep(0);
    }
    ~AnalysisContent() {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        MessageCache::TheMessageCache().ReleaseAll();
        ActionManager::The().SetActionSite(nullptr);
        AdviceListReceiver::context = nullptr;
    }
    AnalysisContent(const AnalysisContent&) = delete;
    AnalysisContent& operator=(const AnalysisContent&) = delete;

    // Writes the file into the site's directory and reads it into the index.
    MessageFile& AddFile(Site& site, const std::string& name, const std::string& content) {
        const std::string path = std::string(site.SiteDirectory().FullPathName()) + "/" + name;
        WriteWholeFile(path, content);
        MessageFile* file = site.AddMessageFile(FileLocation(path.c_str()));
        file->SetFileMissing(false);
        MergeBackgroundReceiver receiver(Index());
        receiver.StartFile(*file);
        Index().ReadAdviceFile(receiver);
        return *file;
    }
    // Rewrites a file read before and reads it again (a new modification time).
    void RewriteFile(MessageFile& file, const std::string& content, int64_t secondsLater) {
        WriteWholeFile(file.Location().FullPathName(), content);
        const std::filesystem::path path(file.Location().FullPathName());
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                                   std::chrono::seconds(secondsLater));
        MergeBackgroundReceiver receiver(Index());
        receiver.StartFile(file);
        Index().ReadAdviceFile(receiver);
    }

    AdviceList& Index() { return AdviceList::TheAdviceList(); }
    // The record of the item with that id on that site (null: none).
    MessageLocation* Item(uint64_t id, const Site* site = nullptr) {
        for (uint32_t i = 0; i < Index().GetLength(); ++i) {
            MessageLocation& item = Index().Record(i);
            if (item.Id() == id && (!site || item.GetSite() == site)) return &item;
        }
        return nullptr;
    }
    // Sets or clears flag bits of the item's record.
    void Flag(uint64_t id, MessageFlags bits, bool on = true) {
        MessageLocation* item = Item(id);
        item->PatchFlags(on ? (item->Flags() | bits) : (item->Flags() & ~bits));
    }

    InstalledSiteHooks siteHooks;
    TempDir dir;
    StoragePathOverride storage{dir.Path()};
    LogOverride log;
    EngineTestContext engine;
    Site actionSite{"ActionSite", URL(ConstData(cActionSiteURL)), SiteType(true, 0, nullptr, nullptr), ""};
    Site contentSite{"Content", URL(ConstData(cContentSiteURL)), SiteType(), ""};
};

}  // namespace testsupport
