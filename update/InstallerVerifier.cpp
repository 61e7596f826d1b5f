#include "InstallerVerifier.h"

#include <QFile>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Qt's TLS code reads the same per-thread error queue, so leave it empty.
struct ErrorQueueGuard {
    ~ErrorQueueGuard() { ERR_clear_error(); }
};

} // namespace

InstallerVerifier::Result InstallerVerifier::verify(const QString& installerPath, const QByteArray& signature,
                                                    const QString& publicKeyPath)
{
    ErrorQueueGuard clearErrors;
    if (publicKeyPath.isEmpty())
        return NoPublisherKey;
    QFile keyFile(publicKeyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return NoPublisherKey;
    const QByteArray pem = keyFile.read(64 * 1024);
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    if (!bio)
        return NotEd25519Key;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return NotEd25519Key;

    QFile installer(installerPath);
    if (!installer.open(QIODevice::ReadOnly))
        return InstallerUnreadable;
    // Ed25519 signs in one shot, so the whole file is handed over at once.
    static const unsigned char emptyMessage = 0;
    const unsigned char* data = &emptyMessage;
    const qint64 size = installer.size();
    if (size > 0) {
        data = installer.map(0, size);
        if (!data)
            return InstallerUnreadable;
    }
    if (signature.size() != 64)
        return SignatureMismatch;

    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return SignatureMismatch;
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                    static_cast<size_t>(signature.size()), data, static_cast<size_t>(size));
    return ok == 1 ? Verified : SignatureMismatch;
}
