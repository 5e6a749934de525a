/*
 * Picks one ready-made sentence for an action or a set of actions and fills in the time left where
 * the sentence has a place for it. Three answers choose the sentence: whether to save work, which
 * effect follows, and how the deadline is phrased; for a set, the wording for selected or pending
 * actions is a fourth. Both tables hold every combination as a whole sentence, built on first use
 * and never freed, and the index functions are shared by the code that fills them and the code
 * that reads them. Compose then makes the final text.
 */
#include "notifyui/text/ActionSummary.h"

#include <array>
#include <cstring>
#include <string>

#include "foundation/lifetime/ProcessWide.h"
#include "notifyui/text/FormattedDeadline.h"
#include "notifyui/text/UFormat.h"

namespace {

// The values are positions in the text tables below, and the last name of each enum is its size. A
// new or moved value needs the same change in every table.
enum Effect : uint32_t { cNoEffect, cRestart, cShutdown, cEffects };
enum Phrase : uint32_t { cNoDeadline, cWithin, cNow, cAutomatic, cPhrases };

// A prepared sentence, and whether it still needs the argument DeadlineText before it can be
// turned into text.
struct Sentence {
    FormatPlusArguments<0> text;
    bool hasDeadline = false;
};

// The one-action sentences by [save][effect][phrase].
constexpr const char* cOneAction[2][cEffects][cPhrases] = {
    {
        {"", "This action must be run within {DeadlineText}.", "This action must be run now.",
         "This action will be run automatically in {DeadlineText}."},
        {"This action will require a system restart.",
         "This action will require a system restart and must be run within {DeadlineText}.",
         "This action will require a system restart and must be run now.",
         "This action will require a system restart and will be run automatically in {DeadlineText}."},
        {"This action will require a system shutdown.",
         "This action will require a system shutdown and must be run within {DeadlineText}.",
         "This action will require a system shutdown and must be run now.",
         "This action will require a system shutdown and will be run automatically in {DeadlineText}."},
    },
    {
        {"You should save your work before running this action.  ",
         "You should save your work before running this action.  It must be run within {DeadlineText}.",
         "You should save your work before running this action.  It must be run now.",
         "You should save your work before running this action.  It will be run automatically in {DeadlineText}."},
        {"You should save your work before running this action.  It will require a system restart.",
         "You should save your work before running this action.  It will require a system restart and must be run "
         "within {DeadlineText}.",
         "You should save your work before running this action.  It will require a system restart and must be run "
         "now.",
         "You should save your work before running this action.  It will require a system restart and will be run "
         "automatically in {DeadlineText}."},
        {"You should save your work before running this action.  It will require a system shutdown.",
         "You should save your work before running this action.  It will require a system shutdown and must be run "
         "within {DeadlineText}.",
         "You should save your work before running this action.  It will require a system shutdown and must be run "
         "now.",
         "You should save your work before running this action.  It will require a system shutdown and will be run "
         "automatically in {DeadlineText}."},
    },
};

// The parts of the several-actions sentence by wording (0: the selected
// actions, 1: all pending actions).
constexpr const char* cSavePart[2] = {"You should save your work before running the selected actions.  ",
                                      "You should save your work before running these actions.  "};
// Follows a save part that has already named the actions, so "They" is enough; cEffectAlone opens
// the text and has to name them itself.
constexpr const char* cEffectAfterSave[cEffects] = {"", "They will require a system restart when they are complete.  ",
                                                    "They will require a system shutdown when they are complete.  "};
constexpr const char* cEffectAlone[2][cEffects] = {
    {"", "The selected actions will require a system restart when they are complete.  ",
     "The selected actions will require a system shutdown when they are complete.  "},
    {"", "The pending actions will require a system restart when they are complete.  ",
     "The pending actions will require a system shutdown when they are complete.  "},
};
// The parts before this one end in two spaces, so the pieces are joined without adding any
// separator.
constexpr const char* cPhrasePart[2][cPhrases] = {
    {"", "At least one of the selected actions must be run within {DeadlineText}.",
     "At least one of the selected actions must be run now.",
     "At least one of the selected actions will be run automatically in {DeadlineText}."},
    {"", "At least one of these actions must be run within {DeadlineText}.", "At least one of these actions must be run now.",
     "At least one of these actions will be run automatically in {DeadlineText}."},
};

// english must live for the process: the sentence keeps views of it.
Sentence MakeSentence(const char* english) {
    const UStringRef<UTF8> key = EncodingCast<UStringRef<UTF8>>(english);
    // The flag is read from the English key, not from its translation, so the choice to pass a
    // deadline is the same in every language.
    return Sentence{UFormat(key, key), std::strstr(english, "{DeadlineText}") != nullptr};
}

using OneActionTable = std::array<Sentence, 2 * cEffects * cPhrases>;
// Numbers the 24 one-action sentences without gaps, phrase changing fastest. Save with a restart
// that must run now gives (1 * 3 + 1) * 4 + 2 = 18.
uint32_t OneIndex(bool save, Effect effect, Phrase phrase) { return (save * cEffects + effect) * cPhrases + phrase; }

// Built on first use; the English texts are literals that live for ever.
const OneActionTable& OneActionSentences() {
    static ProcessWide<const OneActionTable> table{[] {
        OneActionTable made;
        for (uint32_t save = 0; save < 2; ++save) {
            for (uint32_t effect = 0; effect < cEffects; ++effect) {
                for (uint32_t phrase = 0; phrase < cPhrases; ++phrase) {
                    made[OneIndex(save, Effect(effect), Phrase(phrase))] = MakeSentence(cOneAction[save][effect][phrase]);
                }
            }
        }
        return made;
    }()};
    return *table;
}

// Unlike the literals of the one-action table, these keys are put together at run time, so the
// table must own their bytes. A short std::string can keep its characters inside the object, so
// moving or copying the table would leave the sentences viewing the wrong memory.
struct SeveralActionsTable {
    std::array<std::string, 2 * 2 * cEffects * cPhrases> english;  // the keys' bytes, never moved
    std::array<Sentence, 2 * 2 * cEffects * cPhrases> sentences;
};
// The same scheme with the wording as the outermost step, 48 entries in all. All pending, no save,
// restart, now gives ((1 * 2 + 0) * 3 + 1) * 4 + 2 = 30.
uint32_t SeveralIndex(bool allPending, bool save, Effect effect, Phrase phrase) {
    return ((allPending * 2 + save) * cEffects + effect) * cPhrases + phrase;
}

// Joins up to three parts. For selected actions with save, restart and now it gives "You should
// save your work before running the selected actions.  They will require a system restart when
// they are complete.  At least one of the selected actions must be run now."
std::string SeveralEnglish(bool allPending, bool save, Effect effect, Phrase phrase) {
    std::string text;
    if (save) text += cSavePart[allPending];
    text += save ? cEffectAfterSave[effect] : cEffectAlone[allPending][effect];
    text += cPhrasePart[allPending][phrase];
    return text;
}

const SeveralActionsTable& SeveralActionsSentences() {
    static const SeveralActionsTable* table = [] {
        // Filled in place on the heap and handed out by reference, so the strings stay at the
        // addresses the sentences refer to.
        auto* made = new SeveralActionsTable;  // lives for the process, as the literals do
        for (uint32_t all = 0; all < 2; ++all) {
            for (uint32_t save = 0; save < 2; ++save) {
                for (uint32_t effect = 0; effect < cEffects; ++effect) {
                    for (uint32_t phrase = 0; phrase < cPhrases; ++phrase) {
                        const uint32_t i = SeveralIndex(all, save, Effect(effect), Phrase(phrase));
                        made->english[i] = SeveralEnglish(all, save, Effect(effect), Phrase(phrase));
                        // The string must be in its final place before this call, and must not be
                        // assigned again afterwards, because the sentence keeps views of its
                        // bytes.
                        made->sentences[i] = MakeSentence(made->english[i].c_str());
                    }
                }
            }
        }
        return made;
    }();
    return *table;
}

// A forced action is always phrased as automatic, however near its deadline is. For the others,
// 299 seconds left, or a deadline already passed, gives cNow, while exactly 300 seconds gives
// cWithin.
Phrase DeadlinePhrase(const NullOr<Instant>& deadline, bool forceRun, Instant now) {
    if (deadline.IsNull()) return cNoDeadline;
    if (forceRun) return cAutomatic;
    return deadline.Value() < now + cNearDeadline ? cNow : cWithin;
}

AutoUString<UTF8> Compose(const Sentence& sentence, const NullOr<Instant>& deadline, bool forceRun, Instant now) {
    // Also what keeps deadline.Value() below from meeting a null: without a deadline the phrase is
    // cNoDeadline, and no sentence in that column contains the placeholder.
    if (!sentence.hasDeadline) return MakeUString(sentence.text);
    const AutoUString<UTF8> deadlineText = FormattedDeadline(deadline.Value(), now, forceRun, false);
    return MakeUString(AppendArgument(sentence.text, deadlineText));
}

}  // namespace

AutoUString<UTF8> ActionSummary(const ActionRequest& request) { return ActionSummary(request, Instant::Now()); }

AutoUString<UTF8> ActionSummary(const ActionRequest& request, Instant now) {
    // The deadline is taken from the request as given; the five-minute minimum for forced actions
    // applies only to copies held in an ActionRequestStore.
    const NullOr<Instant> deadline = request.Deadline();
    const Phrase phrase = DeadlinePhrase(deadline, request.m_forceRun, now);
    // A request with both flags set is described as a restart here, whereas the summary of several
    // actions puts the shutdown first.
    const Effect effect = request.m_restart ? cRestart : request.m_shutdown ? cShutdown : cNoEffect;
    const Sentence& sentence = OneActionSentences()[OneIndex(request.m_requestSave, effect, phrase)];
    return Compose(sentence, deadline, request.m_forceRun, now);
}

AutoUString<UTF8> ActionSummary(const std::set<uint64_t>& ids, const ActionRequestStore& store, bool allPending) {
    return ActionSummary(ids, store, allPending, Instant::Now());
}

// Gathers the set into one answer: save, restart and shutdown hold if any action asks for them,
// while the phrase comes from the action with the earliest deadline alone. An id missing from the
// store ends the summary with the exception from GetAction.
AutoUString<UTF8> ActionSummary(const std::set<uint64_t>& ids, const ActionRequestStore& store, bool allPending,
                                Instant now) {
    bool save = false;
    bool restart = false;
    bool shutdown = false;
    NullOr<Instant> earliest;
    bool earliestForced = false;
    for (const uint64_t id : ids) {
        const ActionRequest& action = store.GetAction(id);
        save = save || action.m_requestSave;
        restart = restart || action.m_restart;
        shutdown = shutdown || action.m_shutdown;
        const NullOr<Instant> deadline = action.Deadline();
        if (deadline.IsNull()) continue;
        // Only a strictly earlier deadline replaces the one found, so on a tie the action with the
        // lower id decides, the set being walked in ascending order.
        if (!earliest.IsNull() && !(deadline.Value() < earliest.Value())) continue;
        earliest = deadline;
        // Must change together with earliest. If an unforced action is due in 8 minutes and a
        // forced one in 10, the text says "must be run within" for the 8 minutes and does not
        // mention the automatic run.
        earliestForced = action.m_forceRun;
    }
    const Phrase phrase = DeadlinePhrase(earliest, earliestForced, now);
    // One sentence can name only one effect, so a set with both a restart and a shutdown is
    // described by the shutdown.
    const Effect effect = shutdown ? cShutdown : restart ? cRestart : cNoEffect;
    const Sentence& sentence = SeveralActionsSentences().sentences[SeveralIndex(allPending, save, effect, phrase)];
    return Compose(sentence, earliest, earliestForced, now);
}
