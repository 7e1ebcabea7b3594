/*
 * Tests the long-path helpers. MakeExtendedLengthPath adds the extended prefix only to full drive
 * and UNC paths of 260 characters or more, and only where the prefix would not change which file
 * is named. PlainPathFromFinalPath removes that prefix only from the drive and UNC forms.
 * SamePathText compares paths ignoring the case of ASCII letters alone.
 */
#include "base/long_path.h"

#include <gtest/gtest.h>

namespace {

// A name that brings a path of the given prefix to the length wanted.
std::wstring Padded(const std::wstring& prefix, std::size_t length, const std::wstring& suffix = L"\\setup.exe")
{
    std::wstring path = prefix;
    path.append(length - prefix.size() - suffix.size(), L'p');
    return path + suffix;
}

TEST(MakeExtendedLengthPath, LongFullPathsTakeTheExtendedFormAndEverythingElseStays)
{
    // Both long paths are 300 characters, well past the limit, one with a drive and one with a
    // server and share.
    const std::wstring longDrive = Padded(L"C:\\Users\\me\\Downloads\\", 300);
    const std::wstring longUnc = Padded(L"\\\\server\\share\\setups\\", 300);
    const struct {
        const char* what;
        std::wstring path;
        std::wstring expected;
    } cases[] = {
        {"short drive path", L"C:\\Downloads\\setup.exe", L"C:\\Downloads\\setup.exe"},
        {"259 characters", Padded(L"C:\\d\\", 259), Padded(L"C:\\d\\", 259)},
        {"260 characters", Padded(L"C:\\d\\", 260), L"\\\\?\\" + Padded(L"C:\\d\\", 260)},
        {"long drive path", longDrive, L"\\\\?\\" + longDrive},
        {"lower-case drive", Padded(L"z:\\w\\", 270), L"\\\\?\\" + Padded(L"z:\\w\\", 270)},
        {"short UNC path", L"\\\\server\\share\\setup.exe", L"\\\\server\\share\\setup.exe"},
        {"long UNC path", longUnc, L"\\\\?\\UNC\\" + longUnc.substr(2)},
        {"already extended", L"\\\\?\\" + longDrive, L"\\\\?\\" + longDrive},
        {"already extended UNC", L"\\\\?\\UNC\\" + longUnc.substr(2), L"\\\\?\\UNC\\" + longUnc.substr(2)},
        {"NT form", L"\\??\\" + longDrive, L"\\??\\" + longDrive},
        {"device path", Padded(L"\\\\.\\pipe\\", 270, L""), Padded(L"\\\\.\\pipe\\", 270, L"")},
        // The extended form would take these literally and name another file.
        {"forward slashes", Padded(L"C:/Users/", 280), Padded(L"C:/Users/", 280)},
        {"a dot component", Padded(L"C:\\a\\.\\", 280), Padded(L"C:\\a\\.\\", 280)},
        {"a dot-dot component", Padded(L"C:\\a\\..\\", 280), Padded(L"C:\\a\\..\\", 280)},
        {"dots inside a name are plain", Padded(L"C:\\a..b\\", 280), L"\\\\?\\" + Padded(L"C:\\a..b\\", 280)},
        // Not full paths: there is nothing the extended form could name.
        {"relative", Padded(L"Downloads\\", 280), Padded(L"Downloads\\", 280)},
        {"drive-relative", Padded(L"C:Downloads\\", 280), Padded(L"C:Downloads\\", 280)},
        {"rooted without a drive", Padded(L"\\Downloads\\", 280), Padded(L"\\Downloads\\", 280)},
        {"UNC server without a share", Padded(L"\\\\", 280, L""), Padded(L"\\\\", 280, L"")},
        {"UNC with an empty share", Padded(L"\\\\server\\\\", 280), Padded(L"\\\\server\\\\", 280)},
        {"UNC with an empty server", Padded(L"\\\\\\share\\", 280), Padded(L"\\\\\\share\\", 280)},
    };
    // The 259 and 260 cases pin the limit: 260 characters get the prefix and 259 do not. A long
    // UNC path drops its two leading backslashes behind the UNC form of the prefix, and paths
    // already carrying a prefix are left unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(MakeExtendedLengthPath(c.path), c.expected) << c.what;
}

}  // namespace

// Final paths as the platform reports them. Only the drive and UNC forms turn back into plain
// paths. A volume-name path has no plain drive form and stays as it is, and so does a bare drive
// with nothing after its colon.
TEST(PlainPathFromFinalPath, DriveAndUncFormsLoseTheirPrefixOthersStay)
{
    const struct {
        const wchar_t* final;
        const wchar_t* plain;
    } cases[] = {
        {L"\\\\?\\C:\\Users\\me\\Temp\\{G}", L"C:\\Users\\me\\Temp\\{G}"},
        {L"\\\\?\\UNC\\server\\share\\t\\{G}", L"\\\\server\\share\\t\\{G}"},
        {L"\\\\?\\Volume{1234}\\t\\{G}", L"\\\\?\\Volume{1234}\\t\\{G}"},
        {L"\\\\?\\C:", L"\\\\?\\C:"},
        {L"C:\\plain", L"C:\\plain"},
    };
    // The UNC case gets its two leading backslashes back in place of the UNC prefix.
    for (const auto& c : cases)
        EXPECT_EQ(PlainPathFromFinalPath(c.final), c.plain);
}

TEST(SamePathText, OnlyAsciiLettersIgnoreCase)
{
    // ASCII letters match across case in the drive, folders and extension; one missing character
    // makes the texts differ.
    EXPECT_TRUE(SamePathText(L"c:\\Users\\ME\\x.log", L"C:\\users\\me\\X.LOG"));
    EXPECT_FALSE(SamePathText(L"C:\\a\\x.log", L"C:\\a\\x.lo"));
    EXPECT_FALSE(SamePathText(L"C:\\\u00C9t\u00E9", L"C:\\\u00E9t\u00E9"));  // only the platform's rules call these one
    EXPECT_FALSE(SamePathText(L"C:\\a\\x.log", L"C:\\a\uFF3Cx.log"));      // a lookalike of the separator
}
