/*
 * Reads the first signer of a PKCS #7 signature through CryptoAPI functions looked up at run time
 * from crypt32. Crypt32() builds one Crypt32Api on first use and hands it out only when all eight
 * functions were found; the RAII owners below call through it when they close. Open queries the
 * blob for a message and its certificate store, fetches the first signer's information with a size
 * query and then a fill call, and moves store, message and signer buffer into a
 * Win32SignerMessage. That object answers attribute, opus-info and certificate requests from the
 * signer buffer, which must outlive every pointer taken into it.
 */
#include "trust/signer_reader_win32.h"

#include "base/win32_handles.h"

#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace {

// Both encodings are named, so the decode and find calls accept the certificate (X.509) and
// message (PKCS #7) forms.
constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// The CryptoAPI calls, resolved once. crypt32 is not a load-time import: a
// planted copy beside the elevated executable must never load.
struct Crypt32Api {
    UniqueModule module;
    decltype(&::CryptQueryObject) queryObject = nullptr;
    decltype(&::CryptMsgGetParam) msgGetParam = nullptr;
    decltype(&::CryptMsgClose) msgClose = nullptr;
    decltype(&::CertCloseStore) closeStore = nullptr;
    decltype(&::CryptDecodeObject) decodeObject = nullptr;
    decltype(&::CertFindCertificateInStore) findCertificate = nullptr;
    decltype(&::CertGetNameStringW) getNameString = nullptr;
    decltype(&::CertFreeCertificateContext) freeCertificate = nullptr;

    // When the load fails, every pointer stays null, so IsComplete is false and the reader reports
    // no signature.
    Crypt32Api() : module(LoadSystemLibrary(L"crypt32.dll"))
    {
        if (!module)
            return;
        const HMODULE m = module.Get();
        queryObject = Procedure<decltype(queryObject)>(m, "CryptQueryObject");
        msgGetParam = Procedure<decltype(msgGetParam)>(m, "CryptMsgGetParam");
        msgClose = Procedure<decltype(msgClose)>(m, "CryptMsgClose");
        closeStore = Procedure<decltype(closeStore)>(m, "CertCloseStore");
        decodeObject = Procedure<decltype(decodeObject)>(m, "CryptDecodeObject");
        findCertificate = Procedure<decltype(findCertificate)>(m, "CertFindCertificateInStore");
        getNameString = Procedure<decltype(getNameString)>(m, "CertGetNameStringW");
        freeCertificate = Procedure<decltype(freeCertificate)>(m, "CertFreeCertificateContext");
    }
    bool IsComplete() const
    {
        return queryObject && msgGetParam && msgClose && closeStore && decodeObject && findCertificate &&
               getNameString && freeCertificate;
    }
};

// Null when crypt32 or one of its calls is missing. Every owner below is
// created only after this returned non-null, and the library stays loaded
// until the process ends.
const Crypt32Api* Crypt32()
{
    // A function-local static is built once, on the first call, and the language guarantees that
    // this first construction runs only once even with several threads.
    static const Crypt32Api api;
    return api.IsComplete() ? &api : nullptr;
}

struct CertStoreTraits {
    static HCERTSTORE Invalid() { return nullptr; }
    static void Close(HCERTSTORE store) { Crypt32()->closeStore(store, 0); }
};
struct CryptMsgTraits {
    static HCRYPTMSG Invalid() { return nullptr; }
    static void Close(HCRYPTMSG message) { Crypt32()->msgClose(message); }
};
struct CertContextTraits {
    static PCCERT_CONTEXT Invalid() { return nullptr; }
    static void Close(PCCERT_CONTEXT context) { Crypt32()->freeCertificate(context); }
};
using UniqueCertStore = UniqueResource<HCERTSTORE, CertStoreTraits>;
using UniqueCryptMsg = UniqueResource<HCRYPTMSG, CryptMsgTraits>;
using UniqueCertContext = UniqueResource<PCCERT_CONTEXT, CertContextTraits>;

std::optional<std::wstring> CopyText(LPCWSTR text)
{
    return text ? std::optional<std::wstring>(text) : std::nullopt;
}

// Copies the link out of the decoded block so that it outlives that block; a moniker link keeps
// its choice but gets no text.
std::optional<SignerLink> ConvertLink(const SPC_LINK* link)
{
    if (!link)
        return std::nullopt;
    SignerLink converted;
    converted.choice = link->dwLinkChoice;
    if (link->dwLinkChoice == SPC_URL_LINK_CHOICE)
        converted.text = CopyText(link->pwszUrl);
    else if (link->dwLinkChoice == SPC_FILE_LINK_CHOICE)
        converted.text = CopyText(link->pwszFile);
    return converted;
}

// A length query first, then the text; absent when the length is 0.
std::optional<std::wstring> CertificateName(PCCERT_CONTEXT certificate, DWORD flags)
{
    const Crypt32Api& api = *Crypt32();
    // The first call, with no buffer, gives the length including the terminating null; 0 means the
    // platform gave no name.
    const DWORD length = api.getNameString(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, nullptr, 0);
    if (length == 0)
        return std::nullopt;
    std::wstring name(length, L'\0');
    const DWORD written = api.getNameString(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, name.data(), length);
    // Drops the terminator counted in written: a three-letter name gives length and written 4 and
    // a string of 3.
    name.resize(written > 0 ? written - 1 : 0);
    return name;
}

class Win32SignerMessage final : public SignerMessage {
public:
    Win32SignerMessage(UniqueCertStore store, UniqueCryptMsg message, UniqueLocalMemory signerInfo)
        : m_store(std::move(store)), m_message(std::move(message)), m_signerInfo(std::move(signerInfo))
    {
    }

    // Entries keep the attributes' positions: an attribute with no id keeps an empty entry rather
    // than being skipped, so the index GetProgAndPublisherInfo finds can be passed straight to
    // DecodeOpusInfo. The views point into the signer buffer.
    std::vector<std::string_view> AuthenticatedAttributeIds() const override
    {
        const CMSG_SIGNER_INFO& signer = Signer();
        std::vector<std::string_view> ids(signer.AuthAttrs.cAttr);
        for (DWORD i = 0; i < signer.AuthAttrs.cAttr; ++i) {
            if (const char* id = signer.AuthAttrs.rgAttr[i].pszObjId)
                ids[i] = id;
        }
        return ids;
    }

    OpusDecodeFailure DecodeOpusInfo(std::size_t index, OpusInfo& info) const override
    {
        const Crypt32Api& api = *Crypt32();
        // index must be a position taken from AuthenticatedAttributeIds of this same message.
        const CRYPT_ATTRIBUTE& attribute = Signer().AuthAttrs.rgAttr[index];
        // An attribute with no value is reported as a failure of the size step, the first of the
        // three decode failures.
        if (attribute.cValue == 0)
            return OpusDecodeFailure::kSize;
        const CRYPT_ATTR_BLOB& value = attribute.rgValue[0];
        DWORD size = 0;
        // A size query with no buffer comes first, then a zero-filled block of that size for the
        // real decode.
        if (!api.decodeObject(kEncoding, SPC_SP_OPUS_INFO_OBJID, value.pbData, value.cbData, 0, nullptr, &size))
            return OpusDecodeFailure::kSize;
        const UniqueLocalMemory block(::LocalAlloc(LPTR, size));
        if (!block)
            return OpusDecodeFailure::kAllocate;
        if (!api.decodeObject(kEncoding, SPC_SP_OPUS_INFO_OBJID, value.pbData, value.cbData, 0, block.Get(), &size))
            return OpusDecodeFailure::kDecode;
        // The decoded structure's strings and links point into block, so everything is copied into
        // info before block is freed at return.
        const auto* opus = static_cast<const SPC_SP_OPUS_INFO*>(block.Get());
        info.programName = CopyText(opus->pwszProgramName);
        info.moreInfo = ConvertLink(opus->pMoreInfo);
        info.publisherInfo = ConvertLink(opus->pPublisherInfo);
        return OpusDecodeFailure::kNone;
    }

    std::optional<SignerCertificate> FindSignerCertificate() const override
    {
        const Crypt32Api& api = *Crypt32();
        // CERT_FIND_SUBJECT_CERT matches the key's issuer and serial number; both blobs point into
        // the signer buffer, which lives as long as this object.
        CERT_INFO key = {};
        key.Issuer = Signer().Issuer;
        key.SerialNumber = Signer().SerialNumber;
        const UniqueCertContext certificate(
            api.findCertificate(m_store.Get(), kEncoding, 0, CERT_FIND_SUBJECT_CERT, &key, nullptr));
        if (!certificate)
            return std::nullopt;
        // The certificate context is freed when this function returns, so the serial number and
        // the names are copied out first.
        const CRYPT_INTEGER_BLOB& serial = certificate.Get()->pCertInfo->SerialNumber;
        SignerCertificate found;
        found.serialNumber.assign(serial.pbData, serial.pbData + serial.cbData);
        found.issuerName = CertificateName(certificate.Get(), CERT_NAME_ISSUER_FLAG);
        found.subjectName = CertificateName(certificate.Get(), 0);
        return found;
    }

private:
    // Open filled m_signerInfo with a CMSG_SIGNER_INFO, so this cast holds for every message it
    // creates.
    const CMSG_SIGNER_INFO& Signer() const { return *static_cast<const CMSG_SIGNER_INFO*>(m_signerInfo.Get()); }

    // Members are destroyed in reverse order: the signer buffer first, then the message, then the
    // store.
    UniqueCertStore m_store;
    UniqueCryptMsg m_message;
    UniqueLocalMemory m_signerInfo;
};

}  // namespace

std::unique_ptr<SignerMessage> Win32SignerReader::Open(std::span<const std::uint8_t> signedData,
                                                       SignerOpenFailure& failure)
{
    // Preset so that a missing crypt32 ends as kQueryObject, which callers treat as a file with no
    // signature.
    failure = SignerOpenFailure::kQueryObject;
    const Crypt32Api* api = Crypt32();
    if (!api)
        return nullptr;

    CRYPT_DATA_BLOB blob = {};
    blob.cbData = static_cast<DWORD>(signedData.size());
    blob.pbData = const_cast<BYTE*>(signedData.data());
    DWORD encoding = 0;
    DWORD contentType = 0;
    DWORD formatType = 0;
    HCERTSTORE rawStore = nullptr;
    HCRYPTMSG rawMessage = nullptr;
    const BOOL queried =
        api->queryObject(CERT_QUERY_OBJECT_BLOB, &blob, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED,
                         CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, &rawStore,
                         &rawMessage, nullptr);
    // Wrapped before the result is checked, so whatever the query returned is closed on every path
    // out.
    UniqueCertStore store(rawStore);
    UniqueCryptMsg message(rawMessage);
    if (!queried) {
        failure = SignerOpenFailure::kQueryObject;
        return nullptr;
    }

    DWORD size = 0;
    // The first call asks only for the size of signer 0's information; the second fills a
    // zero-filled buffer of that size.
    if (!api->msgGetParam(message.Get(), CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size)) {
        failure = SignerOpenFailure::kSignerInfoSize;
        return nullptr;
    }
    UniqueLocalMemory signerInfo(::LocalAlloc(LPTR, size));
    if (!signerInfo) {
        failure = SignerOpenFailure::kAllocate;
        return nullptr;
    }
    if (!api->msgGetParam(message.Get(), CMSG_SIGNER_INFO_PARAM, 0, signerInfo.Get(), &size)) {
        failure = SignerOpenFailure::kSignerInfo;
        return nullptr;
    }
    failure = SignerOpenFailure::kNone;
    // Ownership of store, message and buffer moves into the returned object, which releases them
    // when it is destroyed.
    return std::make_unique<Win32SignerMessage>(std::move(store), std::move(message), std::move(signerInfo));
}
