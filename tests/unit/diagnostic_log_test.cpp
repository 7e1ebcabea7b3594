#include "base/diagnostic_log.h"
#include "fakes/fake_code_page.h"
#include "fakes/fake_log_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

class DiagnosticLogTest : public ::testing::Test {
protected:
    DiagnosticLogTest()
    {
        files.codePage = &codePage;
        log.Attach(&codePage, &files);
    }

    FakeCodePage codePage;
    FakeLogFiles files;
    DiagnosticLog log;
};

TEST_F(DiagnosticLogTest, TextCollectsInMemoryUntilOpened)
{
    log.Write(L"first\n");
    log.Write(L"second\n");
    EXPECT_TRUE(files.files.empty());
    log.Open("c:\\x.log");
    EXPECT_EQ(files.files["c:\\x.log"], "first\r\nsecond\r\n");
    EXPECT_TRUE(log.GetPendingText().empty());
    log.Write(L"third\n");
    EXPECT_EQ(files.files["c:\\x.log"], "first\r\nsecond\r\nthird\r\n");
}

TEST_F(DiagnosticLogTest, EveryLineFeedBecomesCrLfLikeTextMode)
{
    log.Open("a");
    log.Write(L"a\nb\r\nc");
    EXPECT_EQ(files.files["a"], "a\r\nb\r\r\nc");
}

TEST_F(DiagnosticLogTest, SamePathIsNotTruncatedAgainButAnotherIs)
{
    files.files["a"] = "old contents";
    log.Open("a");
    log.Write(L"one\n");
    log.Open("a");
    log.Write(L"two\n");
    EXPECT_EQ(files.files["a"], "one\r\ntwo\r\n");
    EXPECT_EQ(files.opens, 1);
    log.Open("b");
    EXPECT_EQ(files.openStreams, 1);
    EXPECT_EQ(log.GetPath(), L"b");
}

TEST_F(DiagnosticLogTest, CloseAndReopenAppendsAndKeepsTextLoggedInBetweenInMemory)
{
    log.Open("a");
    log.Write(L"before\n");
    log.Close();
    EXPECT_EQ(files.openStreams, 0);
    log.Write(L"while closed\n");
    files.files["a"] += "installer line\r\n";  // another program appends meanwhile
    log.Reopen();
    log.Write(L"after\n");
    EXPECT_EQ(files.files["a"], "before\r\ninstaller line\r\nafter\r\n");
    EXPECT_EQ(log.GetPendingText(), L"while closed\n");
    log.Reopen();  // already open: nothing happens
    EXPECT_EQ(files.openStreams, 1);
}

TEST_F(DiagnosticLogTest, UnopenablePathKeepsTextInMemoryWithItsReason)
{
    files.unopenable.insert("c:\\dir");
    log.Write(L"early\n");
    log.Open("c:\\dir");
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(log.GetPath(), L"c:\\dir");
    log.Write(L"later\n");
    EXPECT_EQ(log.GetPendingText(), L"early\nLog file 'c:\\dir' is not used: it cannot be opened (5)\nlater\n");
}

TEST_F(DiagnosticLogTest, TextLoggedWhileClosedStaysInMemoryAfterTheReopen)
{
    log.Open("c:\\x.log");
    log.Write(L"one\n");
    log.Close();
    log.Write(L"while closed\n");
    log.Reopen();
    log.Write(L"two\n");
    EXPECT_EQ(files.files["c:\\x.log"], "one\r\ntwo\r\n");
    EXPECT_EQ(log.GetPendingText(), L"while closed\n");
}

TEST_F(DiagnosticLogTest, ReopenWithoutARecordedPathDoesNothing)
{
    log.Reopen();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(files.opens, 0);
}

TEST_F(DiagnosticLogTest, TextIsWrittenInTheCodePageWithoutLookalikes)
{
    // Code page 1252 converted without best fit (the fake's table is the one
    // measured under Wine): a character with a byte of its own keeps it, any
    // other becomes '?' and the rest of the line is complete.
    const struct {
        const wchar_t* text;
        const char* bytes;
    } cases[] = {
        {L"\uFF3C", "?"},                // fullwidth reverse solidus, not a backslash
        {L"\uFF0F", "?"},                // fullwidth solidus, not "/"
        {L"\uFF58\uFF21", "??"},         // fullwidth x and A, not "xA"
        {L"\u2215\u0131", "??"},         // division slash, dotless i
        {L"\u00AD", "\xAD"},             // soft hyphen: the code page's 0xAD, kept
        {L"\u20AC\u0152", "\x80\x8C"},   // euro sign and OE ligature
        {L"\u0080", "?"},                // 0x80 is the euro sign, not U+0080
        {L"\u4E00\u6587", "??"},         // no mapping at all
        {L"caf\u00e9", "caf\xE9"},
    };
    log.Open("a");
    std::string expected;
    for (const auto& c : cases) {
        log.Write(std::wstring(c.text) + L" end\n");
        expected += std::string(c.bytes) + " end\r\n";
    }
    EXPECT_EQ(files.files["a"], expected);
}

TEST(CodePage, ExactConversionOnlyWhenNoCharacterBecameTheDefault)
{
    FakeCodePage codePage;
    EXPECT_EQ(codePage.ToAnsiExactly(L"C:\\caf\u00e9\u00ad\u20ac.log"), "C:\\caf\xE9\xAD\x80.log");
    // A '?' that was there already is the caller's own.
    EXPECT_EQ(codePage.ToAnsiExactly(L"\\\\?\\C:\\x.log"), "\\\\?\\C:\\x.log");
    EXPECT_EQ(codePage.ToAnsiExactly(L""), "");
    for (const wchar_t* text : {L"C:\\\uFF58.log", L"\\\\\u4E00\\C:\\x.log", L"a\u0080", L"\xD800"})
        EXPECT_EQ(codePage.ToAnsiExactly(text), std::nullopt) << codePage.ToAnsi(text);
}

// The log is opened as itself, never what a link names: whatever else is at
// the path, nothing there changes and the text stays in memory with one line
// that says why.
TEST_F(DiagnosticLogTest, OnlyAPlainFileAtThePathItselfBecomesTheLog)
{
    const std::string path = "C:\\logs\\setup.log";
    const struct {
        const char* what;
        std::function<void(FakeLogFiles&)> arrange;
        const wchar_t* refusal;  // null: used
        std::map<std::string, std::string> after;
    } cases[] = {
        {"plain file", [&](FakeLogFiles& f) { f.files[path] = "old"; }, nullptr, {{path, "pending\r\n"}}},
        {"missing file", [](FakeLogFiles&) {}, nullptr, {{path, "pending\r\n"}}},
        {"link", [&](FakeLogFiles& f) { f.links[path] = "C:\\target.txt"; f.files["C:\\target.txt"] = "t"; },
         L"it is a link", {{"C:\\target.txt", "t"}}},
        {"link shown as its target (Wine)",
         [&](FakeLogFiles& f) { f.hostLinks[path] = "C:\\target.txt"; f.files["C:\\target.txt"] = "t"; },
         L"it leads to 'C:\\target.txt'", {{"C:\\target.txt", "t"}}},
        {"hard link", [&](FakeLogFiles& f) { f.files[path] = "twin"; f.hardLinked.insert(path); },
         L"the file has another name (a hard link)", {{path, "twin"}}},
        {"link to a missing file", [&](FakeLogFiles& f) { f.hostLinks[path] = "C:\\victim.bat"; },
         L"it cannot be created (80)", {}},
        {"folder", [&](FakeLogFiles& f) { f.folders.insert(path); }, L"it cannot be opened (5)", {}},
        {"created through a link on the way", [&](FakeLogFiles& f) { f.createdElsewhere = "C:\\Windows\\setup.log"; },
         L"it leads to 'C:\\Windows\\setup.log'", {}},
    };
    for (const auto& c : cases) {
        log.Reset();
        files = FakeLogFiles();
        files.codePage = &codePage;
        c.arrange(files);
        log.Write(L"pending\n");
        log.Open(path);
        EXPECT_EQ(log.IsOpen(), c.refusal == nullptr) << c.what;
        EXPECT_EQ(files.files, c.after) << c.what;
        const std::wstring why = c.refusal ? Format("Log file 'C:\\logs\\setup.log' is not used: %s\n", c.refusal) : L"";
        EXPECT_EQ(log.GetPendingText(), c.refusal ? L"pending\n" + why : L"") << c.what;
        EXPECT_EQ(files.openStreams, c.refusal ? 0 : 1) << c.what;
    }
}

// While the installer runs the log is closed; the reopen appends only to the
// file first opened, found again by the same rules.
TEST_F(DiagnosticLogTest, ReopenAppendsOnlyToTheFileFirstOpened)
{
    const std::string path = "C:\\logs\\setup.log";
    const struct {
        const char* what;
        std::function<void(FakeLogFiles&)> meanwhile;
        const wchar_t* refusal;  // null: reopened
        std::map<std::string, std::string> after;
    } cases[] = {
        {"unchanged", [](FakeLogFiles&) {}, nullptr, {{path, "one\r\nlater\r\n"}}},
        {"the installer appended", [&](FakeLogFiles& f) { f.files[path] += "theirs\r\n"; }, nullptr,
         {{path, "one\r\ntheirs\r\nlater\r\n"}}},
        {"swapped for a link", [&](FakeLogFiles& f) {
             f.files.erase(path);
             f.hostLinks[path] = "C:\\other.txt";
             f.files["C:\\other.txt"] = "other";
         }, L"it leads to 'C:\\other.txt'", {{"C:\\other.txt", "other"}}},
        {"replaced by another file", [&](FakeLogFiles& f) { f.Replace(path); },
         L"it is no longer the file first opened", {{path, "one\r\n"}}},
        {"given a second name", [&](FakeLogFiles& f) { f.hardLinked.insert(path); },
         L"the file has another name (a hard link)", {{path, "one\r\n"}}},
        {"gone", [&](FakeLogFiles& f) { f.files.erase(path); }, L"it is gone", {}},
    };
    for (const auto& c : cases) {
        log.Reset();
        files = FakeLogFiles();
        files.codePage = &codePage;
        log.Open(path);
        log.Write(L"one\n");
        log.Close();
        c.meanwhile(files);
        log.Reopen();
        log.Write(L"later\n");
        EXPECT_EQ(files.files, c.after) << c.what;
        const std::wstring why = c.refusal ? Format("Log file 'C:\\logs\\setup.log' is not reopened: %s\n", c.refusal) : L"";
        EXPECT_EQ(log.GetPendingText(), c.refusal ? why + L"later\n" : L"") << c.what;
    }
    // A log that was never opened is not created after the installer either.
    files = FakeLogFiles();
    files.codePage = &codePage;
    log.Reset();
    files.folders.insert(path);
    log.Open(path);
    files.folders.clear();
    log.Reopen();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_TRUE(files.files.empty());
}

TEST(LogMessage, FormatsIntoTheProcessLog)
{
    g_log.Reset();
    LogMessage(L"Started %ld\n", 42);
    LogText(L"Ask for help\n");
    EXPECT_EQ(g_log.GetPendingText(), L"Started 42\nAsk for help\n");
    g_log.Reset();
}

}  // namespace
