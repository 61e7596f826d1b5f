/*
 * Checks an Ed25519 detached signature over a whole installer file with OpenSSL. verify(path)
 * opens the file and passes it to verify(QFile&), which reads the publisher key first, so key
 * failures are reported before file failures. verifyOpen then maps the open file and hands all its
 * bytes to one EVP_DigestVerify call. The unique_ptr deleters free every OpenSSL object on each
 * return, and ErrorQueueGuard clears the thread's OpenSSL error queue when verify returns.
 */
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
using PublicKey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Qt's TLS code reads the same per-thread error queue, so leave it empty.
struct ErrorQueueGuard {
    ~ErrorQueueGuard() { ERR_clear_error(); }
};

InstallerVerifier::Result readPublisherKey(const QString& publicKeyPath, PublicKey& key)
{
    if (publicKeyPath.isEmpty())
        return InstallerVerifier::NoPublisherKey;
    QFile keyFile(publicKeyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return InstallerVerifier::NoPublisherKey;
    // At most 64 KiB is read; a longer key file is parsed from that prefix only.
    const QByteArray pem = keyFile.read(64 * 1024);
    // The memory BIO reads the QByteArray's bytes in place, so pem must outlive bio, as it does in
    // this scope.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    if (!bio)
        return InstallerVerifier::NotEd25519Key;
    key.reset(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A key that parses but is of another type, such as RSA, is refused here as well.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return InstallerVerifier::NotEd25519Key;
    return InstallerVerifier::Verified;
}

bool signatureMatches(EVP_PKEY* key, const QByteArray& signature, const unsigned char* data, size_t size)
{
    // A raw Ed25519 signature is 64 bytes; any other length is a mismatch without calling OpenSSL.
    if (signature.size() != 64)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // No digest is given because Ed25519 hashes internally; the whole message goes to
    // EVP_DigestVerify.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1)
        return false;
    // EVP_DigestVerify returns 1 on a match, 0 on a mismatch and a negative value on error; only 1
    // counts.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()), data, size)
           == 1;
}

InstallerVerifier::Result verifyOpen(QFile& installer, const QByteArray& signature, EVP_PKEY* key)
{
    if (!installer.isOpen() || !installer.isReadable())
        return InstallerVerifier::InstallerUnreadable;
    // Ed25519 signs in one shot, so the whole file is handed over at once.
    const qint64 size = installer.size();
    // An empty file cannot be mapped, so the signature is checked over a zero-length message
    // through a valid pointer.
    if (size <= 0) {
        static const unsigned char emptyMessage = 0;
        return signatureMatches(key, signature, &emptyMessage, 0) ? InstallerVerifier::Verified
                                                                  : InstallerVerifier::SignatureMismatch;
    }
    // The mapping reads through this open handle, so the checked bytes belong to the file this
    // QFile opened.
    uchar* data = installer.map(0, size);
    if (!data)
        return InstallerVerifier::InstallerUnreadable;
    const bool matches = signatureMatches(key, signature, data, static_cast<size_t>(size));
    installer.unmap(data);
    return matches ? InstallerVerifier::Verified : InstallerVerifier::SignatureMismatch;
}

} // namespace

InstallerVerifier::Result InstallerVerifier::verify(const QString& installerPath, const QByteArray& signature,
                                                    const QString& publicKeyPath)
{
    QFile installer(installerPath);
    // One that does not open reads as unreadable, once the key has passed its checks.
    installer.open(QIODevice::ReadOnly);
    return verify(installer, signature, publicKeyPath);
}

InstallerVerifier::Result InstallerVerifier::verify(QFile& installer, const QByteArray& signature,
                                                    const QString& publicKeyPath)
{
    // The guard's destructor runs on every return below, including the key failures.
    ErrorQueueGuard clearErrors;
    PublicKey key;
    const Result keyResult = readPublisherKey(publicKeyPath, key);
    if (keyResult != Verified)
        return keyResult;
    return verifyOpen(installer, signature, key.get());
}
