/*
 * Checks how CStaticLink follows its link through a Shell whose Open result decides success.
 * FollowLink tries the explicit target, then the string-table entry for the control id, then the
 * control's text, and stops at the first one that opens. That one is kept in m_strTarget and
 * m_crText turns to the visited colour. The fixture's strings, FakeShell and text are shared by a
 * test's steps, so table-driven loops reset them per case. Smaller tests pin OpenLink's success
 * rule, the space-only key, and when link colours and the hand cursor apply.
 */
#include "fakes/fake_shell.h"
#include "fakes/rc_string_table.h"
#include "ui/static_link.h"

#include <gtest/gtest.h>

namespace {

class StaticLinkTest : public ::testing::Test {
protected:
    RcStringTable strings = ShippedStrings();
    FakeShell shell;
    std::wstring text;  // the control's
    // Must match the key 1001 that the first test writes into and erases from strings.entries;
    // otherwise that test no longer controls the entry FollowLink reads.
    static constexpr unsigned kId = 1001;
};

TEST_F(StaticLinkTest, TriesTargetThenEntryOfItsIdThenItsTextAndTurnsVisited)
{
    const struct {
        const char* what;
        std::wstring target;
        bool entryForId;
        std::set<std::wstring> openable;
        std::vector<std::wstring> attempts;
        std::wstring keptTarget;
    } cases[] = {
        {"explicit target opens", L"http://t", true, {L"http://t", L"http://e", L"http://w"}, {L"http://t"},
         L"http://t"},
        {"target refused, entry opens", L"http://t", true, {L"http://e", L"http://w"}, {L"http://t", L"http://e"},
         L"http://e"},
        {"no target, no entry: the text", L"", false, {L"http://w"}, {L"http://w"}, L"http://w"},
        {"all refused but the text", L"http://t", true, {L"http://w"}, {L"http://t", L"http://e", L"http://w"},
         L"http://w"},
    };
    // Each case rebuilds the shell and rewrites entry 1001, since both are fixture members and
    // attempts would otherwise pile up across cases. Trace of case two: openable is {e, w}, the
    // target t is refused and e opens, so attempts are {t, e} and e is kept.
    for (const auto& c : cases) {
        shell = FakeShell();
        shell.openable = c.openable;
        text = L"http://w";
        if (c.entryForId)
            strings.entries[1001] = L"http://e";
        else
            strings.entries.erase(1001);
        CStaticLink link(c.target);
        EXPECT_EQ(link.m_crText, CStaticLink::kUnvisitedColour) << c.what;
        EXPECT_EQ(link.FollowLink(kId, text, strings, shell), LinkFollowed::Opened) << c.what;
        EXPECT_EQ(shell.attempts, c.attempts) << c.what;
        EXPECT_EQ(link.m_strTarget, c.keptTarget) << c.what;
        EXPECT_EQ(link.m_crText, CStaticLink::kVisitedColour) << c.what;
    }
}

TEST_F(StaticLinkTest, NothingOpensBeepsAndKeepsTheColour)
{
    text = L"http://w";
    CStaticLink link(L"http://t");
    // The default FakeShell opens nothing, so both offered candidates fail and the colour stays
    // unvisited.
    EXPECT_EQ(link.FollowLink(kId, text, strings, shell), LinkFollowed::NothingOpened);
    EXPECT_EQ(link.m_crText, CStaticLink::kUnvisitedColour);
    // The empty entry for the id is never offered to the shell.
    EXPECT_EQ(shell.attempts, (std::vector<std::wstring>{L"http://t", L"http://w"}));
}

TEST_F(StaticLinkTest, EmptyTextAndNoTargetNeverReachTheShell)
{
    CStaticLink link;
    // No target and an empty text leave no candidate to offer at all.
    EXPECT_EQ(link.FollowLink(kId, text, strings, shell), LinkFollowed::NothingOpened);
    EXPECT_TRUE(shell.attempts.empty());
}

TEST_F(StaticLinkTest, ASecondClickOpensTheKeptTextDirectlyAndStaysVisited)
{
    shell.openable = {L"http://w"};
    CStaticLink link;
    ASSERT_EQ(link.FollowLink(kId, L"http://w", strings, shell), LinkFollowed::Opened);
    shell.attempts.clear();
    ASSERT_EQ(link.FollowLink(kId, L"http://changed", strings, shell), LinkFollowed::Opened);
    EXPECT_EQ(shell.attempts, std::vector<std::wstring>{L"http://w"});
    EXPECT_EQ(link.m_crText, CStaticLink::kVisitedColour);
}

TEST_F(StaticLinkTest, ShellResultCountsOnlyAbove32)
{
    class ValueShell final : public Shell {
    public:
        std::intptr_t value = 0;
        std::intptr_t Open(const std::wstring&) override { return value; }
    } valueShell;
    // 33 opens while 32, 0 and -1 do not, so OpenLink needs a result strictly above 32, read as
    // signed.
    for (const auto& [value, opened] : {std::pair{32, false}, {33, true}, {-1, false}, {0, false}}) {
        valueShell.value = value;
        EXPECT_EQ(CStaticLink::OpenLink(L"x", valueShell), opened) << value;
    }
    valueShell.value = 42;
    // An empty link is refused before the shell is asked, even a shell that would report success.
    EXPECT_FALSE(CStaticLink::OpenLink(L"", valueShell));
}

TEST(StaticLink, OnlyTheSpaceKeyFollows)
{
    for (const wchar_t key : {L'\r', L'a', L'\t', L'\0'})
        EXPECT_FALSE(CStaticLink::FollowsOnChar(key)) << static_cast<int>(key);
    EXPECT_TRUE(CStaticLink::FollowsOnChar(L' '));
}

TEST_F(StaticLinkTest, ColoursOnlyAlignedTextAndNeverWhenPlain)
{
    CStaticLink link;
    const struct {
        std::uint32_t style;
        bool coloured;
    } cases[] = {{0x50000000, true},  {0x50000001, true},  {0x50000002, true}, {0x50000003, false},
                 {0x50000080, false}, {0x5000000C, false}, {0x50000100, true}};
    for (const auto& c : cases)
        EXPECT_EQ(link.UsesLinkColours(c.style), c.coloured) << std::hex << c.style;
    EXPECT_TRUE(link.UsesHandCursor());
    // m_bPlain turns off link colours for any style and also drops the hand cursor.
    link.m_bPlain = true;
    EXPECT_FALSE(link.UsesLinkColours(0x50000000));
    EXPECT_FALSE(link.UsesHandCursor());
}

}  // namespace
