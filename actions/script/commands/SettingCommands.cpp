// SettingCommands: the setting, administration and site commands of the
// action-script language, and the client reset of the settings' dates.
// Their rows are in ActionCommandCatalogue.h; main thread only, on the
// running action's command object.

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "actions/script/ActionCommandCatalogue.h"
#include "actions/script/ActionCommandHooks.h"
#include "actions/script/ActionShellCommand.h"
#include "actions/script/commands/TextTokens.h"
#include "crypto/trust/encryption/FipsModeDecision.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFileLoop.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/walk/AdvicePool.h"
#include "foundation/bytes/ByteSet.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/strings/PercentCoding.h"
#include "foundation/time/Instant.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/options/PlatformSettings.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "sites/subscribing/ResolveCustomSites.h"

namespace {

constexpr char cAdministratorsSubsection[] = "Administrators";
constexpr char cCustomSitesSubsection[] = "CustomSites";
constexpr char cAdministrativeRights[] = "__AdministrativeRights";
constexpr char cAdministratorAllowed[] = "allow";
// "Failed setting up FIPS compatible OpenSSL".
constexpr StopReason cFipsSetupFailed = 28;
constexpr size_t cMaxSiteTagLength = 64;

bool EqualsFolded(const std::string& text, const char* fixed) { return strcasecmp(text.c_str(), fixed) == 0; }

// The date of "on <date>" (on is the token read before it); null when the
// word or the date is missing, with what is missing in missing.
const char* EffectiveDate(const char* on, TextTokens& tokens, const char*& missing) {
    if (!on || std::strcmp(on, "on") != 0) {
        missing = "Missing 'on' keyword";
        return nullptr;
    }
    const char* date = tokens.Next();
    if (!date) missing = "Missing effective date";
    return date;
}

void LogFipsLine(const char* line) { Log::MakeEntry(line); }

}  // namespace

bool SettingCommands::SetScheduleOption(ActionShellCommand& command, uint32_t option) {
    if (command.m_site) command.m_site->SetScheduleOption(option);
    return true;
}

std::string ActionShellCommand::StoredSettingName(const char* name) {
    static ProcessWide<const ByteSet> keep{ByteSet::Range('a', 'z')
                                    .AddRange('A', 'Z')
                                    .AddRange('0', '9')
                                    .Add(static_cast<byte>('_'))
                                    .Add(static_cast<byte>(' '))
                                    .Add(static_cast<byte>('-'))};
    std::string stored = PercentEncode(ConstData(PercentDecode(ConstData(name))), *keep);
    // The store's names spell their escapes in upper case; every '%' here is one.
    for (size_t at = stored.find('%'); at != std::string::npos; at = stored.find('%', at + 1)) {
        for (size_t digit = at + 1; digit <= at + 2 && digit < stored.size(); ++digit)
            stored[digit] = static_cast<char>(std::toupper(static_cast<unsigned char>(stored[digit])));
    }
    return stored;
}

bool ActionShellCommand::IsValidSiteTag(const char* tag) {
    const size_t length = std::strlen(tag);
    if (length == 0 || length > cMaxSiteTagLength) return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(tag[i]);
        if (!(std::isalnum(c) && c < 0x80) && c != '_' && c != '-') return false;
    }
    return true;
}

Site* SettingCommands::SiteEndingWith(const std::string& tag) {
    for (Site* site = Site::list; site; site = site->Next()) {
        const std::string locator = MakeString(site->SiteLocatorDecoded().AsConstData());
        if (locator.size() < tag.size()) continue;
        if (strcasecmp(locator.c_str() + (locator.size() - tag.size()), tag.c_str()) == 0) return site;
    }
    return nullptr;
}

bool SettingCommands::InSiteList(const Site* site) {
    for (const Site* listed = Site::list; listed; listed = listed->Next())
        if (listed == site) return true;
    return false;
}

bool SettingCommands::WriteDatedSetting(UnixPlatform::UnixSettingStore& store, const std::string& subsection,
                                        const std::string& name, const std::string* value, const char* dateText,
                                        bool& returnedTrue) {
    const Instant effective(TextToTime(ConstData(dateText)));
    bool changed = false;
    returnedTrue = value ? store.Set(ConstData(subsection), ConstData(name), ConstData(*value), effective, &changed)
                         : store.Clear(ConstData(subsection), ConstData(name), effective, &changed, false);
    return returnedTrue || changed;
}

bool SettingCommands::TryWriteDatedSetting(UnixPlatform::UnixSettingStore& store, const std::string& subsection,
                                           const std::string& name, const std::string* value, const char* dateText) {
    try {
        bool returnedTrue = false;
        return WriteDatedSetting(store, subsection, name, value, dateText, returnedTrue);
    } catch (const DebuggableException&) {
        return false;
    }
}

bool SettingCommands::WriteSetting(ActionShellCommand& command, bool remove) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    const ConstData echo = text.AsConstData();
    TextTokens tokens(echo);
    const char* first = tokens.First();
    std::string name;
    std::string value;
    if (remove) {
        if (!first) return false;
        name = first;
    } else {
        if (!first || !*first || *first == '=') {
            command.LogEchoFailure("Missing setting name", echo);
            return false;
        }
        const char* equals = std::strchr(first, '=');
        if (!equals) {
            command.LogEchoFailure("Missing setting value", echo);
            return false;
        }
        name.assign(first, equals);
        value = PercentDecode(ConstData(equals + 1));
    }
    const char* missing = nullptr;
    const char* date = EffectiveDate(tokens.Next(), tokens, missing);
    if (!date) {
        command.LogEchoFailure(missing, echo);
        return false;
    }
    const char* forWord = tokens.Next();
    if (!forWord || std::strcmp(forWord, "for") != 0) {
        command.LogEchoFailure("Missing 'for' keyword", echo);
        return false;
    }
    const char* scope = tokens.Next();
    if (!scope) {
        command.LogEchoFailure("syntax error", echo);
        return false;
    }

    UnixPlatform::UnixSettingStore* store = nullptr;
    std::string subsection;
    bool relaySelection = false;
    bool fipsChanged = false;
    const std::string decoded = PercentDecode(ConstData(name));
    if (std::strcmp(scope, "client") == 0) {
        if (EqualsFolded(decoded, SettingKey(ClientSettingId::LockState))) {
            if (remove) return false;
            const bool console =
                OptionsManager::The().GetActionLockController() == OptionsManager::ActionLockControllerConsole;
            if (!console || !(EqualsFolded(value, "true") || EqualsFolded(value, "false"))) {
                command.LogEchoFailure("invalid setting command for action lock", echo);
                return false;
            }
        }
        relaySelection = EqualsFolded(decoded, SettingKey(ClientSettingId::RelayServer1)) ||
                         EqualsFolded(decoded, SettingKey(ClientSettingId::RelayServer2)) ||
                         EqualsFolded(decoded, SettingKey(ClientSettingId::RelaySelectAutomatic));
        fipsChanged = !remove && EqualsFolded(decoded, SettingKey(ClientSettingId::CryptographyFipsMode));
        store = &UnixPlatform::ZIVSettingStore();
        subsection = cClientSubsection;
    } else {
        const Site* site = nullptr;
        if (std::strcmp(scope, "current") == 0) {
            const char* siteWord = tokens.Next();
            if (!siteWord || std::strcmp(siteWord, "site") != 0) {
                command.LogEchoFailure("Missing 'site' keyword", echo);
                return false;
            }
            site = command.m_site;
        } else if (std::strcmp(scope, "site") == 0) {
            const char* tag = tokens.Next();
            if (tag && *tag) site = SiteEndingWith(tag);
        }
        if (site) {
            store = &UnixPlatform::ZIVSitesStore();
            subsection = MakeString(site->Name().AsConstData());
        }
    }
    if (!store) {
        command.LogEchoFailure("Invalid command syntax", echo);
        return false;
    }

    bool returnedTrue = false;
    bool done = false;
    try {
        done = WriteDatedSetting(*store, subsection, ActionShellCommand::StoredSettingName(name.c_str()),
                                 remove ? nullptr : &value, date, returnedTrue);
    } catch (const DebuggableException&) {
        if (remove) command.LogEchoFailure("Invalid effective date", echo);
        return false;
    }
    if (returnedTrue && fipsChanged) {
        bool refreshed = false;
        try {
            refreshed = RefreshFipsModeFromConfiguration(UnixPlatform::ActionMasthead(), &LogFipsLine);
        } catch (const DebuggableException&) {
            refreshed = false;
        }
        if (!refreshed) {
            command.LogEchoFailure("Error reconfiguring fips mode", echo);
            ControlManager::The().SetStopRequest(cFipsSetupFailed);
            return false;
        }
    }
    if (!done) {
        command.LogEchoFailure(remove ? "Error deleting setting" : "Error writing setting", echo);
        return false;
    }
    if (relaySelection) ControlManager::The().ForceRelaySelect();
    command.LogEchoSuccess(echo);
    return true;
}

bool SettingCommands::WriteAdministrator(ActionShellCommand& command, bool add) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    const ConstData echo = text.AsConstData();
    TextTokens tokens(echo);
    const char* user = tokens.First();
    if (!user) return false;
    const char* missing = nullptr;
    const char* date = EffectiveDate(tokens.Next(), tokens, missing);
    if (!date) {
        command.LogEchoFailure(missing, echo);
        return false;
    }
    const std::string allowed = cAdministratorAllowed;
    const bool done = TryWriteDatedSetting(UnixPlatform::ZIVSettingStore(), cAdministratorsSubsection,
                                           ActionShellCommand::StoredSettingName(user), add ? &allowed : nullptr, date);
    if (!done) {
        command.LogEchoFailure("Error writing setting", echo);
        return false;
    }
    EvaluationHooks::The().ForceColumnUpdate();
    ActionCommandHooks::The().ResolveOperatorSites();
    command.LogEchoSuccess(echo);
    return true;
}

bool SettingCommands::WriteAdministrativeRights(ActionShellCommand& command, bool enable) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    const ConstData echo = text.AsConstData();
    TextTokens tokens(echo);
    const char* missing = nullptr;
    const char* date = EffectiveDate(tokens.First(), tokens, missing);
    if (!date) {
        command.LogEchoFailure(missing, echo);
        return false;
    }
    const std::string value = enable ? "enabled" : "disabled";
    const bool done =
        TryWriteDatedSetting(UnixPlatform::ZIVSettingStore(), cClientSubsection, cAdministrativeRights, &value, date);
    if (!done) {
        command.LogEchoFailure("Error writing setting to settings store", echo);
        return false;
    }
    ActionCommandHooks::The().ResolveOperatorSites();
    command.LogEchoSuccess(echo);
    return true;
}

bool SettingCommands::WriteCustomSite(ActionShellCommand& command, bool subscribe) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    const ConstData echo = text.AsConstData();
    TextTokens tokens(echo);
    const char* tag = tokens.First();
    if (!tag) return false;
    std::string siteName;
    if (subscribe) {
        const char* as = tokens.Next();
        if (!as || std::strcmp(as, "as") != 0) {
            command.LogEchoFailure("Missing 'as' keyword", echo);
            return false;
        }
    }
    if (!ActionShellCommand::IsValidSiteTag(tag)) {
        command.LogEchoFailure("Invalid sitetag", echo);
        return false;
    }
    if (subscribe) {
        const char* name = tokens.Next();
        if (!name || !*name) {
            command.LogEchoFailure("Missing sitename", echo);
            return false;
        }
        siteName = PercentDecode(ConstData(name));
    }
    const char* missing = nullptr;
    const char* date = EffectiveDate(tokens.Next(), tokens, missing);
    if (!date) {
        command.LogEchoFailure(missing, echo);
        return false;
    }
    const char* failure = subscribe ? "Error writing custom site designator to registry"
                                    : "Error writing custom site setting to registry";
    const bool done = TryWriteDatedSetting(UnixPlatform::ZIVSettingStore(), cCustomSitesSubsection, tag,
                                           subscribe ? &siteName : nullptr, date);
    if (!done) {
        command.LogEchoFailure(failure, echo);
        return false;
    }
    EvaluationHooks::The().ForceColumnUpdate();
    try {
        ResolveCustomSites();
    } catch (const DebuggableException&) {
        // The setting is stored; the next resolution at start-up or after the
        // next custom-site command brings the sites in line.
    }
    command.LogEchoSuccess(echo);
    return true;
}

bool SettingCommands::Subscribe(ActionShellCommand& command, ActionCommandContext&) {
    if (!command.m_site || !command.m_site->IsMasterActionSite()) return false;
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    std::string path = MakeString(text.AsConstData());
    std::erase(path, '"');
    Site* site = nullptr;
    try {
        if (FileItem().TryToGet(FileLocation(path.c_str())))
            site = ActionCommandHooks::The().AddSiteFromMasthead(FileLocation(path.c_str()));
    } catch (const DebuggableException&) {
        command.LogEchoFailure("Failed reading masthead", text.AsConstData());
        return false;
    }
    if (!site) {
        command.LogEchoFailure("Masthead not found", text.AsConstData());
        return false;
    }
    site->MarkForAutomaticGather();
    site->SetActionAfterGather(1);
    ControlManager::The().SetGatherSelectedPending(true);
    command.LogEchoSuccess(text.AsConstData());
    return true;
}

bool SettingCommands::Unsubscribe(ActionShellCommand& command, ActionCommandContext&) {
    if (command.m_site && command.m_site->IsAnyActionSite()) {
        command.LogEchoFailure("Cannot unsubscribe from action site", command.GetArgument());
        return false;
    }
    if (!command.m_site || !InSiteList(command.m_site)) {
        command.LogEchoFailure("Site not found", command.GetArgument());
        return false;
    }
    AdvicePool* pool = AdvicePool::Exists() ? &AdvicePool::TheAdvicePool() : nullptr;
    if (pool) pool->StopIdle();
    ScopeExit restart([pool] {
        if (pool) pool->StartIdle();
    });
    Site& site = *command.m_site;
    ActionCommandHooks::The().UnsubscribeSite(&site);
    LogMessage::SiteUnsubscribe(site);
    // The site and its items go: nothing of this command may look at them again.
    command.m_site = nullptr;
    Site::DeleteSite(site);
    return true;
}

bool ActionShellCommand::ParseGatherSeconds(ConstData text, uint32_t& seconds) {
    // Only a whole decimal number of seconds within 32 bits, from 1 up, is a
    // schedule: a sign, a fraction, trailing text or nothing at all is refused
    // rather than read as 0 or wrapped around. Blanks around it are allowed.
    const char* at = text.Chars();
    const char* end = at + text.Length();
    while (at < end && ArgParser::IsWhiteSpace(*at)) ++at;
    while (end > at && ArgParser::IsWhiteSpace(end[-1])) --end;
    if (at == end) return false;
    uint64_t value = 0;
    for (; at < end; ++at) {
        if (*at < '0' || *at > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*at - '0');
        if (value > 0xFFFFFFFFull) return false;
    }
    if (value == 0) return false;
    seconds = static_cast<uint32_t>(value);
    return true;
}

bool SettingCommands::SiteGatherScheduleSeconds(ActionShellCommand& command, ActionCommandContext&) {
    uint32_t seconds = 0;
    if (!ActionShellCommand::ParseGatherSeconds(command.GetArgument(), seconds)) {
        command.LogEchoFailure("Invalid gather schedule seconds", command.GetArgument());
        return false;
    }
    if (command.m_site) {
        command.m_site->SetScheduleOption(1);
        command.m_site->SetUserRepeat(seconds);
    }
    return true;
}

bool SettingCommands::SiteForceEvaluation(ActionShellCommand& command, ActionCommandContext&) {
    if (!command.m_site || !InSiteList(command.m_site)) {
        command.LogEchoFailure("Site not found", command.GetArgument());
        return false;
    }
    for (MessageFileLoop files(command.m_site); files.Unfinished(); ++files)
        files.Current().SetPeriodResetPending(true);
    command.LogEchoSuccess(command.GetArgument());
    return true;
}

bool SettingCommands::EnableGathering(ActionShellCommand& command, ActionCommandContext&) {
    OptionsManager::The().SetGatherManualOnly(false);
    ControlManager::The().SetGatherAllPending(true);
    command.LogEchoSuccess(command.GetArgument());
    return true;
}

bool SettingCommands::RelaySelect(ActionShellCommand& command, ActionCommandContext&) {
    ControlManager::The().ForceRelaySelect();
    command.LogEchoSuccess(command.GetArgument());
    return true;
}

bool SettingCommands::MoveKestle(ActionShellCommand& command, bool toTrash) {
    AdviceList& index = AdviceList::TheAdviceList();
    uint32_t found = index.GetLength();
    for (uint32_t i = 0; i < index.GetLength(); ++i) {
        const MessageLocation& item = index[i];
        if (item.Has(Notation::cLeaf) && item.GetSite() == command.m_site && item.Id() == command.m_originId) {
            found = i;
            break;
        }
    }
    if (found == index.GetLength()) {
        command.LogEchoFailure("Kestle not found", command.GetArgument());
        return false;
    }
    bool inTrash = false;
    try {
        NotationReference notation(index[found]);
        inTrash = (notation->Flags() & Notation::cInTrash) != 0;
    } catch (const DebuggableException&) {
        command.LogEchoFailure(toTrash ? "Unable to load notation reference." : "Error reading notation.",
                               command.GetArgument());
        return false;
    }
    if (inTrash != toTrash) index.SetInTrash(found, toTrash, false);
    command.LogEchoSuccess(command.GetArgument());
    return true;
}

bool ActionShellCommand::ResetSettingsEffectiveDates() {
    UnixPlatform::UnixSettingStore& settings = UnixPlatform::ZIVSettingStore();
    const bool client = settings.ResetDates();
    const bool sites = UnixPlatform::ZIVSitesStore().ResetDates();
    const bool administrators = settings.ResetDates(ConstData(cAdministratorsSubsection));
    const bool customSites = settings.ResetDates(ConstData(cCustomSitesSubsection));
    return client && sites && administrators && customSites;
}
bool SettingCommands::SiteGatherSchedulePublisher(ActionShellCommand& command, ActionCommandContext&) {
    return SetScheduleOption(command, 0);
}

bool SettingCommands::SiteGatherScheduleManual(ActionShellCommand& command, ActionCommandContext&) {
    return SetScheduleOption(command, 2);
}

bool SettingCommands::SiteGatherScheduleDisable(ActionShellCommand& command, ActionCommandContext&) {
    return SetScheduleOption(command, 3);
}

bool SettingCommands::Setting(ActionShellCommand& command, ActionCommandContext&) {
    return WriteSetting(command, false);
}

bool SettingCommands::SettingDelete(ActionShellCommand& command, ActionCommandContext&) {
    return WriteSetting(command, true);
}

bool SettingCommands::AdministratorAdd(ActionShellCommand& command, ActionCommandContext&) {
    return WriteAdministrator(command, true);
}

bool SettingCommands::AdministratorDelete(ActionShellCommand& command, ActionCommandContext&) {
    return WriteAdministrator(command, false);
}

bool SettingCommands::AdministrativeRightsEnable(ActionShellCommand& command, ActionCommandContext&) {
    return WriteAdministrativeRights(command, true);
}

bool SettingCommands::AdministrativeRightsDisable(ActionShellCommand& command, ActionCommandContext&) {
    return WriteAdministrativeRights(command, false);
}

bool SettingCommands::CustomSiteSubscribe(ActionShellCommand& command, ActionCommandContext&) {
    return WriteCustomSite(command, true);
}

bool SettingCommands::CustomSiteUnsubscribe(ActionShellCommand& command, ActionCommandContext&) {
    return WriteCustomSite(command, false);
}

bool SettingCommands::KestleDelete(ActionShellCommand& command, ActionCommandContext&) {
    return MoveKestle(command, true);
}

bool SettingCommands::KestleRestore(ActionShellCommand& command, ActionCommandContext&) {
    return MoveKestle(command, false);
}
