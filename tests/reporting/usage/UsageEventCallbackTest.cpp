// The engine context's application-event callback over a fixture measure
// log: our engine's "application events" inspector reads, through the
// agent's context and the process table, the times of the events a usage
// query gives.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/context/TavrelContext.h"
#include "foundation/containers/ScopeExit.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/TestConfigFile.h"
#include "runtime/processes/ProcessTable.h"
#include "support/EngineTestContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

constexpr int64_t cSecond = 1000000;

// One expression through our engine: its values as texts joined by "; ",
// or the class of what it threw.
std::string Ask(TavrelContext& context, const std::string& text) {
    using R = RawInspectorEvaluator;
    InspectorExpression* handle = R::Create_New_Inspector_Expression(&context);
    ScopeExit remove([&] { R::Delete_Inspector_Expression(handle); });
    std::string values;
    try {
        R::Add_Text_To_Inspector_Expression(handle, text.data(), static_cast<uint32_t>(text.size()));
        R::End_Text_Of_Inspector_Expression(handle);
        R::Coerce_Inspector_Expression(handle, "string", "string");
        for (const void* v = R::First_Value_Of_Inspector_Expression(handle); v;
             v = R::Next_Value_Of_Inspector_Expression(handle)) {
            auto value = static_cast<const InspectorStringValue*>(v);
            if (!values.empty()) values += "; ";
            values.append(value->bytes, value->length);
        }
    } catch (const DebuggableException& e) {
        return std::string("throws ") + e.what();
    }
    return values;
}

// Seconds since 1970 as Python's mail dates, joined by "; ".
std::string MailDates(const std::vector<std::string>& seconds) {
    const testsupport::ProcessResult dates = testsupport::RunPython("actions/lifecycle/mail_date.py", seconds);
    EXPECT_EQ(dates.exitCode, 0);
    std::string joined;
    std::istringstream lines(dates.output);
    for (std::string line; std::getline(lines, line);) joined += (joined.empty() ? "" : "; ") + line;
    return joined;
}

// The event times of one query made directly on the table.
std::vector<std::string> DirectEventSeconds(ProcessTable& table, const char* application) {
    std::vector<std::string> seconds;
    MeasureLoggerStream stream;
    while (table.FindAppEvent(application, static_cast<uint32_t>(std::strlen(application)), stream)) {
        seconds.push_back(std::to_string(stream.EventTime().WholeSeconds()));
    }
    return seconds;
}

TEST(UsageEventCallbackTest, TheEngineReadsTheEventsOfAFixtureLog) {
    testsupport::LoadBuiltEngine();
    testsupport::TempDir dir;
    testsupport::StoragePathOverride storage{dir.Path()};
    testconfig::TestConfigFile config;
    // Pacing sleeps take no time on the simulated clock.
    SimulatedClockOverride pacingClock{Instant::Now()};
    TavrelContext context;
    ProcessTable& table = ProcessTable::TheProcessTable();
    EXPECT_EQ(Ask(context, "application events \"tool\""), "throws auInspectorDefinedError")
        << "usage events are off";

    config.SetSetting("_ZIVClient_UsageManager_EnableAppUsage", "1");
    config.Write();
    table.RefreshConfigurationStatistics(FileLocation());
    ScopeExit restore([&] {
        table.SetMeasureLogger(nullptr);
        config.Clear();
        config.Write();
        table.RefreshConfigurationStatistics(FileLocation());
    });
    EXPECT_EQ(Ask(context, "application events \"tool\""), "throws NoInspectorContext") << "no measure log";

    testsupport::WriteWholeFile(dir / "measure.log",
                                "> 1798000000,4\r\n"
                                "S 1798000100,0,1797999000,4,tool,9,/bin/tool\r\n"
                                "S 1798000200,0,1797999500,4,tool,13,/usr/bin/tool\r\n"
                                "S 1798000250,0,1797999600,5,other,10,/bin/other\r\n"
                                "E 1798000300,1,1797999000,4,tool,9,/bin/TOOL\r\n"
                                "F 1798000400,0\r\n"
                                "S 1798000500,0,1798000450,4,tool,9,/bin/tool\r\n");
    ClientMeasureLogger logger(FileLocation((dir / "measure.log").c_str()), FileLocation((dir / "measure.tmp").c_str()),
                               FileLocation((dir / "measure.tim").c_str()), 300, table);
    logger.RewindToMark(4);
    table.SetMeasureLogger(&logger);
    table.BeginLoop(Instant(1798001000 * cSecond));

    // The range from the report's record: a start, two starts, an end, the
    // finish ending the instance still counted, the range's end; then the
    // range after the finish, ended at the table's time.
    std::vector<std::string> seconds;
    for (int64_t offset : {0, 100, 200, 300, 300, 300, 500, 500, 1000, 1000}) {
        seconds.push_back(std::to_string(1798000000 + offset));
    }
    ASSERT_EQ(DirectEventSeconds(table, "tool"), seconds);
    const std::string expected = MailDates(seconds);
    EXPECT_EQ(Ask(context, "application events \"tool\""), expected);
    EXPECT_EQ(Ask(context, "application events \"tool\""), expected) << "each question is a query of its own";
    EXPECT_EQ(Ask(context, "number of application events \"other\""), "6");
    EXPECT_EQ(Ask(context, "number of application events \"ool\""), "4") << "only the two ranges' frames";
}

}  // namespace
