#include "uilink/messages/InitializationInfo.h"

InitializationInfo::InitializationInfo(const std::set<FileLocation>& supportFiles, const FileLocation& baseDirectory,
                                       TimeInterval remindInterval, const NullOr<TimeObject>& remindTime,
                                       HistoryMode historyMode, const NullOr<TimeInterval>& maxHistoryAge,
                                       HistoryMode techHistoryMode, const NullOr<TimeInterval>& maxTechHistoryAge,
                                       BalloonMode balloonMode, TrayMode trayMode, bool hasMainDialog,
                                       bool allowSnooze, bool alwaysTopmost, bool displaySingleActionSummary,
                                       bool useLocale)
    : m_remindInterval(remindInterval),
      m_remindTime(remindTime),
      m_baseDirectory(baseDirectory),
      m_historyMode(historyMode),
      m_techHistoryMode(techHistoryMode),
      m_maxHistoryAge(maxHistoryAge),
      m_maxTechHistoryAge(maxTechHistoryAge),
      m_balloonMode(balloonMode),
      m_trayMode(trayMode),
      m_hasMainDialog(hasMainDialog),
      m_allowSnooze(allowSnooze),
      m_alwaysTopmost(alwaysTopmost),
      m_displaySingleActionSummary(displaySingleActionSummary),
      m_useLocale(useLocale) {
    m_supportFiles.reserve(supportFiles.size());
    for (const FileLocation& file : supportFiles) m_supportFiles.emplace_back(file);
}

const FileTransfer* InitializationInfo::FindSupportFile(const std::string& name) const {
    for (const FileTransfer& file : m_supportFiles) {
        if (CompareIgnoreCase(file.m_fileName.c_str(), name.c_str()) == 0) return &file;
    }
    return nullptr;
}

const FileTransfer* InitializationInfo::BrandIcon() const { return FindSupportFile("_clientui.ico"); }
const FileTransfer* InitializationInfo::BrandTranslation() const { return FindSupportFile("_brand.xlat"); }
const FileTransfer* InitializationInfo::NoSelectionPage() const { return FindSupportFile("_noselection.html"); }
const FileTransfer* InitializationInfo::Dashboard() const { return FindSupportFile("_currentDashboard.html"); }
const FileTransfer* InitializationInfo::TechnicianPage() const { return FindSupportFile("_currentTechnician.html"); }

const FileTransfer* InitializationInfo::GetLocalization(const std::string& prefix, const NullOr<std::string>& locale,
                                                        const NullOr<std::string>& language) const {
    if (!locale.IsNull()) {
        if (const FileTransfer* found = FindSupportFile(prefix + locale.Value() + ".xlat")) return found;
    }
    if (language.IsNull()) return nullptr;
    return FindSupportFile(prefix + language.Value() + ".xlat");
}

const FileTransfer* InitializationInfo::LocalizedBrandTranslation(const NullOr<std::string>& locale,
                                                                  const NullOr<std::string>& language) const {
    return GetLocalization("_brand", locale, language);
}

const FileTransfer* InitializationInfo::GeneralLocalization(const NullOr<std::string>& locale,
                                                            const NullOr<std::string>& language) const {
    return GetLocalization("", locale, language);
}

uint64_t InitializationInfo::XMLSizeHint() const {
    // The fields other than the support files, written out, stay below this.
    constexpr uint64_t cFixedFields = 1024;
    uint64_t size = cFixedFields;
    for (const FileTransfer& file : m_supportFiles) size += file.XMLSizeHint();
    return size;
}
