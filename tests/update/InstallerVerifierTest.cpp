/*
 * Table-driven checks of InstallerVerifier::verify, where each row pairs an installer file, a
 * detached signature and a public-key path with the Result expected. The rows cover a good
 * signature, wrong or damaged signatures, missing or non-Ed25519 keys, and unreadable files. After
 * each call the OpenSSL error queue must be empty, so no case leaves errors for later OpenSSL
 * calls. A second test shows that the overload taking a QFile judges the bytes behind the open
 * file, not whatever its path names later.
 */
#include "Ed25519TestKeys.h"
#include "InstallerVerifier.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/err.h>

namespace {

// Reports success only if every byte was written; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(InstallerVerifier, ResultsForKeysFilesAndSignatures)
{
    QTemporaryDir dir;
    TestKeyPair publisher;
    TestKeyPair other;
    TestKeyPair rsa("RSA");
    const QString keyPath = dir.filePath("publisher.pem");
    const QString rsaPath = dir.filePath("rsa.pem");
    const QString garbagePath = dir.filePath("garbage.pem");
    const QString installer = dir.filePath("setup.run");
    const QString empty = dir.filePath("empty.run");
    // The non-text bytes make the signed data binary, not plain text.
    const QByteArray bytes = "installer bytes\x01\x02\xff";
    ASSERT_TRUE(publisher.writePublicPem(keyPath));
    ASSERT_TRUE(rsa.writePublicPem(rsaPath));
    ASSERT_TRUE(writeFile(garbagePath, "-----BEGIN PUBLIC KEY-----\nnot base64\n-----END PUBLIC KEY-----\n"));
    ASSERT_TRUE(writeFile(installer, bytes));
    ASSERT_TRUE(writeFile(empty, QByteArray()));
    const QByteArray good = publisher.sign(bytes);
    // Ed25519 signatures are 64 bytes, which is the length the "short signature" row cuts by one.
    ASSERT_EQ(good.size(), 64);
    QByteArray flipped = good;
    // XOR with 1 flips the lowest bit of one byte, so the length stays 64 and only the content is
    // wrong.
    flipped[10] = char(flipped[10] ^ 1);

    struct Row {
        const char* name;
        QString file;
        QByteArray signature;
        QString key;
        InstallerVerifier::Result expected;
    };
    // An empty or wrong-length signature counts as a plain mismatch, and a PEM that cannot be
    // decoded is reported as NotEd25519Key, the same as a valid RSA key.
    const Row rows[] = {
        {"good", installer, good, keyPath, InstallerVerifier::Verified},
        {"empty file signed", empty, publisher.sign(QByteArray()), keyPath, InstallerVerifier::Verified},
        {"other key", installer, other.sign(bytes), keyPath, InstallerVerifier::SignatureMismatch},
        {"flipped bit", installer, flipped, keyPath, InstallerVerifier::SignatureMismatch},
        {"short signature", installer, good.left(63), keyPath, InstallerVerifier::SignatureMismatch},
        {"no signature", installer, QByteArray(), keyPath, InstallerVerifier::SignatureMismatch},
        {"no key setting", installer, good, QString(), InstallerVerifier::NoPublisherKey},
        {"missing key file", installer, good, dir.filePath("none.pem"), InstallerVerifier::NoPublisherKey},
        {"rsa key", installer, good, rsaPath, InstallerVerifier::NotEd25519Key},
        {"broken pem", installer, good, garbagePath, InstallerVerifier::NotEd25519Key},
        {"installer is the key", dir.filePath("gone.run"), good, keyPath, InstallerVerifier::InstallerUnreadable},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(InstallerVerifier::verify(row.file, row.signature, row.key), row.expected) << row.name;
        // ERR_peek_error returns 0 only when the thread's OpenSSL error queue is empty.
        EXPECT_EQ(ERR_peek_error(), 0ul) << row.name << ": error queue left filled";
    }

    // The file's current bytes count, not the ones that were signed.
    ASSERT_TRUE(writeFile(installer, "installer bytes\x01\x02\xfe"));
    // The last byte changed from 0xff to 0xfe keeps the length, so only the signature check can
    // catch it.
    EXPECT_EQ(InstallerVerifier::verify(installer, good, keyPath), InstallerVerifier::SignatureMismatch);
}

// An open file is judged by its own bytes, whatever its path names by then.
TEST(InstallerVerifier, OpenFileIsTheFileThatCounts)
{
    QTemporaryDir dir;
    TestKeyPair publisher;
    const QString keyPath = dir.filePath("publisher.pem");
    const QString path = dir.filePath("setup.run");
    ASSERT_TRUE(publisher.writePublicPem(keyPath));
    ASSERT_TRUE(writeFile(path, "signed bytes"));
    const QByteArray signature = publisher.sign("signed bytes");

    // On POSIX the open descriptor keeps the removed file's bytes readable while a new file takes
    // the same path.
    QFile open(path);
    ASSERT_TRUE(open.open(QIODevice::ReadOnly));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(writeFile(path, "other bytes"));
    EXPECT_EQ(InstallerVerifier::verify(open, signature, keyPath), InstallerVerifier::Verified);
    // The second call is still Verified, so the result does not depend on where the first call
    // left the read position.
    EXPECT_EQ(InstallerVerifier::verify(open, signature, keyPath), InstallerVerifier::Verified) << "read twice";
    EXPECT_EQ(InstallerVerifier::verify(path, signature, keyPath), InstallerVerifier::SignatureMismatch);

    QFile closed(path);
    // A QFile that was never opened counts as unreadable even though its path exists.
    EXPECT_EQ(InstallerVerifier::verify(closed, signature, keyPath), InstallerVerifier::InstallerUnreadable);
    // With a missing key, NoPublisherKey wins over the unopened file, so the key is judged before
    // the file.
    EXPECT_EQ(InstallerVerifier::verify(closed, signature, dir.filePath("none.pem")),
              InstallerVerifier::NoPublisherKey);
    EXPECT_EQ(ERR_peek_error(), 0ul);
}
