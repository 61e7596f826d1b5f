#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Checks a downloaded installer against a detached Ed25519 signature (the raw 64
// bytes over the whole file) and the publisher's PEM "PUBLIC KEY" file.
class InstallerVerifier {
public:
    enum Result {
        Verified,
        NoPublisherKey,     // the key file is not set, missing or unreadable
        NotEd25519Key,      // the key file holds no Ed25519 public key
        SignatureMismatch,  // the signature does not match the file's current bytes
        InstallerUnreadable // the installer cannot be read
    };

    static Result verify(const QString& installerPath, const QByteArray& signature, const QString& publicKeyPath);
    // The same for a file already open for reading: its bytes are read once, through a
    // mapping of that open file, so they are the bytes of this very file.
    static Result verify(QFile& installer, const QByteArray& signature, const QString& publicKeyPath);
};
