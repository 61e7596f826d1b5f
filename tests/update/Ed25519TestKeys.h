/*
 * Generates a key pair in memory with OpenSSL: Ed25519 by default, or RSA of 2048 bits when asked.
 * It writes the public half as PEM, for the code under test to load, and signs messages for that
 * code to verify. The object owns the EVP_PKEY and frees it when destroyed; copying is deleted, so
 * the key is freed once.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

// Keys and signatures made at test time.
class TestKeyPair {
public:
    explicit TestKeyPair(const char* type = "ED25519")
        : key(type == QByteArray("RSA") ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048))
                                        : EVP_PKEY_Q_keygen(nullptr, nullptr, type))
    {
    }
    ~TestKeyPair() { EVP_PKEY_free(key); }
    TestKeyPair(const TestKeyPair&) = delete;
    TestKeyPair& operator=(const TestKeyPair&) = delete;

    bool writePublicPem(const QString& path) const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        char* data = nullptr;
        // data points into the BIO's memory, so the file is written before BIO_free.
        const long size = BIO_get_mem_data(bio, &data);
        QFile file(path);
        const bool ok = file.open(QIODevice::WriteOnly) && file.write(data, size) == size;
        BIO_free(bio);
        return ok;
    }

    QByteArray sign(const QByteArray& message) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        QByteArray signature(64, '\0');
        size_t length = size_t(signature.size());
        // A null digest makes this a one-shot signature, as Ed25519 needs; the buffer holds 64
        // bytes, and any failure returns an empty array.
        if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) != 1
            || EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                              reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()))
                   != 1)
            signature.clear();
        EVP_MD_CTX_free(ctx);
        return signature;
    }

private:
    EVP_PKEY* key;
};
