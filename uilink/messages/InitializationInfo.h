// InitializationInfo: the first message on every UI channel: the reminder
// settings, the channel's folder, the support files (translation files, the
// brand icon, pages) and the display settings. A plain value, copied freely;
// one thread at a time. The look-ups compare support-file names without
// regard to ASCII case and return the first match, or null; the pointer
// lives as long as the message's support files are not changed.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/containers/NullOr.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/time/TimeInterval.h"
#include "foundation/time/TimeObject.h"
#include "uilink/messages/FileTransfer.h"
#include "uilink/messages/UIDisplayModes.h"
#include "uilink/messages/XMLMessageBinding.h"

class InitializationInfo {
public:
    static constexpr const char* cXMLTag = "InitializationInfo";

    InitializationInfo() = default;
    // Each support file becomes a FileTransfer named by its last path
    // component, in the set's order. Throws the file layer's FileIOError
    // kinds for a file that cannot be read.
    InitializationInfo(const std::set<FileLocation>& supportFiles, const FileLocation& baseDirectory,
                       TimeInterval remindInterval, const NullOr<TimeObject>& remindTime, HistoryMode historyMode,
                       const NullOr<TimeInterval>& maxHistoryAge, HistoryMode techHistoryMode,
                       const NullOr<TimeInterval>& maxTechHistoryAge, BalloonMode balloonMode, TrayMode trayMode,
                       bool hasMainDialog, bool allowSnooze, bool alwaysTopmost, bool displaySingleActionSummary,
                       bool useLocale);

    // "_clientui.ico", "_brand.xlat", "_noselection.html",
    // "_currentDashboard.html", "_currentTechnician.html".
    const FileTransfer* BrandIcon() const;
    const FileTransfer* BrandTranslation() const;
    const FileTransfer* NoSelectionPage() const;
    const FileTransfer* Dashboard() const;
    const FileTransfer* TechnicianPage() const;

    // With a locale, the first file named prefix + locale + ".xlat"; without
    // one or without such a file, with a language, the first named prefix +
    // language + ".xlat"; else null. An empty locale is a locale all the
    // same (it finds prefix + ".xlat").
    const FileTransfer* GetLocalization(const std::string& prefix, const NullOr<std::string>& locale,
                                        const NullOr<std::string>& language) const;
    // GetLocalization with the prefix "_brand".
    const FileTransfer* LocalizedBrandTranslation(const NullOr<std::string>& locale,
                                                  const NullOr<std::string>& language) const;
    // GetLocalization with the empty prefix.
    const FileTransfer* GeneralLocalization(const NullOr<std::string>& locale,
                                            const NullOr<std::string>& language) const;

    // The first support file of that name, ASCII case ignored; null when none.
    const FileTransfer* FindSupportFile(const std::string& name) const;

    // About the size of its document: the support files and the fixed fields.
    uint64_t XMLSizeHint() const;

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "RemindInterval", self.m_remindInterval);
        XMLSerialize(archive, "RemindTime", self.m_remindTime);
        XMLSerialize(archive, "BaseDirectory", self.m_baseDirectory);
        XMLSerialize(archive, "SupportFiles", self.m_supportFiles);
        XMLSerialize(archive, "HistoryMode", self.m_historyMode);
        XMLSerialize(archive, "TechHistoryMode", self.m_techHistoryMode);
        XMLSerialize(archive, "MaxHistoryAge", self.m_maxHistoryAge);
        XMLSerialize(archive, "MaxTechHistoryAge", self.m_maxTechHistoryAge);
        XMLSerialize(archive, "BalloonMode", self.m_balloonMode);
        XMLSerialize(archive, "TrayMode", self.m_trayMode);
        XMLSerialize(archive, "HasMainDialog", self.m_hasMainDialog);
        XMLSerialize(archive, "AllowSnooze", self.m_allowSnooze);
        XMLSerialize(archive, "AlwaysTopmost", self.m_alwaysTopmost);
        XMLSerialize(archive, "DisplaySingleActionSummary", self.m_displaySingleActionSummary);
        XMLSerialize(archive, "UseLocale", self.m_useLocale);
    }

    TimeInterval m_remindInterval;            // for postponed requests
    NullOr<TimeObject> m_remindTime;          // the next reminder
    FileLocation m_baseDirectory;             // the channel's folder
    std::vector<FileTransfer> m_supportFiles;
    // A message that lacks the history modes or the locale flag reads as the
    // agent's own defaults: the user's history of the UI's actions, all of
    // them for the technician, and no locale.
    HistoryMode m_historyMode = HistoryMode::UI;
    HistoryMode m_techHistoryMode = HistoryMode::All;
    NullOr<TimeInterval> m_maxHistoryAge;
    NullOr<TimeInterval> m_maxTechHistoryAge;
    BalloonMode m_balloonMode = BalloonMode::HalfBalloon;
    TrayMode m_trayMode = TrayMode::OffersTray;
    bool m_hasMainDialog = true;
    bool m_allowSnooze = true;               // the user may postpone a request
    bool m_alwaysTopmost = false;            // dialogs stay on top
    bool m_displaySingleActionSummary = true;
    bool m_useLocale = false;                // the UI follows the user's locale
};
