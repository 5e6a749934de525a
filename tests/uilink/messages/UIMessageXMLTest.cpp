// The UI protocol messages through their XML binding: every message written
// by ConvertToXML and read back by Python's xml.dom.minidom and xmllint, then
// read by our binding and written again; the value rules, duplicates, absent
// fields and appended lists on hand-made documents.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/xml/XMLTreeParser.h"
#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/languages/TextToTime.h"
#include "runtime/files/FileErrors.h"
#include "support/TestSupport.h"
#include "support/XMLTestSupport.h"
#include "uilink/messages/ActionRequest.h"
#include "uilink/messages/ActionTaken.h"
#include "uilink/messages/ClientUIErrorMessage.h"
#include "uilink/messages/DescriptionRequest.h"
#include "uilink/messages/InitializationInfo.h"
#include "uilink/messages/LoadRequest.h"
#include "uilink/messages/MessageRequest.h"
#include "uilink/messages/OfferDescription.h"
#include "uilink/messages/OfferNotification.h"
#include "uilink/messages/PageAvailable.h"
#include "uilink/messages/ProgressNotification.h"
#include "uilink/messages/QuietModeEnd.h"
#include "uilink/messages/QuietModeStart.h"
#include "uilink/messages/ReadyForData.h"
#include "uilink/messages/RemindInterval.h"
#include "uilink/messages/RemindTime.h"
#include "uilink/messages/RemoveRequest.h"

namespace {

using testsupport::RunPython;
using testsupport::Str;
using testsupport::TempDir;
using testsupport::U8;
using testsupport::WriteWholeFile;
using testsupport::XmllintStatus;

constexpr const char* cDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* cTime1 = "Tue, 15 Dec 2026 13:59:36 +0100";
constexpr const char* cTime2 = "Wed, 01 Jan 2025 00:00:00 -0830";

std::string Text(const AutoUString<UTF8>& text) { return Str(text.Ref()); }
TimeObject Time(const char* text) { return TextToTime(ConstData(text)); }
SharedUString<UTF8> Shared(const char* text) { return SharedUString<UTF8>(MakeUString(U8(text))); }

// The oracle's lines for a document: the root, then path, kind and text.
std::vector<std::string> MinidomLines(const std::string& document) {
    const testsupport::ProcessResult result = RunPython("uilink/messages/ui_document.py", {}, document);
    EXPECT_EQ(result.exitCode, 0) << document;
    std::vector<std::string> lines;
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::unique_ptr<XMLElement> Parse(const std::string& document) {
    auto root = XMLTreeParser::Parse(ConstData(document));
    EXPECT_TRUE(root) << document;
    return root;
}

// A document around one hand-written message element.
std::string Document(const std::string& message) {
    return std::string(cDeclaration) + "<ClientToUI>" + message + "</ClientToUI>";
}

template <XMLMessage M>
M Read(const std::string& document, M message = M()) {
    const auto root = Parse(document);
    if (root) {
        EXPECT_TRUE(ReadXMLMessage(*root, message)) << document;
    }
    return message;
}

class UIMessageXMLTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedLocale = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_ALL, m_savedLocale.c_str()); }

    FileLocation File(const std::string& name, const std::string& bytes) {
        WriteWholeFile(m_dir / name, bytes);
        return FileLocation((m_dir / name).c_str());
    }

    TempDir m_dir;
    std::string m_savedLocale;
};

// One message of each kind with every field set to a value of its own.
struct MessageCase {
    std::string tag;
    std::function<std::string()> write;
    // Reads the message from the parsed document into a default message and
    // writes it again.
    std::function<std::string(const XMLElement&)> rewrite;
    std::vector<std::string> fields;
};

template <XMLMessage M>
MessageCase Case(const M& message, std::vector<std::string> fields) {
    return {XMLTag<M>(), [message] { return Text(ConvertToXML(message)); },
            [](const XMLElement& root) {
                M read;
                EXPECT_TRUE(ReadXMLMessage(root, read));
                return Text(ConvertToXML(read));
            },
            std::move(fields)};
}

TEST_F(UIMessageXMLTest, EverySeventeenMessagesRoundTripThroughTheOracle) {
    const FileLocation page = File("page.html", "<html>");

    ActionRequest request(18446744073709551615ull, Time(cTime1), U8("Caf\xC3\xA9 update"), U8("Short <desc>"),
                          true, true, false, Shared("Preview"), false, true, Shared("Save & close"));
    RemoveRequest remove;
    remove.m_kind = RemoveRequest::cOffer;
    remove.m_id = 42;
    MessageRequest message;
    message.m_isCompletionMessage = true;
    message.m_timeout = TimeInterval::Seconds(90);
    message.m_title = Shared("T");
    message.m_message = Shared("line1\nline2");
    message.m_id = 9;
    QuietModeStart quietStart;
    quietStart.m_startTime = Time(cTime1);
    quietStart.m_endTime = Time(cTime2);
    OfferNotification offer;
    offer.m_id = 5;
    offer.m_category = Shared("Security");
    offer.m_title = Shared("Offer <1>");
    UIActionStatus status;
    status.m_bytesDownloaded = 100u;
    status.m_bytesToDownload = 4294967295u;
    status.m_actionStateString = std::string("Running <1/3>");
    status.m_maxRetryCount = 3u;
    ProgressNotification progress(ProgressID{77, 65535}, false, status, Shared("ops"), Time(cTime1), Time(cTime2),
                                  Shared("n"), false, true);
    const std::set<FileLocation> supportFiles{File("de.xlat", "d"), File("_brand.xlat", "b")};
    InitializationInfo info(supportFiles, FileLocation("/var/ui/1"), TimeInterval::Seconds(1800), Time(cTime1),
                            HistoryMode::NonTrivial, TimeInterval::Seconds(30 * 86400), HistoryMode::All,
                            TimeInterval(), BalloonMode::AlwaysBalloon, TrayMode::NoTray, false, true, true, false,
                            true);
    ActionTaken taken;
    taken.m_isCancel = true;
    taken.m_isOffer = true;
    taken.m_id = 12;
    RemindTime remindTime;
    remindTime.m_time = Time(cTime2);
    RemindInterval remindInterval;
    remindInterval.m_interval = TimeInterval(1500000);

    const std::string t1 = std::string("\ttext\t") + cTime1;
    const std::string t2 = std::string("\ttext\t") + cTime2;
    const MessageCase cases[] = {
        Case(info, {"InitializationInfo\telement\t", "InitializationInfo/RemindInterval\ttext\tPT30M",
                    "InitializationInfo/RemindTime" + t1, "InitializationInfo/BaseDirectory\ttext\t/var/ui/1",
                    "InitializationInfo/SupportFiles\telement\t",
                    "InitializationInfo/SupportFiles/FileName\ttext\t_brand.xlat",
                    "InitializationInfo/SupportFiles/Content\ttext\tYg==\\n",
                    "InitializationInfo/SupportFiles\telement\t",
                    "InitializationInfo/SupportFiles/FileName\ttext\tde.xlat",
                    "InitializationInfo/SupportFiles/Content\ttext\tZA==\\n",
                    "InitializationInfo/HistoryMode\ttext\t2", "InitializationInfo/TechHistoryMode\ttext\t3",
                    "InitializationInfo/MaxHistoryAge\ttext\tP30D", "InitializationInfo/MaxTechHistoryAge\ttext\tPT0S",
                    "InitializationInfo/BalloonMode\ttext\t2", "InitializationInfo/TrayMode\ttext\t0",
                    "InitializationInfo/HasMainDialog\ttext\tfalse", "InitializationInfo/AllowSnooze\ttext\ttrue",
                    "InitializationInfo/AlwaysTopmost\ttext\ttrue",
                    "InitializationInfo/DisplaySingleActionSummary\ttext\tfalse",
                    "InitializationInfo/UseLocale\ttext\ttrue"}),
        Case(request, {"ActionRequest\telement\t", "ActionRequest/PreActionMessage\ttext\tSave & close",
                       "ActionRequest/Deadline" + t1, "ActionRequest/ShortDescription\ttext\tShort <desc>",
                       "ActionRequest/Preview\ttext\tPreview", "ActionRequest/ID\ttext\t18446744073709551615",
                       "ActionRequest/Title\ttext\tCaf\xC3\xA9 update", "ActionRequest/Cancellable\ttext\ttrue",
                       "ActionRequest/Restart\ttext\tfalse", "ActionRequest/Shutdown\ttext\ttrue",
                       "ActionRequest/ForceRun\ttext\tfalse", "ActionRequest/RequestSave\ttext\ttrue"}),
        Case(remove, {"RemoveItem\telement\t", "RemoveItem/RemoveType\ttext\tOffer", "RemoveItem/ID\ttext\t42"}),
        Case(message, {"MessageRequest\telement\t", "MessageRequest/IsCompletionMessage\ttext\ttrue",
                       "MessageRequest/Timeout\ttext\tPT1M30S", "MessageRequest/Title\ttext\tT",
                       "MessageRequest/Message\ttext\tline1\\nline2", "MessageRequest/ID\ttext\t9"}),
        Case(quietStart, {"QuietModeStart\telement\t", "QuietModeStart/StartTime" + t1, "QuietModeStart/EndTime" + t2}),
        Case(QuietModeEnd(), {"QuietModeEnd\tempty\t"}),
        Case(offer, {"OfferAvailable\telement\t", "OfferAvailable/ID\ttext\t5", "OfferAvailable/Category\ttext\tSecurity",
                     "OfferAvailable/Title\ttext\tOffer <1>"}),
        Case(progress, {"ProgressNotification\telement\t", "ProgressNotification/ID\telement\t",
                        "ProgressNotification/ID/ID\ttext\t77", "ProgressNotification/ID/TryCount\ttext\t65535",
                        "ProgressNotification/IsOffer\ttext\tfalse", "ProgressNotification/Status\telement\t",
                        "ProgressNotification/Status/BytesDownloaded\ttext\t100",
                        "ProgressNotification/Status/BytesToDownload\ttext\t4294967295",
                        "ProgressNotification/Status/ActionStateString\tcdata\tRunning <1/3>",
                        "ProgressNotification/Status/MaxRetryCount\ttext\t3", "ProgressNotification/Issuer\ttext\tops",
                        "ProgressNotification/IssuedTime" + t1, "ProgressNotification/LastChange" + t2,
                        "ProgressNotification/Name\ttext\tn", "ProgressNotification/IsTrivial\ttext\tfalse",
                        "ProgressNotification/NoUI\ttext\ttrue"}),
        Case(PageAvailable(page), {"PageAvailable\telement\t", "PageAvailable/HTMLDocument\telement\t",
                                   "PageAvailable/HTMLDocument/FileName\ttext\tpage.html",
                                   "PageAvailable/HTMLDocument/Content\ttext\tPGh0bWw+\\n"}),
        Case(OfferDescription(6, page),
             {"OfferDescription\telement\t", "OfferDescription/ID\ttext\t6", "OfferDescription/HTMLDocument\telement\t",
              "OfferDescription/HTMLDocument/FileName\ttext\tpage.html",
              "OfferDescription/HTMLDocument/Content\ttext\tPGh0bWw+\\n"}),
        Case(ReadyForData(), {"ReadyForData\tempty\t"}),
        Case(taken, {"ActionTaken\telement\t", "ActionTaken/IsCancel\ttext\ttrue", "ActionTaken/IsOffer\ttext\ttrue",
                     "ActionTaken/ID\ttext\t12"}),
        Case(remindTime, {"RemindTime\telement\t", "RemindTime/TimeObject" + t2}),
        Case(remindInterval, {"RemindInterval\telement\t", "RemindInterval/TimeInterval\ttext\tPT1.500000S"}),
        Case(ClientUIErrorMessage(ClientUIErrorMessage::cDialogError, "dialog <ActionRequest> failed"),
             {"ClientUIErrorMessage\telement\t", "ClientUIErrorMessage/DebugString\tcdata\tdialog <ActionRequest> failed",
              "ClientUIErrorMessage/ErrorCode\ttext\t2"}),
        Case(DescriptionRequest(99), {"DescriptionRequest\telement\t", "DescriptionRequest/ID\ttext\t99"}),
        Case(LoadRequest("cid:load?page=a&b=1", "a]]>b<"),
             {"LoadRequest\telement\t", "LoadRequest/HREF\tcdata\tcid:load?page=a&b=1",
              "LoadRequest/PageName\ttext\ta]]>b<"}),
    };
    ASSERT_EQ(std::size(cases), 17u);
    for (const MessageCase& test : cases) {
        SCOPED_TRACE(test.tag);
        const std::string document = test.write();
        EXPECT_EQ(document.rfind(std::string(cDeclaration) + "\n<ClientToUI>\n\t<" + test.tag + ">", 0), 0u)
            << document;
        EXPECT_TRUE(document.ends_with("\n</ClientToUI>")) << document;
        EXPECT_EQ(XmllintStatus(document), 0) << document;
        std::vector<std::string> expected{"ClientToUI"};
        expected.insert(expected.end(), test.fields.begin(), test.fields.end());
        EXPECT_EQ(MinidomLines(document), expected) << document;
        const auto root = Parse(document);
        ASSERT_TRUE(root);
        EXPECT_EQ(test.rewrite(*root), document);
    }
}

TEST_F(UIMessageXMLTest, DocumentIsTabIndentedWithOneMessageUnderTheRoot) {
    ProgressNotification progress(ProgressID{1, 2}, true, UIActionStatus());
    EXPECT_EQ(Text(ConvertToXML(progress)), std::string(cDeclaration) +
                                                "\n<ClientToUI>"
                                                "\n\t<ProgressNotification>"
                                                "\n\t\t<ID>"
                                                "\n\t\t\t<ID>1</ID>"
                                                "\n\t\t\t<TryCount>2</TryCount>"
                                                "\n\t\t</ID>"
                                                "\n\t\t<IsOffer>true</IsOffer>"
                                                "\n\t\t<Status></Status>"
                                                "\n\t</ProgressNotification>"
                                                "\n</ClientToUI>");
    const std::string fromTheUI = Text(ConvertToXML(ReadyForData(), XMLMessageRoot::cUIToClient));
    EXPECT_EQ(fromTheUI, std::string(cDeclaration) + "\n<UIToClient>\n\t<ReadyForData></ReadyForData>\n</UIToClient>");
    EXPECT_EQ(XmllintStatus(fromTheUI), 0);
    EXPECT_EQ(MinidomLines(fromTheUI), (std::vector<std::string>{"UIToClient", "ReadyForData\tempty\t"}));
    EXPECT_STREQ(XMLTag<OfferNotification>(), "OfferAvailable");
    EXPECT_STREQ(XMLTag<RemoveRequest>(), "RemoveItem");
    EXPECT_STREQ(XMLTag<ActionTaken>(), "ActionTaken");
}

TEST_F(UIMessageXMLTest, LocalTextIsOneCDataSectionOnlyWhereThatIsSafe) {
    const std::pair<std::string, std::string> cases[] = {
        {"a<b", "cdata\ta<b"},
        {"a]]>b<", "text\ta]]>b<"},
        {"a&b>c", "cdata\ta&b>c"},
        {"plain", "text\tplain"},
        {"", "empty\t"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const std::string document = Text(ConvertToXML(ClientUIErrorMessage(ClientUIErrorMessage::cFontError, text)));
        EXPECT_EQ(XmllintStatus(document), 0) << document;
        const std::vector<std::string> lines = MinidomLines(document);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], "ClientUIErrorMessage/DebugString\t" + expected);
        EXPECT_EQ(Read<ClientUIErrorMessage>(document).m_debugString, text);
    }
}

TEST_F(UIMessageXMLTest, BoolIsFalseOnlyForZeroAndFalse) {
    const std::pair<const char*, bool> cases[] = {
        {"<IsCancel>0</IsCancel>", false},     {"<IsCancel>false</IsCancel>", false},
        {"<IsCancel>FALSE</IsCancel>", true},  {"<IsCancel>no</IsCancel>", true},
        {"<IsCancel></IsCancel>", true},
        {"<IsCancel>true</IsCancel>", true},   {"<IsCancel> 0</IsCancel>", true},
        {"<IsCancel><![CDATA[false]]></IsCancel>", false},
    };
    for (const auto& [element, expected] : cases) {
        SCOPED_TRACE(element);
        ActionTaken preset;
        preset.m_isCancel = !expected;
        EXPECT_EQ(Read(Document(std::string("<ActionTaken>") + element + "</ActionTaken>"), preset).m_isCancel,
                  expected);
    }
}

TEST_F(UIMessageXMLTest, NumbersAreWholeDecimalTextsThatFitTheField) {
    EXPECT_EQ(Read<ClientUIErrorMessage>(Document("<ClientUIErrorMessage><ErrorCode>4294967295</ErrorCode>"
                                                  "</ClientUIErrorMessage>"))
                  .m_errorCode,
              4294967295u);
    EXPECT_EQ(Read<ActionTaken>(Document("<ActionTaken><ID>18446744073709551615</ID></ActionTaken>")).m_id,
              18446744073709551615ull);
    const std::pair<std::string, std::function<void()>> tooLarge[] = {
        {"unsigned long",
         [] { Read<ClientUIErrorMessage>(Document("<ClientUIErrorMessage><ErrorCode>4294967296</ErrorCode>"
                                                  "</ClientUIErrorMessage>")); }},
        {"enum", [] { Read<InitializationInfo>(Document("<InitializationInfo><TrayMode>4294967296</TrayMode>"
                                                        "</InitializationInfo>")); }},
        {"unsigned long long",
         [] { Read<ActionTaken>(Document("<ActionTaken><ID>18446744073709551616</ID></ActionTaken>")); }},
        {"unsigned short", [] {
             Read<ProgressNotification>(Document("<ProgressNotification><ID><TryCount>65536</TryCount></ID>"
                                                 "</ProgressNotification>"));
         }},
    };
    for (const auto& [type, read] : tooLarge) {
        SCOPED_TRACE(type);
        EXPECT_THROW(read(), NumeralTooLarge);
    }
    for (const char* text : {"", "-1", "+1", " 1", "1 ", "0x10", "1.0"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Read<ActionTaken>(Document(std::string("<ActionTaken><ID>") + text + "</ID></ActionTaken>")),
                     NotANumeral);
    }
}

TEST_F(UIMessageXMLTest, TheLastOfDuplicateElementsWins) {
    const MessageRequest read = Read<MessageRequest>(
        Document("<MessageRequest><ID>1</ID><Timeout>PT1S</Timeout><Title>first</Title><ID>2</ID>"
                 "<Timeout>PT2S</Timeout><Other>ignored</Other><Title>second</Title></MessageRequest>"));
    EXPECT_EQ(read.m_id, 2u);
    ASSERT_FALSE(read.m_timeout.IsNull());
    EXPECT_EQ(read.m_timeout.Value(), TimeInterval::Seconds(2));
    EXPECT_EQ(Str(read.m_title.Ref()), "second");
    // Only direct children count: an "ID" inside another element is not the message's.
    EXPECT_EQ(Read<MessageRequest>(Document("<MessageRequest><ID>3</ID><Other><ID>4</ID></Other></MessageRequest>"))
                  .m_id,
              3u);
}

TEST_F(UIMessageXMLTest, AbsentFieldsKeepTheirValueAndAbsentOptionalsAreNull) {
    ActionRequest preset(7, Time(cTime1), U8("title"), U8("short"), true, false, false, Shared("p"), false, false,
                         Shared("pre"));
    const ActionRequest read = Read(Document("<ActionRequest><Title>new</Title></ActionRequest>"), preset);
    EXPECT_TRUE(read.m_deadline.IsNull());
    EXPECT_TRUE(read.Deadline().IsNull());
    EXPECT_TRUE(read.m_preview.IsNull());
    EXPECT_TRUE(read.m_preActionMessage.IsNull());
    EXPECT_EQ(Str(read.m_title.Ref()), "new");
    EXPECT_EQ(Str(read.m_shortDescription.Ref()), "short");
    EXPECT_EQ(read.m_id, 7u);
    EXPECT_TRUE(read.m_cancellable);

    const InitializationInfo defaults = Read<InitializationInfo>(Document("<InitializationInfo></InitializationInfo>"));
    EXPECT_EQ(defaults.m_remindInterval, TimeInterval());
    EXPECT_TRUE(defaults.m_remindTime.IsNull());
    EXPECT_TRUE(defaults.m_baseDirectory.IsEmpty());
    EXPECT_TRUE(defaults.m_supportFiles.empty());
    EXPECT_EQ(defaults.m_balloonMode, BalloonMode::HalfBalloon);
    EXPECT_EQ(defaults.m_trayMode, TrayMode::OffersTray);
    EXPECT_TRUE(defaults.m_hasMainDialog);
    EXPECT_TRUE(defaults.m_allowSnooze);
    EXPECT_FALSE(defaults.m_alwaysTopmost);
    EXPECT_TRUE(defaults.m_displaySingleActionSummary);
    EXPECT_TRUE(defaults.m_maxHistoryAge.IsNull());
    EXPECT_TRUE(defaults.m_maxTechHistoryAge.IsNull());
}

TEST_F(UIMessageXMLTest, DeadlineIsTheMomentOfTheCivilTime) {
    ActionRequest request;
    request.m_deadline = Time("Thu, 01 Jan 1970 01:00:10 +0100");
    ASSERT_FALSE(request.Deadline().IsNull());
    EXPECT_EQ(request.Deadline().Value(), Instant(10 * TimeInterval::cMicrosecondsPerSecond));
}

TEST_F(UIMessageXMLTest, SupportFilesReadIntoAFilledMessageAreAppended) {
    InitializationInfo info({File("a.xlat", "a")}, FileLocation("/x"), TimeInterval(), NullOr<TimeObject>(),
                            HistoryMode::UI, NullOr<TimeInterval>(), HistoryMode::All, NullOr<TimeInterval>(),
                            BalloonMode::HalfBalloon, TrayMode::OffersTray, false, true, false, true, false);
    const InitializationInfo read =
        Read(Document("<InitializationInfo><SupportFiles><FileName>b</FileName><Content>Yg==\n</Content>"
                      "</SupportFiles><BaseDirectory>/y</BaseDirectory><SupportFiles><FileName>c</FileName>"
                      "</SupportFiles></InitializationInfo>"),
             info);
    ASSERT_EQ(read.m_supportFiles.size(), 3u);
    EXPECT_EQ(read.m_supportFiles[0].m_fileName, "a.xlat");
    EXPECT_EQ(read.m_supportFiles[0].m_content, "YQ==\n");
    EXPECT_EQ(read.m_supportFiles[1].m_fileName, "b");
    EXPECT_EQ(read.m_supportFiles[1].m_content, "Yg==\n");
    EXPECT_EQ(read.m_supportFiles[2].m_fileName, "c");
    EXPECT_EQ(read.m_supportFiles[2].m_content, "");
    EXPECT_STREQ(read.m_baseDirectory.FullPathName(), "/y");
}

TEST_F(UIMessageXMLTest, RemoveTypeTravelsAsItsTextAndIdIsAlwaysThere) {
    const std::pair<uint32_t, const char*> kinds[] = {
        {RemoveRequest::cAction, "Action"}, {RemoveRequest::cOffer, "Offer"},
        {RemoveRequest::cMessage, "Message"}, {RemoveRequest::cAll, "All"}, {4, nullptr}};
    for (const auto& [kind, text] : kinds) {
        SCOPED_TRACE(kind);
        RemoveRequest remove;
        remove.m_kind = kind;
        remove.m_id = 0;
        const std::string document = Text(ConvertToXML(remove));
        EXPECT_EQ(XmllintStatus(document), 0) << document;
        std::vector<std::string> expected{"ClientToUI", "RemoveItem\telement\t"};
        if (text) expected.push_back(std::string("RemoveItem/RemoveType\ttext\t") + text);
        expected.push_back("RemoveItem/ID\ttext\t0");
        EXPECT_EQ(MinidomLines(document), expected);
        RemoveRequest preset;
        preset.m_kind = RemoveRequest::cMessage;
        EXPECT_EQ(Read(document, preset).m_kind, text ? kind : uint32_t{RemoveRequest::cMessage});
    }
    for (const char* other : {"all", "Everything", ""}) {
        SCOPED_TRACE(other);
        RemoveRequest preset;
        preset.m_kind = RemoveRequest::cOffer;
        EXPECT_EQ(Read(Document(std::string("<RemoveItem><RemoveType>") + other + "</RemoveType></RemoveItem>"),
                       preset)
                      .m_kind,
                  uint32_t{RemoveRequest::cOffer});
    }
}

// Repeated "RemoveType" elements are each read in turn: a kind text sets
// the kind, any other text leaves the kind the earlier ones gave.
TEST_F(UIMessageXMLTest, EveryRemoveTypeIsReadInTurn) {
    struct Row {
        std::vector<std::string> texts;
        uint32_t kind;
    };
    const Row rows[] = {
        {{"Message", "12a"}, RemoveRequest::cMessage},
        {{"Message", "Action"}, RemoveRequest::cAction},
        {{"Action", "", "all"}, RemoveRequest::cAction},
        {{"x", "Offer", "y"}, RemoveRequest::cOffer},
        {{"x", "y"}, RemoveRequest::cAll},
        {{"Offer", "All"}, RemoveRequest::cAll},
    };
    for (const Row& row : rows) {
        std::string document = "<RemoveItem>";
        for (const std::string& text : row.texts) document += "<RemoveType>" + text + "</RemoveType>";
        document += "<ID>12</ID></RemoveItem>";
        SCOPED_TRACE(document);
        const RemoveRequest read = Read<RemoveRequest>(Document(document));
        EXPECT_EQ(read.m_kind, row.kind);
        EXPECT_EQ(read.m_id, 12u);
    }
}

TEST_F(UIMessageXMLTest, ReadersIgnoreTheRootsNameAndFindOnlyTheirOwnElement) {
    const std::string document = "<Anything><ActionTaken><ID>4</ID></ActionTaken></Anything>";
    EXPECT_EQ(Read<ActionTaken>(document).m_id, 4u);
    const auto root = Parse(document);
    ASSERT_TRUE(root);
    DescriptionRequest untouched(8);
    EXPECT_FALSE(ReadXMLMessage(*root, untouched));
    EXPECT_EQ(untouched.m_id, 8u);
}

// ---- FileTransfer ---------------------------------------------------------------

std::string Bytes(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 151 + 7) % 256);
    return bytes;
}

TEST_F(UIMessageXMLTest, ContentIsPythonsBase64InLinesOf64) {
    EXPECT_EQ(FileTransfer(File("empty", "")).m_content, "\n");
    const FileTransfer full(File("48", Bytes(48)));
    ASSERT_EQ(full.m_content.size(), 66u);
    EXPECT_EQ(full.m_content.find('\n'), 64u);
    EXPECT_TRUE(full.m_content.ends_with("\n\n"));

    for (size_t length : {0, 1, 2, 3, 47, 48, 49, 96, 1000, 70000}) {
        SCOPED_TRACE(length);
        const std::string bytes = Bytes(length);
        const FileLocation location = File("f" + std::to_string(length), bytes);
        const FileTransfer transfer(location);
        EXPECT_EQ(transfer.m_fileName, "f" + std::to_string(length));
        const testsupport::ProcessResult oracle = RunPython("uilink/messages/base64_lines.py", {}, bytes);
        ASSERT_EQ(oracle.exitCode, 0);
        EXPECT_EQ(transfer.m_content, oracle.output);

        const FileLocation copy((m_dir / "copy").c_str());
        WriteWholeFile(m_dir / "copy", "an older, longer file that must go away entirely");
        transfer.WriteToFile(copy);
        EXPECT_EQ(testsupport::ReadWholeFile(m_dir / "copy"), bytes);
    }
}

TEST_F(UIMessageXMLTest, WriteToFileTakesEveryLineEndAndReportsFileErrors) {
    FileTransfer transfer;
    transfer.m_content = "aGVs\r\nbG8g\rd29y\nbGQ=\r\n";
    const FileLocation out((m_dir / "out").c_str());
    transfer.WriteToFile(out);
    EXPECT_EQ(testsupport::ReadWholeFile(m_dir / "out"), "hello world");

    EXPECT_THROW(transfer.WriteToFile(FileLocation((m_dir / "missing/out").c_str())), FileIOError);
    EXPECT_THROW(FileTransfer(FileLocation((m_dir / "absent").c_str())), FileIOError);
}

TEST_F(UIMessageXMLTest, ContentSurvivesTheDocumentByteForByte) {
    const std::string bytes = Bytes(5000);
    const std::string document = Text(ConvertToXML(PageAvailable(File("big.html", bytes))));
    EXPECT_EQ(XmllintStatus(document), 0);
    const PageAvailable read = Read<PageAvailable>(document);
    const FileLocation out((m_dir / "back").c_str());
    read.m_htmlDocument.WriteToFile(out);
    EXPECT_EQ(testsupport::ReadWholeFile(m_dir / "back"), bytes);
}

// ---- InitializationInfo look-ups -------------------------------------------------

InitializationInfo WithSupportFiles(const std::vector<std::string>& names) {
    InitializationInfo info;
    for (const std::string& name : names) {
        FileTransfer file;
        file.m_fileName = name;
        file.m_content = name;  // tells the entries apart
        info.m_supportFiles.push_back(file);
    }
    return info;
}

std::string Found(const FileTransfer* file) { return file ? file->m_content : "(none)"; }

TEST_F(UIMessageXMLTest, SupportFileLookUpsIgnoreCase) {
    const InitializationInfo info = WithSupportFiles(
        {"_CLIENTUI.ICO", "_Brand.Xlat", "_noselection.HTML", "_currentdashboard.html", "_CurrentTechnician.html",
         "_brand.xlat"});
    EXPECT_EQ(Found(info.BrandIcon()), "_CLIENTUI.ICO");
    EXPECT_EQ(Found(info.BrandTranslation()), "_Brand.Xlat");  // the first match
    EXPECT_EQ(Found(info.NoSelectionPage()), "_noselection.HTML");
    EXPECT_EQ(Found(info.Dashboard()), "_currentdashboard.html");
    EXPECT_EQ(Found(info.TechnicianPage()), "_CurrentTechnician.html");
    EXPECT_EQ(Found(WithSupportFiles({"clientui.ico", "_clientui.icon"}).BrandIcon()), "(none)");
}

TEST_F(UIMessageXMLTest, LocalizationFallsBackFromTheLocaleToTheLanguage) {
    const InitializationInfo info = WithSupportFiles({"_brandDE.xlat", "de_AT.XLAT", "_brand.xlat", "fr.xlat", ".xlat"});
    using Text = NullOr<std::string>;
    const Text none;
    struct Row {
        Text locale, language;
        std::string brand, general;
    };
    const Row rows[] = {
        {std::string("de_AT"), std::string("de"), "_brandDE.xlat", "de_AT.XLAT"},
        {std::string("fr_FR"), std::string("fr"), "(none)", "fr.xlat"},
        {std::string("fr_FR"), none, "(none)", "(none)"},
        {none, std::string("fr"), "(none)", "fr.xlat"},
        {none, none, "(none)", "(none)"},
        {std::string(""), std::string(""), "_brand.xlat", ".xlat"},
        {std::string("es_ES"), std::string("de"), "_brandDE.xlat", "(none)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.locale.IsNull() ? "-" : row.locale.Value()) + "/" +
                     (row.language.IsNull() ? "-" : row.language.Value()));
        EXPECT_EQ(Found(info.LocalizedBrandTranslation(row.locale, row.language)), row.brand);
        EXPECT_EQ(Found(info.GeneralLocalization(row.locale, row.language)), row.general);
    }
    EXPECT_EQ(Found(info.GetLocalization("_brand", std::string("de_AT"), none)), "(none)");
}

}  // namespace
