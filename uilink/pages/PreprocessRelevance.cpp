#include "uilink/pages/PreprocessRelevance.h"

#include <memory>

#include "evaluation/walk/NewEvaluationContext.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/strings/PercentCoding.h"
#include "foundation/streams/StringReceiver.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/ReadFile.h"
#include "runtime/storage/StoragePath.h"
#include "uilink/UIConnect.h"
#include "uilink/UIPageAvailableData.h"
#include "uilink/pages/PageAvailableProcessingInstructionEvaluator.h"
#include "uilink/pages/ProcessingInstructionReceiver.h"

namespace {

const char cLinkPrefix[] = "cid:load?page=";
constexpr size_t cLinkPrefixLength = sizeof cLinkPrefix - 1;
const char cTemporaryPageName[] = "_tempPageAvailable.html";

bool IsAsciiLetterOrDigit(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsPageNameByte(unsigned char c) { return IsAsciiLetterOrDigit(c) || c == ' ' || c == '-' || c == '.' || c == '_'; }

bool EqualIgnoringAsciiCase(const std::string& a, const char* b) {
    return CompareIgnoreCase(a.c_str(), b) == 0 && a.find('\0') == std::string::npos;
}

void RemoveQuietly(const FileLocation& location) {
    try {
        FileUtilities::ForceNonexistence(location);
    } catch (...) {
        // Nothing more can be done about a target that will not go.
    }
}

}  // namespace

void PreprocessRelevance(const FileLocation& source, const FileLocation& target) {
    try {
        std::string page;
        StringReceiver pageReceiver(page);
        ReadFile(source, pageReceiver, 0);

        NewEvaluationContext scope(nullptr, 0, false);
        // The registry's entries point at this run's evaluator while the
        // page is scanned; it stays registered after the run, so later runs
        // renew the entries before they scan.
        static ProcessWide<PageAvailableProcessingInstructionEvaluator> evaluator;
        evaluator->Register("relevance");
        evaluator->Register("Relevance");

        std::string processed;
        StringReceiver processedReceiver(processed);
        ProcessingInstructionReceiver filter(processedReceiver, true);
        StartReceiveAndEnd(filter, ConstData(page));

        FileReplacement replacement;
        replacement.BeginBeside(target, target);
        replacement << ConstData(processed);
        replacement.Commit();
    } catch (...) {
        // Every failure, a stop request included, leaves no page behind;
        // the missing file is the only trace.
        RemoveQuietly(target);
    }
}

void ParseHref(const std::string& href, std::string& name) {
    const std::string decoded = PercentDecode(ConstData(href));
    if (decoded.size() < cLinkPrefixLength) return;
    if (CompareIgnoreCaseN(decoded.c_str(), cLinkPrefix, cLinkPrefixLength) != 0) return;
    // A NUL decoded inside the prefix would end the comparison early.
    if (decoded.find('\0') < cLinkPrefixLength) return;
    std::string rest = decoded.substr(cLinkPrefixLength);
    if (!rest.empty() && rest[0] == '.') return;
    for (unsigned char c : rest) {
        if (!IsPageNameByte(c)) return;
    }
    name = std::move(rest);
}

void MakePageAvailable(const std::string& href, const std::string& pageName, uint32_t channel) {
    try {
        if (!EqualIgnoringAsciiCase(pageName, "_currentDashboard.html") &&
            !EqualIgnoringAsciiCase(pageName, "_currentTechnician.html")) {
            return;
        }
        std::string name;
        ParseHref(href, name);
        if (name.empty()) return;

        const FileLocation& cache = StoragePath::GetUICacheLocation();
        const FileLocation source(cache, name.c_str());
        const FileLocation temporary(cache, cTemporaryPageName);
        PreprocessRelevance(source, temporary);

        std::string page;
        StringReceiver pageReceiver(page);
        ReadFile(temporary, pageReceiver, 0);
        FileUtilities::ForceNonexistence(temporary);

        WriteToIOMan(std::make_unique<UIPageAvailableData>(std::move(page), pageName, channel));
    } catch (...) {
        // No page to offer: the UI keeps the page it shows, and nothing of
        // the preparation stays in the cache.
        RemoveQuietly(FileLocation(StoragePath::GetUICacheLocation(), cTemporaryPageName));
    }
}
