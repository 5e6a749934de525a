// Analysis property lists and their files: the schedule rule, list order,
// template definitions and saved records, the property list file in both
// forms (written bytes checked field by field, read back, malformed files
// refused), the copy of one property's lines out of older results, and the
// comparison of new results with the final file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluation/questions/MemoryFile.h"
#include "evaluation/analyses/AnalysisPropertyList.h"
#include "evaluation/analyses/AnswerReceiver.h"
#include "evaluation/analyses/PropertyListFile.h"
#include "evaluation/analyses/ResultsDiffer.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/streams/StringReceiver.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/storage/StoredStringy.h"
#include "sites/Site.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

// Instant and TimeInterval count microseconds here, while the property list file stores whole
// seconds; tests that compare the two multiply by this.
constexpr int64_t cSecond = 1000000;
constexpr int64_t cHour = 3600 * cSecond;

Instant At(int64_t microseconds) { return Instant(microseconds); }

// The four numbers are result id 1, a 0 these tests don't look at, analysis 2 and property 3. Only
// the interval and the last report time matter to the schedule rule, so the ids are arbitrary.
AnalysisProperty WithInterval(int64_t interval, Instant lastReported) {
    AnalysisProperty property(1, 0, 2, 3, false, false);
    property.m_interval = TimeInterval(interval);
    property.m_lastReported = lastReported;
    return property;
}

// The rule compares period numbers, not elapsed time: (time - base) / interval is taken for the
// last report and for now, and the property is due when the two differ. With base 10:00 and one
// hour, 10:59:59 gives 0 and 11:00:00 gives 1, so one second is enough; 11:00:00 and 11:59:59 both
// give 1, so 59 minutes are not. The row before the base rests on division truncating toward zero:
// -1 s / 3600 s is 0, where rounding down would give -1 and make it due.
TEST(AnalysisPropertyTest, TimeToEvaluateCountsPeriodsFromTheBaseTime) {
    const Instant base = At(10 * cHour);
    const struct {
        const char* name;
        int64_t interval;
        int64_t last;
        int64_t now;
        bool due;
    } rows[] = {
        {"10:59:59 then 11:00:00: periods 0 and 1", cHour, 11 * cHour - cSecond, 11 * cHour, true},
        {"11:00:00 then 11:59:59: both period 1", cHour, 11 * cHour, 12 * cHour - cSecond, false},
        {"a second before the base truncates into period 0", cHour, 10 * cHour - cSecond, 10 * cHour + cSecond,
         false},
        {"no interval is always due", 0, 11 * cHour, 11 * cHour, true},
        {"two periods on", cHour, 10 * cHour, 12 * cHour, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WithInterval(row.interval, At(row.last)).TimeToEvaluate(At(row.now), base), row.due);
    }
}

// What is stored is the start of the period, so the phase set by the base time does not drift with
// the moment a report happens to run.
TEST(AnalysisPropertyTest, ReportTimeIsTheStartOfNowsPeriod) {
    const Instant base = At(10 * cHour + 17 * cSecond);
    AnalysisProperty timed = WithInterval(cHour, Instant());
    // 12:00:05 less 10:00:17 is 1:59:48, one whole hour, so the stamp is the base plus one hour,
    // 11:00:17, and not 12:00:05.
    timed.CalculateAndSetlastReportTime(At(12 * cHour + 5 * cSecond), base);
    EXPECT_EQ(timed.m_lastReported, At(11 * cHour + 17 * cSecond));
    // Without an interval there is no period to round down to, and now itself is stored.
    AnalysisProperty plain = WithInterval(0, Instant());
    plain.CalculateAndSetlastReportTime(At(12 * cHour + 5 * cSecond), base);
    EXPECT_EQ(plain.m_lastReported, At(12 * cHour + 5 * cSecond));
    EXPECT_FALSE(plain.NeverReported());
}

// The values are picked so that the wrong field would give the opposite answer: a has the smaller
// result id but the larger analysis and property ids.
TEST(AnalysisPropertyTest, OrderByResultIdElseByAnalysisAndProperty) {
    const AnalysisProperty a(5, 0, 900, 9, false, false), b(7, 0, 100, 1, false, false);
    EXPECT_TRUE(a < b);  // result ids decide when both have one
    // With result id 0 the analysis decides first, then the property, both as numbers: 2 comes
    // before 10, and property 10 of analysis 100 before property 1 of analysis 200.
    const AnalysisProperty c(0, 0, 100, 2, false, false), d(0, 0, 100, 10, false, false), e(0, 0, 200, 1, false, false);
    EXPECT_TRUE(c < d);
    EXPECT_TRUE(d < e);
    EXPECT_FALSE(e < c);
}

// Gives each test a storage directory of its own. m_dir has to stay declared ahead of m_storage,
// whose initializer reads its path; members are destroyed in reverse order, so the override also
// ends before the directory does.
class AnalysisPropertyListTest : public ::testing::Test {
protected:
    // The position handed over with each template definition. The tests only check that it is
    // stored unchanged, so the numbers mean nothing.
    static const Range<unsigned long> cRange;
    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
};
const Range<unsigned long> AnalysisPropertyListTest::cRange{100, 140};

// Site URLs are kept once in a table and properties refer to them by index. The second argument of
// FindSiteIndexFromURL decides whether an unknown URL is added or refused with NoSuchSite.
TEST_F(AnalysisPropertyListTest, SiteTableAndLookups) {
    AnalysisPropertyList list(true);
    EXPECT_THROW(list.FindSiteIndexFromURL("http://a/x", false), NoSuchSite);
    EXPECT_EQ(list.FindSiteIndexFromURL("http://a/x", true), 0u);
    EXPECT_EQ(list.FindSiteIndexFromURL("http://a/y", true), 1u);
    // A known URL gives back its first index; a second entry for it would make properties of one
    // site look like those of two.
    EXPECT_EQ(list.FindSiteIndexFromURL("http://a/x", false), 0u);
    // The arguments are result id, site URL, analysis id, property id, and then the statistics
    // flag, true here for 70 alone.
    list.AddAnalysisProperty(70, "http://a/y", 500, 1, true, false);
    list.AddAnalysisProperty(0, "http://a/y", 500, 71, false, false);
    EXPECT_EQ(list.SiteURLOf(list.Properties()[0]), Stringy("http://a/y"));
    EXPECT_TRUE(list.IsStatisticalProperty(70));
    EXPECT_FALSE(list.IsStatisticalProperty(71));  // found by its property id, keeps none
    EXPECT_FALSE(list.IsStatisticalProperty(500));
    // Cleared by hand to show that ExistsProperty is a plain question with false and marks what it
    // finds as present with true.
    list.Properties()[0].m_present = false;
    EXPECT_TRUE(list.ExistsProperty(70, false));
    EXPECT_FALSE(list.Properties()[0].m_present);
    EXPECT_TRUE(list.ExistsProperty(70, true));
    EXPECT_TRUE(list.Properties()[0].m_present);
    EXPECT_FALSE(list.ExistsProperty(71, true));  // by result id only
    // Mark and sweep, the way a rescan drops stale entries: Invalidate clears every mark, a lookup
    // with true sets it again, and EraseNotPresent removes the rest. Only 70 is marked again, so
    // the entry with result id 0 goes.
    list.Invalidate();
    list.ExistsProperty(70, true);
    list.EraseNotPresent();
    ASSERT_EQ(list.Properties().size(), 1u);
    EXPECT_EQ(list.Properties()[0].m_resultId, 70u);
}

// SetMatchingPropertyItems takes a fresh flag, the site URL, analysis and property ids, the
// statistics flag, the interval, the item's range and the definition time. A global list uses it
// to complete references it already has; the list of one analysis also grows by it.
TEST_F(AnalysisPropertyListTest, TemplateDefinitionsFillInOrAddProperties) {
    const Instant t1 = At(1000 * cSecond), t2 = At(2000 * cSecond);
    AnalysisPropertyList global(true);
    global.AddAnalysisProperty(70, "http://a/s", 500, 1, false, false);
    // Another URL not in the table, not fresh: nothing.
    global.SetMatchingPropertyItems(false, "http://a/other", 500, 1, true, TimeInterval(cHour), cRange, t1);
    EXPECT_FALSE(global.Properties()[0].m_hasDefinition);
    global.SetMatchingPropertyItems(false, "http://a/s", 500, 1, true, TimeInterval(cHour), cRange, t1);
    const AnalysisProperty& reference = global.Properties()[0];
    EXPECT_TRUE(reference.m_hasDefinition);
    EXPECT_TRUE(reference.m_keepStatistics);
    EXPECT_EQ(reference.m_interval.Microseconds(), cHour);
    EXPECT_EQ(reference.m_range, cRange);
    // A global list adds nothing for a property nobody referenced.
    global.SetMatchingPropertyItems(false, "http://a/s", 500, 2, false, TimeInterval(), cRange, t1);
    // The reference to property 1 is still the only entry, although the call named a known site
    // and analysis with property 2.
    EXPECT_EQ(global.Properties().size(), 1u);
    // A new definition time makes a reported property due again; the same one does not.
    global.Properties()[0].m_lastReported = At(1500 * cSecond);
    global.SetMatchingPropertyItems(false, "http://a/s", 500, 1, true, TimeInterval(cHour), cRange, t1);
    EXPECT_FALSE(global.Properties()[0].NeverReported());
    global.SetMatchingPropertyItems(false, "http://a/s", 500, 1, true, TimeInterval(cHour), cRange, t2);
    EXPECT_TRUE(global.Properties()[0].NeverReported());
    EXPECT_EQ(global.Properties()[0].m_definitionTime, t2);

    // A list made with false, a site URL and an analysis id belongs to that one analysis, unlike
    // the global lists made with true.
    AnalysisPropertyList analysis(false, "http://a/s", 500);
    // Not fresh and no property of the analysis yet: nothing is added.
    analysis.SetMatchingPropertyItems(false, "http://a/s", 500, 1, false, TimeInterval(), cRange, t1);
    EXPECT_TRUE(analysis.Properties().empty());
    // The fresh flag is what lets the first property into an empty analysis list; the same call
    // without it just added nothing.
    analysis.SetMatchingPropertyItems(true, "http://a/s", 500, 1, false, TimeInterval(), cRange, t1);
    // Not fresh, but the analysis is known: the second property joins it.
    analysis.SetMatchingPropertyItems(false, "http://a/s", 500, 2, false, TimeInterval(), cRange, t1);
    ASSERT_EQ(analysis.Properties().size(), 2u);
    // The key of an analysis list is the property id. In a global list it is the result id, so the
    // same entry would have key 0 there.
    EXPECT_EQ(analysis.Key(analysis.Properties()[1]), 2u);
    // Definitions take part in the mark and sweep too: the repeated call marks property 2 as
    // present and leaves property 1 unmarked, ready to be erased.
    analysis.Invalidate();
    analysis.SetMatchingPropertyItems(false, "http://a/s", 500, 2, false, TimeInterval(), cRange, t1);
    EXPECT_FALSE(analysis.Properties()[0].m_present);
    EXPECT_TRUE(analysis.Properties()[1].m_present);
}

// The list is due as soon as one property with a definition and a nonzero key is due. The steps
// open these conditions one at a time; the second property, with key 0, stays in the list to the
// end and must not make it due.
TEST_F(AnalysisPropertyListTest, NeedToEvaluateWantsADefinitionAndAKey) {
    const Instant base = At(10 * cHour), now = At(11 * cHour);
    AnalysisPropertyList list(true);
    list.AddAnalysisProperty(70, "http://a/s", 500, 1, false, false);
    EXPECT_FALSE(list.NeedToEvaluate(now, base)) << "no definition";
    list.AddAnalysisProperty(0, "http://a/s", 500, 2, false, false);
    list.Properties()[1].m_hasDefinition = true;
    EXPECT_FALSE(list.NeedToEvaluate(now, base)) << "key 0 in the global list";
    list.Properties()[0].m_hasDefinition = true;
    EXPECT_TRUE(list.NeedToEvaluate(now, base)) << "never reported";
    // Here the list differs from TimeToEvaluate, which calls a property without an interval due at
    // any time: once reported, such a property no longer makes the list due by itself.
    list.Properties()[0].m_lastReported = now;
    EXPECT_FALSE(list.NeedToEvaluate(now, base)) << "reported, no interval";
    list.Properties()[0].m_interval = TimeInterval(cHour);
    // 10:00:01 lies in period 0. One second before now is 10:59:59, still period 0; now is
    // 11:00:00, period 1.
    list.Properties()[0].m_lastReported = At(10 * cHour + cSecond);
    EXPECT_FALSE(list.NeedToEvaluate(now - TimeInterval(cSecond), base));
    EXPECT_TRUE(list.NeedToEvaluate(now, base));
}

// The global list keeps its files in the global storage directory. An analysis list keeps them in
// its site's local directory, with the analysis id as a suffix so that analyses of one site do not
// overwrite each other.
TEST_F(AnalysisPropertyListTest, FileLocations) {
    AnalysisPropertyList global(true);
    EXPECT_EQ(std::string(global.GetFinalResultsFileLocation().FullPathName()),
              std::string(StoragePath::GetGlobalLocation().FullPathName()) + "/__results");
    EXPECT_EQ(std::string(global.GetPropertyListFileLocation().Name()), "__PropertyList");
    EXPECT_EQ(std::string(global.GetTemporaryResultsFileLocation().Name()), "__resultmp");
    EXPECT_EQ(global.GetSite(), nullptr) << "no master action site";

    // Making the list does not look up the site; the failure comes with the first request that
    // needs its directory.
    AnalysisPropertyList gone(false, "http://relay.example/gone", 1234);
    EXPECT_THROW(gone.GetFinalResultsFileLocation(), NoSuchSite);
    EXPECT_THROW(gone.GetSite(), NoSuchSite);
    // Constructing the Site is enough for lookups by URL to find it, so it must outlive the uses
    // of the list below.
    Site site("Content", URL(ConstData("http://relay.example/content")), SiteType(), "");
    AnalysisPropertyList analysis(false, "http://relay.example/content", 1234);
    EXPECT_EQ(std::string(analysis.GetTemporaryResultsFileLocation().FullPathName()),
              std::string(site.LocalDirectory().FullPathName()) + "/__resultmp_1234");
    EXPECT_EQ(std::string(analysis.GetPropertyListFileLocation().Name()), "__PropertyList_1234");
    EXPECT_EQ(analysis.GetSite(), &site);
}

// ---- the property list file ------------------------------------------------

class StringWriter : public DataWriter {
public:
    // Appends by length and not up to a zero byte, as the records hold zero bytes in their counts,
    // numbers and terminators.
    DataWriter& operator<<(ConstData bytes) override {
        text.append(bytes.Chars(), bytes.Length());
        return *this;
    }
    std::string text;
};

// A text record as the file has it: the length in four bytes, high byte first, between brackets,
// then the text and a zero byte that the length includes. "70" becomes '[' 00 00 00 03 ']' '7' '0'
// 00, nine bytes.
std::string Counted(const std::string& text) {
    const uint32_t n = static_cast<uint32_t>(text.size() + 1);
    std::string out = "[";
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
    return out + "]" + text + std::string(1, '\0');
}

// Numbers stand in the file without brackets, high byte first: 3000 is 00 00 0B B8.
std::string U32(uint32_t v) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
    return out;
}

// Three entries, two of them with a result id. The one with id 0 has key 0 in this global list,
// and 12345678901 does not fit in 32 bits, so a key cut to that width would show.
AnalysisPropertyList TwoProperties() {
    AnalysisPropertyList list(true);
    list.AddAnalysisProperty(70, "http://a/s", 500, 1, false, false);
    list.AddAnalysisProperty(0, "http://a/s", 500, 2, false, false);
    list.AddAnalysisProperty(12345678901ull, "http://a/s", 501, 1, false, false);
    list.Properties()[0].m_lastReported = At(3000 * cSecond + 999999);  // truncated to whole seconds
    list.Properties()[0].m_definitionTime = At(2000 * cSecond);
    list.Properties()[0].m_reportSequence = 9;
    list.Properties()[2].m_definitionTime = At(2500 * cSecond);
    return list;
}

// The expected bytes are put together by hand and not by the reader, so an error shared by writer
// and reader cannot hide. After the start record and base time, each property gives its key as
// text, last report time, definition time and sequence. Unset times are written as 0, and the
// entry with key 0 is written too.
TEST_F(AnalysisPropertyListTest, PropertyListFileIsWrittenFieldByField) {
    StringWriter out;
    PropertyListFile::Write(TwoProperties(), out, At(1000 * cSecond));
    const std::string expected = Counted("PropertyListStart-2") + U32(1000) + Counted("70") + U32(3000) +
                                 U32(2000) + U32(9) + Counted("0") + U32(0) + U32(0) + U32(0) +
                                 Counted("12345678901") + U32(0) + U32(2500) + U32(0) + Counted("PropertyListEnd");
    EXPECT_EQ(out.text, expected);
}

// Goes through a real file because Read takes a FileReader. Exceptions of Read pass through to the
// caller, and list and base keep what was set before them.
void ReadInto(AnalysisPropertyList& list, const std::string& bytes, Instant& base, const std::string& path) {
    testsupport::WriteWholeFile(path, bytes);
    FileReadingPath file;
    file.OpenExisting(FileLocation(path.c_str()));
    FileReader reader(file, 0);
    PropertyListFile::Read(list, reader, base);
}

TEST_F(AnalysisPropertyListTest, PropertyListFileRoundTripsAndTheOlderFormHasNoSequence) {
    StringWriter out;
    PropertyListFile::Write(TwoProperties(), out, At(1000 * cSecond));
    AnalysisPropertyList back = TwoProperties();
    // Only the fields to be restored are cleared. The definition times stay, because a record's
    // schedule is taken over only when its definition time equals the one in the list.
    for (AnalysisProperty& property : back.Properties()) {
        property.m_lastReported = Instant();
        property.m_reportSequence = 0;
    }
    Instant base;
    ReadInto(back, out.text, base, m_dir / "plist");
    EXPECT_EQ(base, At(1000 * cSecond));
    // The fraction of 999999 microseconds was lost in writing, so the time read back is a whole
    // second.
    EXPECT_EQ(back.Properties()[0].m_lastReported, At(3000 * cSecond));
    EXPECT_EQ(back.Properties()[0].m_reportSequence, 9u);

    // "-1": no sequence fields; every sequence becomes 0.
    const std::string older = Counted("PropertyListStart-1") + U32(77) + Counted("70") + U32(3000) + U32(2000) +
                              Counted("PropertyListEnd");
    ReadInto(back, older, base, m_dir / "plist1");
    EXPECT_EQ(base, At(77 * cSecond));
    EXPECT_EQ(back.Properties()[0].m_reportSequence, 0u);
    EXPECT_EQ(back.Properties()[0].m_lastReported, At(3000 * cSecond));

    // A definition time other than the saved one: the template changed, the property is due.
    back.Properties()[0].m_definitionTime = At(2001 * cSecond);
    ReadInto(back, older, base, m_dir / "plist1");
    EXPECT_TRUE(back.Properties()[0].NeverReported());
    // The saved definition time still replaces the list's 2001, although the schedule that came
    // with it was dropped.
    EXPECT_EQ(back.Properties()[0].m_definitionTime, At(2000 * cSecond));
}

TEST_F(AnalysisPropertyListTest, MalformedPropertyListFiles) {
    const std::string head = Counted("PropertyListStart-2") + U32(5);
    // Definition time 0 is how an unset time is written; the lists below clear theirs so that this
    // record agrees with them and is applied.
    const std::string record70 = Counted("70") + U32(3000) + U32(0) + U32(4);
    const struct {
        const char* name;
        std::string bytes;
        bool formatError;  // else a truncation error of the reader
    } rows[] = {
        {"another start record", Counted("PropertyListStart-3") + U32(5) + Counted("PropertyListEnd"), true},
        {"a key that is no number", head + Counted("7x") + U32(1) + U32(1) + U32(1), true},
        {"a bad bracket", "(" + head.substr(1), true},
        {"truncated in a record", head + record70.substr(0, 9), false},
        {"no end record", head + record70, false},
    };
    // The nine bytes kept in the truncated row are exactly the key record of "70", so reading
    // fails at the first number after it. For rows that just end too early, any exception will do.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AnalysisPropertyList list = TwoProperties();
        list.Properties()[0].m_definitionTime = Instant();
        Instant base;
        if (row.formatError)
            EXPECT_THROW(ReadInto(list, row.bytes, base, m_dir / "bad"), FormatError);
        else
            EXPECT_ANY_THROW(ReadInto(list, row.bytes, base, m_dir / "bad"));
    }
    // Records before the failure stay applied.
    AnalysisPropertyList list = TwoProperties();
    list.Properties()[0].m_definitionTime = Instant();
    Instant base;
    // After record 70 comes "bad", which is neither a number nor the end record. Read applies
    // records as it goes and does not undo them, so sequence 4 remains.
    EXPECT_ANY_THROW(ReadInto(list, head + record70 + Counted("bad"), base, m_dir / "bad"));
    EXPECT_EQ(list.Properties()[0].m_reportSequence, 4u);
}

// Save leaves exactly the bytes of Write in the final place and no ".tmp" file beside it. Load
// turns a failure into false, so a missing or damaged file costs the saved schedule but does not
// stop the caller.
TEST_F(AnalysisPropertyListTest, SaveReplacesTheFileAndLoadSwallowsFailures) {
    AnalysisPropertyList list = TwoProperties();
    PropertyListFile::Save(list, At(1000 * cSecond));
    const std::string path = list.GetPropertyListFileLocation().FullPathName();
    EXPECT_FALSE(testsupport::PathExists(path + ".tmp"));
    StringWriter out;
    PropertyListFile::Write(list, out, At(1000 * cSecond));
    EXPECT_EQ(testsupport::ReadWholeFile(path), out.text);
    Instant base;
    EXPECT_TRUE(PropertyListFile::Load(list, base));
    EXPECT_EQ(base, At(1000 * cSecond));
    testsupport::WriteWholeFile(path, "garbage");
    // A value that no file here contains, so that a failed Load which had touched the base time
    // would be noticed.
    base = At(5);
    EXPECT_FALSE(PropertyListFile::Load(list, base));
    EXPECT_EQ(base, At(5));
    std::remove(path.c_str());
    EXPECT_FALSE(PropertyListFile::Load(list, base));
}

// Python's reader and writer are a second reading of the format, independent of the helpers above,
// which could repeat a mistake of the code under test.
TEST_F(AnalysisPropertyListTest, PropertyListFileAgreesWithPythonsStruct) {
    // What we write, Python reads.
    AnalysisPropertyList list = TwoProperties();
    PropertyListFile::Save(list, At(1000 * cSecond));
    const testsupport::ProcessResult read =
        testsupport::RunPython("oracles/property_list.py", {"read", list.GetPropertyListFileLocation().FullPathName()});
    ASSERT_EQ(read.exitCode, 0);
    // The first line is the form and the base time; the others are key, last report, definition
    // time and sequence.
    EXPECT_EQ(read.output, "2 1000\n70 3000 2000 9\n0 0 0 0\n12345678901 0 2500 0\n");
    // What Python writes, in both forms, we read.
    for (int form : {1, 2}) {
        SCOPED_TRACE(form);
        const std::string path = m_dir / ("python" + std::to_string(form));
        const testsupport::ProcessResult written = testsupport::RunPython(
            "oracles/property_list.py", {"write", path},
            "{\"form\": " + std::to_string(form) +
                ", \"base\": 4000000000, \"records\": [[\"70\", 3000, 2000, 6], [\"0\", 1, 1, 1], "
                "[\"12345678901\", 4294967295, 2500, 4294967295], [\"555\", 1, 1, 1]]}");
        ASSERT_EQ(written.exitCode, 0);
        // The definition times of this list, 2000 and 2500, match the records for 70 and
        // 12345678901, so their schedules are taken over. The record for 555 has no property in
        // the list and must be passed over without an error.
        AnalysisPropertyList back = TwoProperties();
        Instant base;
        FileReadingPath file;
        file.OpenExisting(FileLocation(path.c_str()));
        FileReader reader(file, 0);
        PropertyListFile::Read(back, reader, base);
        // 4000000000 is above 2147483647, the largest signed 32-bit number; read as signed it
        // would give a time before 1970.
        EXPECT_EQ(base, At(4000000000LL * cSecond)) << "u32 seconds past 2038";
        EXPECT_EQ(back.Properties()[0].m_reportSequence, form == 2 ? 6u : 0u);
        EXPECT_EQ(back.Properties()[0].m_lastReported, At(3000 * cSecond));
        // The largest value the field can hold, which also must not be taken for a negative
        // number.
        EXPECT_EQ(back.Properties()[2].m_lastReported, At(4294967295LL * cSecond));
        EXPECT_EQ(back.Properties()[2].m_reportSequence, form == 2 ? 4294967295u : 0u);
        EXPECT_TRUE(back.Properties()[1].NeverReported()) << "key 0 is skipped";
    }
}

// ---- copying one property's answers ----------------------------------------

class Collect : public LineReceiver {
public:
    // One line may arrive in several pieces, so text is joined as it comes and only
    // ReceiveLineBreak ends a line.
    void Receive(ConstData text) override { out.append(text.Chars(), text.Length()); }
    void ReceiveLineBreak(Range<uint32_t>) override { out += "\r\n"; }
    std::string out;
};

// lastSeek is the offset in the whole text where the search for the next key can begin; noMore
// tells whether the copy was stopped by a later key or ran to the end.
struct CopyResult {
    std::string copied;
    uint32_t lastSeek;
    bool noMore;
};

// Feeds the text from offset "from" in pieces of "chunk" bytes. Start gets the same offset, so
// GetLastSeek counts from the beginning of the text and not from the first byte fed.
CopyResult Copy(const std::string& text, uint64_t key, uint32_t from, size_t chunk) {
    Collect out;
    AnswerReceiver answers(out, key);
    LineMaker lines(answers);
    lines.Start(from);
    bool noMore = false;
    // NoMoreAnswers is the normal way to stop early and not a failure. It skips ReceiveEnd, and
    // the seek position is read afterwards in both cases.
    try {
        for (size_t at = from; at < text.size(); at += chunk)
            lines.Receive(ConstData(text.substr(at, std::min(chunk, text.size() - at))));
        lines.ReceiveEnd();
    } catch (const NoMoreAnswers&) {
        noMore = true;
    }
    return {out.out, answers.GetLastSeek(), noMore};
}

TEST(AnswerReceiverTest, CopiesItsOwnKeyAndStopsAtALaterOne) {
    // The lines start at 0, 9, 21, 32 and 44, and the text ends at 53. Key 12 copies the lines at
    // 9 and 21 and stops at 32, where 123 begins; key 123 may then start from 32. Stopping at a
    // larger key relies on results being in ascending key order.
    const std::string results = "5: five\r\n12: twelve\r\n12m: more\r\n123: later\r\n124e: x\r\n";
    const struct {
        const char* name;
        uint64_t key;
        uint32_t from;
        std::string copied;
        uint32_t lastSeek;
        bool noMore;
    } rows[] = {
        {"12 copies its lines, stops at 123", 12, 0, "12: twelve\r\n12m: more\r\n", 32, true},
        {"123 skips 12 (12 is no prefix match)", 123, 0, "123: later\r\n", 44, true},
        {"7 copies nothing, stops at 12", 7, 0, "", 9, true},
        {"a key past them all reads to the end", 500, 0, "", static_cast<uint32_t>(results.size()), false},
        {"from the last seek of the previous key", 123, 32, "123: later\r\n", 44, true},
    };
    for (const auto& row : rows) {
        // Pieces of 1 and 3 bytes split keys and line breaks between calls, and the result must
        // not depend on where the cuts fall.
        for (size_t chunk : {1, 3, 1024}) {
            SCOPED_TRACE(std::string(row.name) + ", chunk " + std::to_string(chunk));
            const CopyResult result = Copy(results, row.key, row.from, chunk);
            EXPECT_EQ(result.copied, row.copied);
            EXPECT_EQ(result.lastSeek, row.lastSeek);
            EXPECT_EQ(result.noMore, row.noMore);
        }
    }
}

TEST(AnswerReceiverTest, LongLinesAndLinesWithoutAKey) {
    // Far longer than both the 7-byte pieces and a key, so the value must pass through once the
    // key has matched.
    const std::string value(2000, 'v');
    const std::string results = "garbage line\r\n3: " + value + "\r\n";
    EXPECT_EQ(Copy(results, 3, 0, 7).copied, "3: " + value + "\r\n");
    // A last line without its line break is copied as a whole line.
    EXPECT_EQ(Copy("3: a\r\n3: b", 3, 0, 2).copied, "3: a\r\n3: b\r\n");
    // The first line takes 6 bytes and the second 4. The offset counts input, so the line break
    // added to the copy is not in it.
    EXPECT_EQ(Copy("3: a\r\n3: b", 3, 0, 2).lastSeek, 10u);
    // A key longer than the window never matches, and a line with no digits is skipped.
    EXPECT_EQ(Copy("x\r\n" + std::string(45, '9') + ": y\r\n", 7, 0, 5).noMore, true);
}

// ---- comparing results ------------------------------------------------------

TEST_F(AnalysisPropertyListTest, ResultsDiffer) {
    const std::string finalPath = m_dir / "final";
    const std::string spill = m_dir / "spill";
    // Longer than the 4096 given to MemoryFile below, so these rows compare results that have gone
    // to the spill file.
    const std::string big(5000, 'x');
    const struct {
        const char* name;
        std::string fresh;
        bool haveFile;
        std::string onDisk;
        bool differ;
    } rows[] = {
        {"nothing and no file", "", false, "", false},
        {"nothing and an empty file", "", true, "", false},
        {"results and no file", "1: a\r\n", false, "", true},
        {"nothing and a file", "", true, "1: a\r\n", true},
        {"same bytes", "1: a\r\n", true, "1: a\r\n", false},
        {"other length", "1: a\r\n", true, "1: ab\r\n", true},
        {"same length, other byte", "1: a\r\n", true, "1: b\r\n", true},
        {"spilled, same", big, true, big, false},
        {"spilled, last chunk differs", big, true, big.substr(0, 4999) + "y", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts without a final file, or a file left by the row before would stand in
        // for the missing one.
        std::remove(finalPath.c_str());
        if (row.haveFile) testsupport::WriteWholeFile(finalPath, row.onDisk);
        const FileLocation spillLocation(spill.c_str());
        MemoryFile results(spillLocation, 4096);
        results << ConstData(row.fresh);
        // A missing final file counts as empty: no results against no file is no difference, while
        // one line against no file is. Equal lengths still need the bytes compared, up to the last
        // one.
        EXPECT_EQ(ResultsDiffer(results, FileLocation(finalPath.c_str())), row.differ);
    }
}

}  // namespace
