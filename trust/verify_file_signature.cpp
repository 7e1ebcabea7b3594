/*
 * Turns a trust verifier's status into a one-line account, and runs the verification for the
 * program's own file. VerifyOwnFileSignature calls the verifier only when the own file is open,
 * passing the extended-length path together with the held handle, then describes the outcome and
 * logs it.
 */
#include "trust/verify_file_signature.h"

#include "base/diagnostic_log.h"
#include "base/format.h"
#include "base/long_path.h"

std::wstring DescribeTrustOutcome(const TrustOutcome& outcome, const std::wstring& path)
{
    switch (outcome.status) {
    case 0:
        return Format("The file \"%s\" is signed and the signature was verified.\n", path);
    case TrustStatus::kNoSignature:
        // The same status covers a file without a signature and a verifier
        // that could not look; the last error tells them apart.
        if (outcome.lastError == TrustStatus::kNoSignature || outcome.lastError == TrustStatus::kSubjectFormUnknown ||
            outcome.lastError == TrustStatus::kProviderUnknown)
            return Format("The file \"%s\" is not signed.\n", path);
        return Format("An unknown error occurred trying to verify the signature of the \"%s\" file.\n", path);
    case TrustStatus::kExplicitDistrust:
        // These three accounts name no path, unlike the signed and not-signed ones.
        return AsciiLiteral("The signature is present, but specifically disallowed.\n").Widen();
    case TrustStatus::kSubjectNotTrusted:
        return AsciiLiteral("The signature is present, but not trusted.\n").Widen();
    case TrustStatus::kSecuritySettings:
        return AsciiLiteral("The subject or the publisher wasn't explicitly trusted by the admin and admin policy has "
                            "disabled user trust. No signature, publisher or timestamp errors.\n")
            .Widen();
    default:
        // Any other status is shown as its hexadecimal value.
        return Format("Error is: 0x%x.\n", outcome.status);
    }
}

std::int32_t VerifyOwnFileSignature(TrustVerifier& verifier, const OwnFile& ownFile, std::wstring& description)
{
    // This is the status reported when the file is not open and the verifier is never called.
    std::uint32_t status = TrustStatus::kNoSignature;
    if (ownFile.State() == OwnFileState::kOpen) {
        const std::wstring& path = *ownFile.Path();
        // The verifier gets the extended-length form, while the account shows the path as it is
        // held.
        const TrustOutcome outcome = verifier.VerifyFile(MakeExtendedLengthPath(path), ownFile.NativeHandle());
        description = DescribeTrustOutcome(outcome, path);
        status = outcome.status;
    } else {
        description = DescribeOwnFileState(ownFile);
    }
    LogMessage("Digital verification: '%s'\n", description);
    return static_cast<std::int32_t>(status);
}
