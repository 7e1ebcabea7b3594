/*
 * Gathers the first signer's details from a file's embedded signature and logs them at start-up.
 * LogSignerInformation first checks that the own file is open. GetAuthenticodeInformation then
 * reads the signed data, opens it through the SignerReader and, when a message comes back, fills
 * SignerInformation from the program-and-publisher attribute and then from the signer's
 * certificate. Each failing step becomes one log line, and any field left absent is logged as
 * "null". When a signed program name is present, it replaces the default name that is returned.
 */
#include "trust/signer_information.h"

#include "base/diagnostic_log.h"
#include "base/format.h"
#include "base/text.h"
#include "trust/embedded_signature.h"

namespace {

// A link's text is kept only for the choices that carry text.
std::optional<std::wstring> LinkText(const SignerLink& link)
{
    // Only URL and file links keep their text; a moniker link or any other choice gives an absent
    // value even when text is set.
    if (link.choice == SignerLinkChoice::kUrl || link.choice == SignerLinkChoice::kFile)
        return link.text;
    return std::nullopt;
}

const wchar_t* OrNull(const std::optional<std::wstring>& text)
{
    // Absent texts are logged as the word null rather than left out, so each log line keeps its
    // shape.
    return text ? text->c_str() : L"null";
}

}  // namespace

void GetProgAndPublisherInfo(const SignerMessage& message, SignerInformation& info)
{
    // Linear search for the first attribute whose id equals the opus-info id; when none matches,
    // index ends at ids.size() and info is left as it was.
    const std::vector<std::string_view> ids = message.AuthenticatedAttributeIds();
    std::size_t index = 0;
    while (index < ids.size() && ids[index] != kOpusInfoObjectId)
        ++index;
    if (index == ids.size())
        return;

    OpusInfo opus;
    switch (message.DecodeOpusInfo(index, opus)) {
    case OpusDecodeFailure::kNone:
        break;
    case OpusDecodeFailure::kSize:
        // Each decode step has its own line, and any failure returns before a field of info is
        // touched.
        LogText("GetProgAndPublisherInfo failed CryptDecodeObject\n");
        return;
    case OpusDecodeFailure::kAllocate:
        LogText("GetProgAndPublisherInfo failed Allocate1\n");
        return;
    case OpusDecodeFailure::kDecode:
        LogText("GetProgAndPublisherInfo failed CryptoDecodeObject\n");
        return;
    }

    // Each field is written only when the attribute carries it, so a field missing there keeps
    // whatever info already held.
    if (opus.programName)
        info.programName = opus.programName;
    else
        LogText("GetProgAndPublisherInfo failed pwszProgramName\n");

    if (opus.publisherInfo) {
        info.publisherLink = LinkText(*opus.publisherInfo);
        LogMessage("GetProgAndPublisherInfo switch 1 %d\n", opus.publisherInfo->choice);
    } else {
        LogText("GetProgAndPublisherInfo pPublisheInfo = null\n");
    }

    if (opus.moreInfo) {
        info.moreInfo = LinkText(*opus.moreInfo);
        LogMessage("GetProgAndPublisherInfo switch MoreInfo %d\n", opus.moreInfo->choice);
    } else {
        LogText("GetProgAndPublisherInfo pMoreInfo = null\n");
    }
}

void ReadSignerCertificate(const SignerMessage& message, SignerInformation& info)
{
    std::optional<SignerCertificate> certificate = message.FindSignerCertificate();
    if (!certificate)
        return;
    // The length is taken before the move below, because the size of a moved-from vector is not to
    // be relied on.
    info.serialNumberLength = static_cast<std::uint32_t>(certificate->serialNumber.size());
    info.serialNumber = std::move(certificate->serialNumber);
    info.issuerName = std::move(certificate->issuerName);
    info.subjectName = std::move(certificate->subjectName);
}

bool GetAuthenticodeInformation(SignerReader& reader, OwnFile& file, SignerInformation& info)
{
    LogText("GetAuthenticodeInformation \n");
    bool read = false;
    {
        std::vector<std::uint8_t> signedData;
        SignerOpenFailure failure = SignerOpenFailure::kNone;
        std::unique_ptr<SignerMessage> message;
        // A file without a readable signature maps to kQueryObject, the code the reader also gives
        // when its query fails, so both cases end silently in the switch below.
        switch (ReadEmbeddedSignature(file, signedData)) {
        case EmbeddedSignatureRead::kFound:
            message = reader.Open(signedData, failure);
            break;
        case EmbeddedSignatureRead::kNone:
            failure = SignerOpenFailure::kQueryObject;
            break;
        case EmbeddedSignatureRead::kReadFailed:
            failure = SignerOpenFailure::kReadFile;
            break;
        }
        if (message) {
            GetProgAndPublisherInfo(*message, info);
            ReadSignerCertificate(*message, info);
            // True once a message opened, even when the attribute or the certificate could not be
            // read and their fields stay absent.
            read = true;
        } else {
            switch (failure) {
            case SignerOpenFailure::kReadFile:
                LogText("GetAuthenticodeInformation failed reading the file\n");
                break;
            case SignerOpenFailure::kSignerInfoSize:
                LogText("GetAuthenticodeInformation failed CryptMsgGetParam\n");
                break;
            case SignerOpenFailure::kAllocate:
                LogText("GetAuthenticodeInformation failed Allocate 1\n");
                break;
            case SignerOpenFailure::kSignerInfo:
                LogText("GetAuthenticodeInformation failed SignerInfo \n");
                break;
            case SignerOpenFailure::kQueryObject:  // a file without a signature: no line of its own
            case SignerOpenFailure::kNone:
                break;
            }
        }
    }  // the signature is released before the closing line
    LogText("GetAuthenticodeInformation Fininshed\n");
    return read;
}

std::wstring DescribeSerialNumber(const std::optional<std::vector<std::uint8_t>>& serialNumber)
{
    if (!serialNumber)
        return L"null";
    std::wstring text;
    // The bytes are stored least significant first, so walking them in reverse prints the most
    // significant first: stored bytes 0x34, 0x12 give "1234".
    for (auto byte = serialNumber->rbegin(); byte != serialNumber->rend(); ++byte) {
        text.push_back(UpperHexDigit(*byte >> 4));
        text.push_back(UpperHexDigit(*byte));
    }
    return text;
}

std::wstring LogSignerInformation(const StringTable& strings, OwnFile& ownFile, SignerReader& reader)
{
    // Loaded before anything is read, so every failure path below can return it unchanged.
    std::wstring programName = strings.Load(StringId::kDefaultProgramName);

    // Only the file the program runs from, held since the start, is read: a
    // file at its path could be anyone's.
    SignerInformation info;
    // The state is checked first, so nothing is read unless the own file is open; either failure
    // returns the default name.
    if (ownFile.State() != OwnFileState::kOpen || !GetAuthenticodeInformation(reader, ownFile, info)) {
        LogText("Digital verification: Failed\n");
        return programName;
    }
    LogMessage("Digital verification: SubjectName '%s'\n", OrNull(info.subjectName));
    LogMessage("Digital verification: ProgramName '%s'\n", OrNull(info.programName));
    LogMessage("Digital verification: MoreInfo    '%s'\n", OrNull(info.moreInfo));
    LogMessage("Digital verification: SerialNumber %s\n", DescribeSerialNumber(info.serialNumber));
    LogMessage("Digital verification: IssuerName '%s'\n", OrNull(info.issuerName));
    if (info.programName)
        programName = *info.programName;
    return programName;
}
