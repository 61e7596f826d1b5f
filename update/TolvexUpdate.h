#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class InstallerCopy;
class QFile;
class QNetworkReply;

// Asks the update server for a newer version, downloads its installer and the
// installer's detached signature into the download folder, and opens the installer
// once the signature verifies. GUI thread only; every result arrives as a signal.
class TolvexUpdate : public QObject {
    Q_OBJECT

public:
    // The version file's entry for this platform; a key of the server's format.
    static const char* const platformKey;
    static const char* const noNewVersion; // "No new version"

    struct Limits {
        qint64 versionInfoBytes = 1 << 20;
        qint64 installerBytes = qint64(512) << 20;
        qint64 signatureAbortBytes = 1024;
        int transferTimeoutMs = 30000;
    };

    explicit TolvexUpdate(QObject* parent = nullptr);
    ~TolvexUpdate() override;

    void setLimits(const Limits& limits);
    Limits limits() const { return currentLimits; }

    // Settings "updateServerUrl" and "updatePublisherKey".
    static QString serverUrlSetting();
    static QString publisherKeyPath();
    // The server's base address from the setting: no scheme means https; only
    // http and https with a host count, anything else gives an empty URL.
    static QUrl serverBaseUrl(const QString& setting);

    void checkNewVersion();
    void downloadNewVersion();
    void parseVersionInfo(const QByteArray& bytes);
    int compareVersion(const QString& remote) const;

    // Why the last check or download failed, for the user; empty after a success.
    QString failureText() const { return failure; }

    QUrl downloadUrl() const { return newVersionUrl; }
    QString installerPath() const { return installer; }
    QByteArray installerSignature() const { return signature; }

    // Copies the installer into a private folder, verifies the copy, opens that copy
    // and quits; false (with installerNotOpened) when the guard refuses, the file is
    // gone, no copy can be made, the signature fails or nothing opens it.
    bool launchInstallerAndQuit();

    // The opener is given the path of the verified private copy.
    void setInstallerOpener(std::function<bool(const QString&)> opener);
    void setQuitFunction(std::function<void()> quit);
    // A non-empty text refuses the launch and is shown to the user.
    void setLaunchGuard(std::function<QString()> guard);

signals:
    void findNewVersion(QString versionNum, bool error);
    void downloadFileProgress(int percent);
    void downloadNewVersionFinished(bool error);
    void installerNotOpened(QString message);

private slots:
    void httpFinished();
    void httpReadyRead();
    void httpMetaDataChanged();
    void httpRedirected(const QUrl& url);
    void updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);

private:
    enum class Kind { VersionInfo, Installer, Signature };
    enum class ChunkResult { Written, OverLimit, WriteFailed };

    void startGet(const QUrl& url, Kind kind, QFile* target, qint64 limit);
    void abortRunning();
    ChunkResult writeAvailable(QNetworkReply* from);
    void endEarly(QNetworkReply* from, const QString& why);
    static QString chunkFailure(ChunkResult result);
    void startSignatureDownload();
    void emitQueued(std::function<void()> emitter);
    bool downloadUrlAllowed(const QUrl& url) const;
    QString replyFailure(QNetworkReply* from) const;
    // Copies the installer privately and verifies the copy; the refusal text, or "".
    QString makeVerifiedCopy(InstallerCopy& copy) const;

    QNetworkAccessManager manager;
    Limits currentLimits;

    QUrl serverUrl;       // base of the last check
    QUrl newVersionUrl;   // installer address of the last check
    QString installer;    // last installer downloaded and signed
    QByteArray signature; // its signature, changed together with installer

    // The running request.
    QNetworkReply* reply = nullptr;
    QFile* file = nullptr;
    Kind kind = Kind::VersionInfo;
    QByteArray body;
    qint64 received = 0;
    qint64 limit = 0;
    bool overLimit = false;
    QString failure;
    QString requestScheme;
    QString pendingInstaller; // downloaded, waiting for its signature
    unsigned serial = 0;      // counts operations; a queued result of an older one is dropped

    std::function<bool(const QString&)> opener;
    std::function<void()> quit;
    std::function<QString()> launchGuard;
};
