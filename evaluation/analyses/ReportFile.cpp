#include "evaluation/analyses/ReportFile.h"

#include <charconv>
#include <string>
#include <vector>

#include "evaluation/content/MessageLocation.h"
#include "evaluation/analyses/AnalysisPropertyList.h"
#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeZone.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/languages/ManyVersionToText.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingLoop.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ComputerName.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/unix/UnixLocal8Bit.h"
#include "sites/Site.h"

namespace {

// Stored files are copied in pieces this large: a results file of several
// megabytes costs a system call per piece on each side.
constexpr uint32_t cChunk = 65536;
// Of the epoch file only the first line of one read of this size counts.
constexpr uint32_t cEpochRead = 64;

// The lines of a text file, each with its line break (LF or CR LF; the last
// line may have none). Reads in 4096-byte chunks.
class LineFile {
public:
    // False when the file cannot be opened.
    bool Open(const FileLocation& location) {
        try {
            m_path.OpenExisting(location);
        } catch (const FileIOError&) {
            return false;
        }
        m_reader.Start(m_path, 0);
        return true;
    }
    // The next line into line; false at the end.
    bool Next(std::string& line) {
        line.clear();
        for (;;) {
            if (m_at == m_held.size()) {
                if (!Fill()) return !line.empty();
            }
            const size_t lf = m_held.find('\n', m_at);
            if (lf == std::string::npos) {
                line.append(m_held, m_at, std::string::npos);
                m_at = m_held.size();
                continue;
            }
            line.append(m_held, m_at, lf + 1 - m_at);
            m_at = lf + 1;
            return true;
        }
    }

private:
    bool Fill() {
        if (!m_reader.Unfinished()) return false;
        byte chunk[4096];
        Buffer buffer{Data(chunk, sizeof chunk)};
        m_reader >> buffer;
        if (buffer.UsedLength() == 0) return false;
        m_held.assign(reinterpret_cast<const char*>(chunk), buffer.UsedLength());
        m_at = 0;
        return true;
    }

    FileReadingPath m_path;
    FileReader m_reader;
    std::string m_held;
    size_t m_at = 0;
};

// The leading decimal number of a line (0 without digits).
uint64_t LeadingId(const std::string& line, size_t from = 0) {
    uint64_t id = 0;
    for (size_t i = from; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) id = id * 10 + (line[i] - '0');
    return id;
}

bool IsTimedTypeLine(const std::string& line, uint64_t id) {
    return line.starts_with(std::to_string(id) + "i: timed(");
}

}  // namespace

ReportFile::ReportFile(const FileLocation& epochFile, unsigned long rangeStart, unsigned long rangeEnd,
                       const Instant& instant, bool versionFlag, X509* certificate, DataReceiver& copySink)
    : m_form(Form::Full),
      m_location(StoragePath::GetDataLocation(), StoragePath::cRESERVED_FILENAME_REPORT),
      m_epochFile(&epochFile),
      m_rangeStart(rangeStart),
      m_rangeEnd(rangeEnd),
      m_instant(&instant),
      m_versionFlag(versionFlag),
      m_output(&m_tee) {
    DataReceiver& file = m_sink(m_file, 0);
    if (certificate)
        m_tee(m_compressor(m_encryptor(file, certificate, EVP_aes_256_cbc())), copySink);
    else
        m_tee(file, copySink);
}

ReportFile::ReportFile(const Site*, const FileLocation& epochFile, unsigned long rangeStart, unsigned long rangeEnd,
                       const Instant& instant)
    : m_form(Form::Site),
      m_location(StoragePath::GetDataLocation(), StoragePath::cRESERVED_FILENAME_REPORT),
      m_epochFile(&epochFile),
      m_rangeStart(rangeStart),
      m_rangeEnd(rangeEnd),
      m_instant(&instant),
      m_versionFlag(true),
      m_output(&m_sink(m_file, 0)) {
    CreateReportFile();
}

ReportFile::ReportFile(DataReceiver& output, unsigned long rangeStart, unsigned long rangeEnd, bool versionFlag)
    : m_form(Form::Output), m_rangeStart(rangeStart), m_rangeEnd(rangeEnd), m_versionFlag(versionFlag),
      m_output(&output) {}

ReportFile::~ReportFile() {
    if (m_form == Form::Output) return;
    try {
        m_file.Close();
        FileUtilities::ForceNonexistence(m_location);
    } catch (const std::exception&) {
        // A destructor cannot report; a file left behind is truncated by the
        // next report.
    }
}

void ReportFile::CreateReportFile() {
    m_file.OpenNewOrAsNew(m_location, AdviceFileTypes::Miscellany());
    m_output->Start();
}

void ReportFile::Write(ConstData bytes) {
    m_pending.append(reinterpret_cast<const char*>(bytes.Start()), bytes.Length());
    if (m_pending.size() >= cWriteBlock) Flush();
}

void ReportFile::Flush() {
    if (m_pending.empty()) return;
    m_output->Receive(ConstData(reinterpret_cast<const byte*>(m_pending.data()), static_cast<uint32_t>(m_pending.size())));
    m_pending.clear();
}

void ReportFile::WriteLine(const char* name, ConstData value) {
    Write(ConstData(name));
    Write(ConstData(": "));
    Write(value);
    Write(ConstData("\r\n"));
}

void ReportFile::EnsureHeader() {
    if (m_form == Form::Full && !m_file.IsOpen()) AddFileHeader();
}

void ReportFile::AddFileHeader() {
    // The output form's owner writes its own header.
    if (m_form == Form::Output) return;
    if (!m_file.IsOpen()) CreateReportFile();
    WriteLine("ResultsMessageVersion", m_versionFlag ? "1.4" : "1.3");
    WriteLine("ComputerID", ConstData(std::to_string(OptionsManager::The().ComputerId())));
    WriteLine("ComputerName", ComputerName().Get().AsConstData());
    byte epoch[cEpochRead];
    Buffer read{Data(epoch, cEpochRead)};
    {
        FileReadingPath path;
        path.OpenExisting(*m_epochFile);
        FileReader reader(path, 0);
        reader >> read;
    }
    uint32_t length = 0;
    while (length < read.UsedLength() && epoch[length] != '\r' && epoch[length] != '\n') ++length;
    WriteLine("ActionSiteEpoch", ConstData(epoch, length));
    WriteLine("Date", TimeToText(*m_instant, TimeZone::Local()));
    WriteLine("ReportSequenceRangeStart", ConstData(std::to_string(m_rangeStart)));
    WriteLine("ReportSequenceRangeEnd", ConstData(std::to_string(m_rangeEnd)));
    WriteLine("Charset", UnixPlatform::IANAEncodingName(Local8Bit{}).Name());
    Write(ConstData("\r\n"));
    FlushIfOutputForm();
}

void ReportFile::WriteBlockHeader(const Site* site) {
    EnsureHeader();
    Write(ConstData("===\r\n"));
    WriteLine("SiteName", site ? site->Name().AsConstData() : ConstData(""));
    WriteLine("SiteVersion", ConstData(std::to_string(site ? site->GetVersion() : 0)));
    if (site) {
        const ConstManyVersionRef parts = WithoutTrailingZeroes(site->GetManyVersion());
        if (!parts.IsEmpty()) WriteLine("ManySiteVersion", ManyVersionToText(parts));
    }
    WriteLine("SiteURL", site ? site->SiteLocatorDecoded().AsConstData() : ConstData(""));
}

void ReportFile::AddSiteHeader(const Site* site) {
    WriteBlockHeader(site);
    WriteLine("SiteType", "Kestle");
    Write(ConstData("\r\n"));
    FlushIfOutputForm();
}

void ReportFile::AddQuestionResultsHeader(const Site* site, bool actionResults) {
    WriteBlockHeader(site);
    WriteLine("SiteType", "Questions");
    WriteLine("SiteSubType", actionResults ? "ActionResults" : "RetrievedProperties");
    Write(ConstData("\r\n"));
    FlushIfOutputForm();
}

void ReportFile::AddActivatedAnalysisResultsHeader(const Site* site, unsigned long long analysisId) {
    WriteBlockHeader(site);
    WriteLine("SiteType", "Questions");
    if (analysisId != 0)
        WriteLine("KestleContext", ConstData(std::to_string(analysisId)));
    else
        WriteLine("SiteSubType", "RetrievedProperties");
    Write(ConstData("\r\n"));
    FlushIfOutputForm();
}

void ReportFile::WriteItemLine(char mark, unsigned long long id) {
    char line[24];
    line[0] = mark;
    char* end = std::to_chars(line + 1, line + sizeof line - 2, id).ptr;
    *end++ = '\r';
    *end++ = '\n';
    Write(ConstData(reinterpret_cast<const byte*>(line), static_cast<uint32_t>(end - line)));
    FlushIfOutputForm();
}

void ReportFile::AddKestleStateDiff(const MessageLocation& item) {
    AddKestleStateDiff(item.Id(), item.Has(Notation::cRelevant));
}

void ReportFile::AddKestleStateDiff(unsigned long long id, bool relevant) { WriteItemLine(relevant ? '+' : '-', id); }

void ReportFile::AddKestleStateAbsolute(const MessageLocation& item) {
    AddKestleStateAbsolute(item.Id(), item.Has(Notation::cRelevant));
}

void ReportFile::AddKestleStateAbsolute(unsigned long long id, bool relevant) {
    WriteItemLine(relevant ? '=' : '!', id);
}

void ReportFile::ReportEnd() {
    if (!m_file.IsOpen()) return;
    Write(ConstData("===\r\n"));
    Flush();
    m_output->ReceiveEnd();
    m_file.Close();
}

void ReportFile::ReportClose() {
    Flush();
    m_file.Close();
}

void ReportFile::AddFile(const FileLocation& file) {
    EnsureHeader();
    Flush();
    FileReadingPath path;
    path.OpenExisting(file);
    std::vector<byte> buffer(cChunk);
    bool first = true;
    for (FileReadingLoop loop(Data(buffer.data(), cChunk), path, 0); loop.Unfinished(); ++loop) {
        if (first && !loop.Chunk().IsEmpty() && loop.Chunk()[0] == 0) throw BadReportComponent();
        first = false;
        m_output->Receive(loop.Chunk());
    }
}

void ReportFile::AddQuestionResultsDifferences(const FileLocation& newResults, AnalysisPropertyList& list) {
    LineFile results;
    if (!results.Open(newResults)) return;
    uint64_t lastUnchangedMarker = 0;
    std::string line;
    while (results.Next(line)) {
        const uint64_t id = LeadingId(line);
        if (list.GetReportSequence(id) >= m_rangeStart) {
            Write(ConstData(line));
            continue;
        }
        if (!m_versionFlag || id == 0 || id == lastUnchangedMarker) continue;
        if (!list.IsStatisticalProperty(id) || list.IsTimedValue(id)) continue;
        Write(ConstData(std::to_string(id) + "u: \r\n"));
        lastUnchangedMarker = id;
    }
    FlushIfOutputForm();
}

void ReportFile::UpdatePropertyReportSequenceNumbers(AnalysisPropertyList& list, const FileLocation& newResults,
                                                     const FileLocation& lastReported) {
    const uint32_t stamp = static_cast<uint32_t>(m_rangeEnd);
    LineFile last;
    if (!last.Open(lastReported)) {
        list.SetReportSequence(stamp);
        return;
    }
    LineFile fresh;
    if (!fresh.Open(newResults)) return;
    std::string newLine, lastLine;
    bool haveNew = fresh.Next(newLine);
    bool haveLast = last.Next(lastLine);
    while (haveNew) {
        const uint64_t newId = LeadingId(newLine);
        if (!haveLast) {
            list.SetReportSequence(newId, stamp);
            haveNew = fresh.Next(newLine);
            continue;
        }
        const uint64_t lastId = LeadingId(lastLine);
        if (newId < lastId) {
            list.SetReportSequence(newId, stamp);
            haveNew = fresh.Next(newLine);
            continue;
        }
        if (newId > lastId) {
            haveLast = last.Next(lastLine);
            continue;
        }
        // The same property: its lines pairwise.
        bool changed = false;
        while (haveNew && haveLast && LeadingId(newLine) == newId && LeadingId(lastLine) == newId) {
            if (IsTimedTypeLine(newLine, newId)) list.SetSawTimedValue(newId);
            if (newLine != lastLine) changed = true;
            haveNew = fresh.Next(newLine);
            haveLast = last.Next(lastLine);
        }
        const bool newContinues = haveNew && LeadingId(newLine) == newId;
        const bool lastContinues = haveLast && LeadingId(lastLine) == newId;
        // One file holds more lines of it than the other.
        if (newContinues != lastContinues) changed = true;
        if (changed) list.SetReportSequence(newId, stamp);
        while (haveNew && LeadingId(newLine) == newId) {
            if (IsTimedTypeLine(newLine, newId)) list.SetSawTimedValue(newId);
            haveNew = fresh.Next(newLine);
        }
        while (haveLast && LeadingId(lastLine) == newId) haveLast = last.Next(lastLine);
    }
}

void ReportFile::PurgeRevisedQuestionResults(const FileLocation& newQuestions, const FileLocation& questionsInUse,
                                             const FileLocation& lastReported, const FileLocation& temporary) {
    FileItem results;
    if (!results.TryToGet(lastReported)) return;
    LineFile inUse, fresh;
    if (!inUse.Open(questionsInUse) || !fresh.Open(newQuestions)) throw QuestionResultsPurgeFailed();
    std::vector<uint64_t> revised;
    std::string newLine, usedLine;
    bool haveNew = fresh.Next(newLine);
    bool haveUsed = inUse.Next(usedLine);
    while (haveNew && haveUsed) {
        if (newLine[0] == '\0' || usedLine[0] == '\0') throw QuestionResultsPurgeFailed();
        // The question id starts after the one-character prefix.
        const uint64_t newId = LeadingId(newLine, 1);
        const uint64_t usedId = LeadingId(usedLine, 1);
        if (newId < usedId) {
            haveNew = fresh.Next(newLine);
            continue;
        }
        if (newId > usedId) {
            haveUsed = inUse.Next(usedLine);
            continue;
        }
        auto text = [](const std::string& line) { return line.substr(0, line.find_last_not_of("\r\n") + 1); };
        if (text(newLine) != text(usedLine)) revised.push_back(newId);
        haveNew = fresh.Next(newLine);
        haveUsed = inUse.Next(usedLine);
    }
    if (revised.empty()) return;
    LineFile stored;
    if (!stored.Open(lastReported)) throw QuestionResultsPurgeFailed();
    FileReplacement replacement;
    try {
        replacement.Begin(lastReported, temporary);
    } catch (const FileIOError&) {
        throw QuestionResultsPurgeFailed();
    }
    std::string line;
    while (stored.Next(line)) {
        const uint64_t id = LeadingId(line);
        if (id == 0) throw QuestionResultsPurgeFailed();
        bool drop = false;
        for (uint64_t question : revised) drop = drop || question == id;
        if (!drop) replacement << ConstData(line);
    }
    replacement.Commit();
}
