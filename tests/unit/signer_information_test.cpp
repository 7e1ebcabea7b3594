/*
 * Tests LogSignerInformation and GetAuthenticodeInformation on fakes of the running file and of
 * the signature reader. The signed data is read through the held own file, the signer info is
 * taken from the message, and the first opus attribute is decoded for the program name and links.
 * The certificate fields are then logged in a fixed order. The returned name is the signed program
 * name when one was decoded, and otherwise entry 201 of the string table.
 */
#include "app_fixture.h"
#include "trust/signer_information.h"

#include <gtest/gtest.h>

namespace {

using SignerInformationTest = AppFixture;

// This is the complete log of a good signature. Expected text is compared character for character,
// including the blank after the first line's name and the padding after MoreInfo.
const std::wstring kSignedLog = L"GetAuthenticodeInformation \n"
                                L"GetProgAndPublisherInfo switch 1 1\n"
                                L"GetProgAndPublisherInfo switch MoreInfo 1\n"
                                L"GetAuthenticodeInformation Fininshed\n"
                                L"Digital verification: SubjectName 'Test Subject'\n"
                                L"Digital verification: ProgramName 'Corvane Setup'\n"
                                L"Digital verification: MoreInfo    'http://example.test/more'\n"
                                L"Digital verification: SerialNumber 000A0B0C0D\n"
                                L"Digital verification: IssuerName 'Test Issuer'\n";

TEST_F(SignerInformationTest, SignedFileLogsEveryFieldInOrderAndForwardsTheProgramName)
{
    auto& app = MakeApp({});
    // The fake's signed data is opened once, and only the opus attribute at index 1 is decoded.
    app.m_strProgramName = LogSignerInformation(strings, ownFile, signerReader);
    EXPECT_EQ(LoggedText(), kSignedLog);
    EXPECT_EQ(app.m_strProgramName, L"Corvane Setup");
    EXPECT_EQ(signerReader.openedData, std::vector<std::string>{kFakeSignedData});
    EXPECT_EQ(signerReader.decodedIndexes, std::vector<std::size_t>{1});
    EXPECT_EQ(signerReader.openMessages, 0);  // released on the way out
}

TEST_F(SignerInformationTest, UnreadableSignatureKeepsTheDefaultNameAndLogsTheFailingStep)
{
    const struct {
        SignerOpenFailure failure;
        std::wstring line;  // between the opening and the closing line
    } cases[] = {
        {SignerOpenFailure::kQueryObject, L""},
        {SignerOpenFailure::kSignerInfoSize, L"GetAuthenticodeInformation failed CryptMsgGetParam\n"},
        {SignerOpenFailure::kAllocate, L"GetAuthenticodeInformation failed Allocate 1\n"},
        {SignerOpenFailure::kSignerInfo, L"GetAuthenticodeInformation failed SignerInfo \n"},
    };
    // A failure at any step of opening the signer leaves out the link and certificate lines. Each
    // failing step is logged between the opening and closing lines, except the query, which logs
    // nothing there. The default name is kept.
    for (const auto& c : cases) {
        g_log.Reset();
        signerReader.openFailure = c.failure;
        auto& app = MakeApp({});
        app.m_strProgramName = LogSignerInformation(strings, ownFile, signerReader);
        EXPECT_EQ(LoggedText(), L"GetAuthenticodeInformation \n" + c.line +
                                    L"GetAuthenticodeInformation Fininshed\nDigital verification: Failed\n");
        // Mini is the default name the fixture's string table supplies.
        EXPECT_EQ(app.m_strProgramName, L"Mini");
    }
}

// The signer is read from the file held since the start, never from a
// path: its signed data is found through the handle, and a file that is not
// the running image is not read at all.
TEST_F(SignerInformationTest, TheSignatureIsReadThroughTheHeldFileOnly)
{
    const std::wstring failed = L"Digital verification: Failed\n";
    const std::wstring opening = L"GetAuthenticodeInformation \n";
    const std::wstring closing = L"GetAuthenticodeInformation Fininshed\n";
    const struct {
        const char* what;
        OwnFileState state;
        std::string bytes;  // empty: the fake's signed image
        bool failReads;
        std::wstring log;   // empty: the whole signed account
        bool readsFile;
        bool opensMessage;
    } cases[] = {
        {"held as the running image", OwnFileState::kOpen, "", false, L"", true, true},
        {"not the running image", OwnFileState::kNotTheImage, "", false, failed, false, false},
        {"not known to be the image", OwnFileState::kImageUnknown, "", false, failed, false, false},
        {"not opened", OwnFileState::kNotOpened, "", false, failed, false, false},
        {"path not whole", OwnFileState::kPathNotWhole, "", false, failed, false, false},
        {"reads fail", OwnFileState::kOpen, "", true,
         opening + L"GetAuthenticodeInformation failed reading the file\n" + closing + failed, true, false},
        {"no signature in the file", OwnFileState::kOpen, std::string(4096, 'x'), false, opening + closing + failed,
         true, false},
    };
    // Only a file held open and known to be the running image is read; every other state logs only
    // the failure line without reading. A read error, or bytes with no signature in them, reads
    // the file but opens no message.
    for (const auto& c : cases) {
        g_log.Reset();
        ownFile.state = c.state;
        // An empty bytes field keeps the fake's own signed image.
        if (!c.bytes.empty())
            ownFile.bytes = c.bytes;
        ownFile.reads.clear();
        signerReader.openedData.clear();
        ownFile.readsFail = c.failReads;
        auto& app = MakeApp({});
        app.m_strProgramName = LogSignerInformation(strings, ownFile, signerReader);
        EXPECT_EQ(LoggedText(), c.log.empty() ? kSignedLog : c.log) << c.what;
        EXPECT_EQ(!ownFile.reads.empty(), c.readsFile) << c.what;
        EXPECT_EQ(signerReader.openedData.size(), c.opensMessage ? 1u : 0u) << c.what;
        EXPECT_EQ(app.m_strProgramName, c.opensMessage ? L"Corvane Setup" : L"Mini") << c.what;
        // Resets the own file so one case's state cannot reach the next.
        ownFile = FakeOwnFile();
    }
}

TEST_F(SignerInformationTest, TheDefaultNameComesFromTheStringTable)
{
    // Entry 201 supplies the default name. With the signed program name absent, the decoder logs
    // the missing field and the log shows 'null'.
    strings.entries[201] = L"Custom";
    signerReader.opusByIndex[1].programName.reset();
    auto& app = MakeApp({});
    app.m_strProgramName = LogSignerInformation(strings, ownFile, signerReader);
    EXPECT_EQ(app.m_strProgramName, L"Custom");
    const std::wstring text = LoggedText();
    EXPECT_NE(text.find(L"GetProgAndPublisherInfo failed pwszProgramName\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"Digital verification: ProgramName 'null'\n"), std::wstring::npos);
}

TEST_F(SignerInformationTest, AnEmptySignedProgramNameIsStillTheSignedName)
{
    // An empty string is still a present name, so it replaces the default and is logged as ''.
    signerReader.opusByIndex[1].programName = L"";
    auto& app = MakeApp({});
    app.m_strProgramName = LogSignerInformation(strings, ownFile, signerReader);
    EXPECT_EQ(app.m_strProgramName, L"");
    EXPECT_NE(LoggedText().find(L"Digital verification: ProgramName ''\n"), std::wstring::npos);
}

TEST_F(SignerInformationTest, LinksKeepTextOnlyForUrlAndFileChoices)
{
    const struct {
        std::optional<SignerLink> link;
        std::wstring moreInfoLine;
        std::wstring shown;
    } cases[] = {
        {SignerLink{1, L"http://a.test/"}, L"GetProgAndPublisherInfo switch MoreInfo 1\n", L"http://a.test/"},
        {SignerLink{3, L"C:\\readme.txt"}, L"GetProgAndPublisherInfo switch MoreInfo 3\n", L"C:\\readme.txt"},
        {SignerLink{2, std::nullopt}, L"GetProgAndPublisherInfo switch MoreInfo 2\n", L"null"},
        // A choice outside the three: logged, nothing kept even if text came along.
        {SignerLink{7, L"ignored"}, L"GetProgAndPublisherInfo switch MoreInfo 7\n", L"null"},
        {std::nullopt, L"GetProgAndPublisherInfo pMoreInfo = null\n", L"null"},
    };
    // Choices 1 and 3 carry text, so it is shown, while choice 2 arrives with none. Each present
    // link expects its publisher switch line, and an absent link expects the null line instead.
    for (const auto& c : cases) {
        g_log.Reset();
        signerReader.opusByIndex[1].moreInfo = c.link;
        signerReader.opusByIndex[1].publisherInfo = c.link;
        auto& app = MakeApp({});
        app.m_strProgramName = LogSignerInformation(strings, ownFile, signerReader);
        const std::wstring text = LoggedText();
        EXPECT_NE(text.find(c.moreInfoLine), std::wstring::npos) << text;
        EXPECT_NE(text.find(L"Digital verification: MoreInfo    '" + c.shown + L"'\n"), std::wstring::npos) << text;
        const std::wstring publisherLine = c.link ? L"GetProgAndPublisherInfo switch 1 " + std::to_wstring(c.link->choice) + L"\n"
                                                  : L"GetProgAndPublisherInfo pPublisheInfo = null\n";
        EXPECT_NE(text.find(publisherLine), std::wstring::npos) << text;
        // Publisher line comes first.
        EXPECT_LT(text.find(publisherLine), text.find(c.moreInfoLine)) << text;
    }
}

TEST_F(SignerInformationTest, PublisherLinkIsReadButNeverLogged)
{
    SignerInformation info;
    auto& app = MakeApp({});
    (void)app;
    signerReader.opusByIndex[1].publisherInfo = SignerLink{3, L"\\\\server\\publisher.txt"};
    // GetAuthenticodeInformation fills SignerInformation directly. The publisher link text is kept
    // there, and the serial length is the five bytes behind 000A0B0C0D, yet the link text never
    // reaches the log.
    ASSERT_TRUE(GetAuthenticodeInformation(signerReader, ownFile, info));
    EXPECT_EQ(info.publisherLink, std::optional<std::wstring>(L"\\\\server\\publisher.txt"));
    EXPECT_EQ(info.serialNumberLength, 5u);
    EXPECT_EQ(LoggedText().find(L"publisher.txt"), std::wstring::npos);
}

TEST_F(SignerInformationTest, OnlyTheFirstOpusAttributeIsDecoded)
{
    // The first ID differs from the others only by a trailing 0, so matching is on the whole ID.
    // That entry is skipped, the next is decoded, and the third, equal ID is left alone.
    signerReader.attributeIds = {"1.3.6.1.4.1.311.2.1.120", "1.3.6.1.4.1.311.2.1.12", "1.3.6.1.4.1.311.2.1.12"};
    signerReader.opusByIndex = {{L"not me"}, {L"First"}, {L"Second"}};
    auto& app = MakeApp({});
    app.m_strProgramName = LogSignerInformation(strings, ownFile, signerReader);
    EXPECT_EQ(signerReader.decodedIndexes, std::vector<std::size_t>{1});
    EXPECT_EQ(app.m_strProgramName, L"First");
}

TEST_F(SignerInformationTest, WithoutOpusAttributeOnlyTheCertificateIsRead)
{
    // No ID matches, so no opus decode is tried. The certificate lines still appear, and the
    // program name shows 'null'.
    signerReader.attributeIds = {"1.2.840.113549.1.9.3", "1.2.840.113549.1.9.4"};
    auto& app = MakeApp({});
    app.m_strProgramName = LogSignerInformation(strings, ownFile, signerReader);
    const std::wstring text = LoggedText();
    EXPECT_EQ(text.find(L"GetProgAndPublisherInfo"), std::wstring::npos);
    EXPECT_TRUE(signerReader.decodedIndexes.empty());
    EXPECT_NE(text.find(L"Digital verification: SubjectName 'Test Subject'\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"Digital verification: ProgramName 'null'\n"), std::wstring::npos);
    EXPECT_EQ(app.m_strProgramName, L"Mini");
}

TEST_F(SignerInformationTest, DecodeFailuresLogTheirStepAndLeaveTheLinksEmpty)
{
    const struct {
        OpusDecodeFailure failure;
        std::wstring line;
    } cases[] = {
        {OpusDecodeFailure::kSize, L"GetProgAndPublisherInfo failed CryptDecodeObject\n"},
        {OpusDecodeFailure::kAllocate, L"GetProgAndPublisherInfo failed Allocate1\n"},
        {OpusDecodeFailure::kDecode, L"GetProgAndPublisherInfo failed CryptoDecodeObject\n"},
    };
    // Each decode failure logs its own step and leaves the opus fields empty, while the
    // certificate fields still log as they do for a good signature.
    for (const auto& c : cases) {
        g_log.Reset();
        signerReader.decodeFailure = c.failure;
        auto& app = MakeApp({});
        app.m_strProgramName = LogSignerInformation(strings, ownFile, signerReader);
        EXPECT_EQ(LoggedText(), L"GetAuthenticodeInformation \n" + c.line +
                                    L"GetAuthenticodeInformation Fininshed\n"
                                    L"Digital verification: SubjectName 'Test Subject'\n"
                                    L"Digital verification: ProgramName 'null'\n"
                                    L"Digital verification: MoreInfo    'null'\n"
                                    L"Digital verification: SerialNumber 000A0B0C0D\n"
                                    L"Digital verification: IssuerName 'Test Issuer'\n");
        EXPECT_EQ(app.m_strProgramName, L"Mini");
    }
}

TEST_F(SignerInformationTest, CertificateFieldsShowNullWhenAbsent)
{
    const struct {
        std::optional<SignerCertificate> certificate;
        std::wstring serial, issuer, subject;
    } cases[] = {
        {std::nullopt, L"null", L"null", L"null"},
        {SignerCertificate{{}, std::nullopt, L"Only Subject"}, L"", L"null", L"Only Subject"},
        {SignerCertificate{{0x01}, L"", L""}, L"01", L"", L""},
        {SignerCertificate{{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0x00, 0xFF}, L"I", L"S"},
         L"FF000123456789ABCDEF", L"I", L"S"},
    };
    // An absent certificate shows null for all three fields. An absent issuer shows null, while an
    // empty one shows ''. An empty serial prints nothing. Serial bytes are printed from last to
    // first in upper-case hex, so EF CD ... 01 00 FF prints FF000123456789ABCDEF.
    for (const auto& c : cases) {
        g_log.Reset();
        signerReader.certificate = c.certificate;
        auto& app = MakeApp({});
        app.m_strProgramName = LogSignerInformation(strings, ownFile, signerReader);
        const std::wstring text = LoggedText();
        EXPECT_NE(text.find(L"Digital verification: SerialNumber " + c.serial + L"\n"), std::wstring::npos) << text;
        EXPECT_NE(text.find(L"Digital verification: IssuerName '" + c.issuer + L"'\n"), std::wstring::npos) << text;
        EXPECT_NE(text.find(L"Digital verification: SubjectName '" + c.subject + L"'\n"), std::wstring::npos) << text;
        // The certificate does not affect the program name taken from the opus attribute.
        EXPECT_EQ(app.m_strProgramName, L"Corvane Setup");
    }
}

}  // namespace
