/*
 * Runs the update sequence with at most one request at a time. checkNewVersion fetches the JSON
 * version file; downloadNewVersion streams the installer into a new file in the download folder,
 * and on success the ".sig" beside it is fetched automatically. startGet resets the per-request
 * state, the readyRead, metadata and redirect handlers enforce the byte limit and the scheme, and
 * httpFinished gathers the result, releases the reply and emits the operation's signal. serial
 * grows with each started operation, so queued signals of superseded ones are dropped.
 * launchInstallerAndQuit copies, verifies and opens the installer.
 */
#include "TolvexUpdate.h"

#include "Folders.h"
#include "InstallerCopy.h"
#include "InstallerVerifier.h"
#include "JsonRead.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <algorithm>

const char* const TolvexUpdate::platformKey = "Windows";
const char* const TolvexUpdate::noNewVersion = "No new version";

namespace {

const char* const versionInfoPath = "/software/versionInfo.json";

// What the reply may hold before it is read; unbounded, a fast server fills memory
// faster than the file takes the bytes.
const qint64 replyBufferBytes = 1 << 20;

bool isSafeFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // Both slash kinds and control characters are refused, so the last URL segment cannot name
        // a path in another folder.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    // Names over 255 bytes in the local file name encoding are refused.
    return QFile::encodeName(name).size() <= 255;
}

// "setup new.exe", then "setup new (1).exe", ...; created exclusively, so an
// existing file is never touched.
QFile* createFirstFreeFile(const QString& dir, const QString& name)
{
    // Split at the last dot: "setup.new.exe" gives "setup.new (1).exe"; a leading dot as in
    // ".profile" is not a suffix, giving ".profile (1)".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = n == 0 ? name : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        // Numbered names only get longer, so once one is too long every later one would be too.
        if (QFile::encodeName(candidate).size() > 255)
            return nullptr;
        auto* file = new QFile(dir + QLatin1Char('/') + candidate);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file;
        // A failed open of a name that does not exist is another error, such as an unwritable
        // folder, and ends the search instead of trying further numbers.
        const bool taken = file->exists();
        delete file;
        if (!taken)
            return nullptr;
    }
    // All 1000 names, the plain one and (1) to (999), were taken.
    return nullptr;
}

// One part of a dotted version as QString::toInt reads a number (trimmed, an optional
// sign, ASCII digits), but of any length; anything else counts as 0.
struct VersionPart {
    bool negative = false;
    QString digits; // without leading zeros; empty for 0
};

// Examples: " 007 " gives digits "7"; "-0" gives empty digits and not negative; "1a" or a lone "+"
// gives 0.
VersionPart versionPart(const QString& part)
{
    const QString text = part.trimmed();
    int at = 0;
    bool negative = false;
    // toInt takes the Unicode minus sign as well.
    if (!text.isEmpty()
        && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-') || text[0] == QChar(0x2212))) {
        negative = text[0] != QLatin1Char('+');
        at = 1;
    }
    if (at == text.size())
        return {};
    for (int i = at; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return {};
    }
    while (at < text.size() && text[at] == QLatin1Char('0'))
        ++at;
    VersionPart number;
    number.digits = text.mid(at);
    // Zero carries no sign, so "-0" compares equal to "0".
    number.negative = negative && !number.digits.isEmpty();
    return number;
}

// -1, 0 or 1 as a is below, equal to or above b.
int compareParts(const VersionPart& a, const VersionPart& b)
{
    // Signs decide first; since zero is never negative, -5 is below 0.
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    int magnitude = 0;
    // Without leading zeros, more digits means a larger number, so "10" is above "9"; equal
    // lengths compare as ASCII digit strings, which is numeric order.
    if (a.digits.size() != b.digits.size())
        magnitude = a.digits.size() < b.digits.size() ? -1 : 1;
    else
        magnitude = std::clamp(a.digits.compare(b.digits), -1, 1);
    // For negatives the order of magnitudes flips: -10 is below -9.
    return a.negative ? -magnitude : magnitude;
}

} // namespace

// The default opener hands the path to the desktop's handler and the default quit ends the
// application; the setters can replace both.
TolvexUpdate::TolvexUpdate(QObject* parent)
    : QObject(parent)
    , opener([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
    , quit([] { QCoreApplication::quit(); })
{
    // Copies handed to the desktop's handler by an earlier run have served.
    InstallerCopy::removeEarlier();
}

TolvexUpdate::~TolvexUpdate()
{
    abortRunning();
}

void TolvexUpdate::setLimits(const Limits& limits)
{
    currentLimits = limits;
}

QString TolvexUpdate::serverUrlSetting()
{
    return QSettings().value(QStringLiteral("updateServerUrl")).toString();
}

QString TolvexUpdate::publisherKeyPath()
{
    return QSettings().value(QStringLiteral("updatePublisherKey"), appDirPath() + "update/publisher.pem").toString();
}

QUrl TolvexUpdate::serverBaseUrl(const QString& setting)
{
    const QString text = setting.trimmed();
    if (text.isEmpty())
        return QUrl();
    QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("https://") + text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Other schemes, such as ftp or file, or a URL without a host, give an empty URL, which
    // callers treat as no server configured.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QUrl();
    // Query and fragment are dropped so the version file path is appended to a plain base.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

void TolvexUpdate::checkNewVersion()
{
    // serial is raised before anything else so a queued signal of the previous operation is
    // dropped.
    ++serial;
    abortRunning();
    failure.clear();
    const QUrl base = serverBaseUrl(serverUrlSetting());
    if (base.isEmpty()) {
        failure = tr("No update server is configured.");
        // Queued rather than emitted here, so the failure arrives after this call returns, as a
        // network result would.
        emitQueued([this] { emit findNewVersion(QString(), true); });
        return;
    }
    serverUrl = base;
    QUrl url = base;
    QString path = base.path();
    // Trailing slashes are removed: base path "/base/" becomes "/base/software/versionInfo.json".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + versionInfoPath);
    startGet(url, Kind::VersionInfo, nullptr, currentLimits.versionInfoBytes);
}

bool TolvexUpdate::downloadUrlAllowed(const QUrl& url) const
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Plain http is accepted for the installer only when the server base itself was http; an https
    // server cannot hand out an http download.
    return scheme == QLatin1String("http") && serverUrl.scheme().toLower() == QLatin1String("http");
}

void TolvexUpdate::downloadNewVersion()
{
    ++serial;
    abortRunning();
    failure.clear();
    const auto fail = [this] { emitQueued([this] { emit downloadNewVersionFinished(true); }); };
    if (!downloadUrlAllowed(newVersionUrl))
        return fail();
    // Decoded first, so "%20" becomes a space and an encoded "%2F" becomes a slash, which
    // isSafeFileName refuses.
    const QString name = newVersionUrl.fileName(QUrl::FullyDecoded);
    if (!isSafeFileName(name))
        return fail();
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return fail();
    // The file belongs to this object until httpFinished or abortRunning deletes it.
    QFile* target = createFirstFreeFile(dir, name);
    if (!target)
        return fail();
    startGet(newVersionUrl, Kind::Installer, target, currentLimits.installerBytes);
}

void TolvexUpdate::startSignatureDownload()
{
    QUrl url = newVersionUrl;
    url.setPath(url.path(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::TolerantMode);
    // httpFinished requires exactly 64 bytes; this larger limit only bounds how much is read.
    startGet(url, Kind::Signature, nullptr, currentLimits.signatureAbortBytes);
}

void TolvexUpdate::startGet(const QUrl& url, Kind requestKind, QFile* target, qint64 byteLimit)
{
    QNetworkRequest request(url);
    // NoLessSafeRedirectPolicy refuses https to http; httpRedirected also refuses any other scheme
    // change, such as http to https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(currentLimits.transferTimeoutMs);
    kind = requestKind;
    file = target;
    body.clear();
    received = 0;
    limit = byteLimit;
    overLimit = false;
    // Kept to compare the scheme of each redirect against.
    requestScheme = url.scheme().toLower();
    reply = manager.get(request);
    reply->setReadBufferSize(replyBufferBytes);
    connect(reply, &QNetworkReply::finished, this, &TolvexUpdate::httpFinished);
    connect(reply, &QNetworkReply::readyRead, this, &TolvexUpdate::httpReadyRead);
    connect(reply, &QNetworkReply::metaDataChanged, this, &TolvexUpdate::httpMetaDataChanged);
    connect(reply, &QNetworkReply::redirected, this, &TolvexUpdate::httpRedirected);
    connect(reply, &QNetworkReply::downloadProgress, this, &TolvexUpdate::updateDataReadProgress);
}

// The running request ends silently: disconnected first, it emits nothing.
void TolvexUpdate::abortRunning()
{
    if (reply) {
        QNetworkReply* old = reply;
        reply = nullptr;
        // Disconnected before abort, since abort emits finished, which must not reach
        // httpFinished.
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    if (file) {
        // Closing leaves the partly written file on disk; only the QFile object is freed.
        file->close();
        delete file;
        file = nullptr;
    }
}

void TolvexUpdate::emitQueued(std::function<void()> emitter)
{
    // If a newer operation raises serial before the timer fires, the emitter is skipped; the timer
    // is also dropped if this object is destroyed.
    const unsigned at = serial;
    QTimer::singleShot(0, this, [this, at, emitter] {
        if (at == serial)
            emitter();
    });
}

TolvexUpdate::ChunkResult TolvexUpdate::writeAvailable(QNetworkReply* from)
{
    // An error page is not the file: read and dropped.
    const bool isFile = from->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    for (;;) {
        const QByteArray data = from->read(replyBufferBytes);
        if (data.isEmpty())
            return ChunkResult::Written;
        // Error pages are still drained so the bounded reply buffer empties and the reply can
        // reach finished.
        if (!isFile)
            continue;
        // Subtraction avoids overflow: with limit 1024 and 1000 received, a 30-byte chunk exceeds
        // the 24 left and nothing of it is kept.
        if (data.size() > limit - received)
            return ChunkResult::OverLimit;
        received += data.size();
        if (file) {
            if (file->write(data) != data.size())
                return ChunkResult::WriteFailed;
        } else {
            body.append(data);
        }
    }
}

void TolvexUpdate::httpMetaDataChanged()
{
    auto* from = qobject_cast<QNetworkReply*>(sender());
    if (!from || from != reply)
        return;
    const QVariant length = from->header(QNetworkRequest::ContentLengthHeader);
    // A declared Content-Length above the limit ends the request before any body arrives; without
    // the header, only the arriving bytes are counted.
    if (length.isValid() && length.toLongLong() > limit)
        endEarly(from, chunkFailure(ChunkResult::OverLimit));
}

void TolvexUpdate::httpReadyRead()
{
    auto* from = qobject_cast<QNetworkReply*>(sender());
    // After endEarly, later data of the same reply is ignored.
    if (!from || from != reply || overLimit)
        return;
    const ChunkResult result = writeAvailable(from);
    if (result != ChunkResult::Written)
        endEarly(from, chunkFailure(result));
}

// Ends the request at once as a failed one; abort emits finished before it returns.
void TolvexUpdate::endEarly(QNetworkReply* from, const QString& why)
{
    overLimit = true;
    failure = why;
    from->abort();
}

QString TolvexUpdate::chunkFailure(ChunkResult result)
{
    return result == ChunkResult::OverLimit ? tr("The update server sent more than expected.")
                                            : tr("The file could not be saved.");
}

void TolvexUpdate::httpRedirected(const QUrl& url)
{
    auto* from = qobject_cast<QNetworkReply*>(sender());
    if (from && from == reply && url.scheme().toLower() != requestScheme)
        endEarly(from, tr("The update server redirected to %1, which is refused.").arg(url.toString()));
}

void TolvexUpdate::updateDataReadProgress(qint64 bytesRead, qint64 totalBytes)
{
    // The signature's small download leaves the bar where the installer's download left it.
    if (sender() != reply || kind == Kind::Signature)
        return;
    int percent = 0;
    // 250 of 1000 bytes gives 25; an unknown total (negative) gives -1, which the dialog shows as
    // a busy bar; a total of 0 gives 0.
    if (totalBytes > 0)
        percent = int(std::clamp<qint64>(bytesRead * 100 / totalBytes, 0, 100));
    else if (totalBytes < 0)
        percent = -1;
    emit downloadFileProgress(percent);
}

void TolvexUpdate::httpFinished()
{
    auto* from = qobject_cast<QNetworkReply*>(sender());
    if (!from)
        return;
    // A reply that is no longer the current one is only freed.
    if (from != reply) {
        from->deleteLater();
        return;
    }
    bool ok = !overLimit;
    if (ok) {
        // Bytes still buffered when the reply finishes are written before the result is judged.
        const ChunkResult rest = writeAvailable(from);
        ok = rest == ChunkResult::Written;
        if (!ok)
            failure = chunkFailure(rest);
    }
    ok = ok && from->error() == QNetworkReply::NoError
         && from->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    // The first failure text is kept, so a limit or write failure is not replaced by the error
    // that abort causes.
    if (!ok && failure.isEmpty())
        failure = replyFailure(from);
    // Kind and body are copied out because a handler of the signal below may start a new request,
    // and startGet resets them.
    const Kind finishedKind = kind;
    const QByteArray data = body;
    QString path;
    if (file) {
        // A failed flush turns an otherwise good download into a failure; the path is recorded
        // either way.
        if (!file->flush() && ok) {
            ok = false;
            failure = chunkFailure(ChunkResult::WriteFailed);
        }
        path = QFileInfo(file->fileName()).absoluteFilePath();
        file->close();
        delete file;
        file = nullptr;
    }
    // Released before anything is emitted: the dialog may run modally inside the
    // signal and start the next request there.
    reply = nullptr;
    from->disconnect(this);
    from->deleteLater();
    body.clear();

    switch (finishedKind) {
    case Kind::VersionInfo:
        if (ok)
            parseVersionInfo(data);
        else
            emit findNewVersion(QString(), true);
        break;
    case Kind::Installer:
        if (!ok) {
            emit downloadNewVersionFinished(true);
            break;
        }
        // The path waits in pendingInstaller; installer and signature change only together once a
        // valid signature has arrived.
        pendingInstaller = path;
        startSignatureDownload();
        break;
    case Kind::Signature:
        // The signature body must be exactly 64 bytes, the size of a raw Ed25519 signature.
        if (!ok || data.size() != 64) {
            emit downloadNewVersionFinished(true);
            break;
        }
        installer = pendingInstaller;
        signature = data;
        emit downloadNewVersionFinished(false);
        break;
    }
}

QString TolvexUpdate::replyFailure(QNetworkReply* from) const
{
    const int status = from->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer came, such as a failed connection, so the network error is
    // reported instead.
    if (status != 0 && status != 200)
        return tr("The update server answered with HTTP status %1.").arg(status);
    if (from->error() != QNetworkReply::NoError)
        return tr("The update server could not be reached: %1").arg(from->errorString());
    return tr("The file could not be saved.");
}

void TolvexUpdate::parseVersionInfo(const QByteArray& bytes)
{
    rapidjson::Document doc;
    if (!parseJsonBytes(bytes, doc)) {
        failure = tr("The version information from the update server could not be read.");
        emit findNewVersion(QString(), true);
        return;
    }
    const QString version = jsonString(doc, {platformKey, "version"});
    // newVersionUrl is replaced on every parsed answer, even when no newer version is offered.
    newVersionUrl = QUrl(jsonString(doc, {platformKey, "newVersionDownloadURL"}), QUrl::StrictMode);
    // Equal or older versions (0 or -1) report no new version.
    if (compareVersion(version) < 1)
        emit findNewVersion(QString::fromLatin1(noNewVersion), false);
    else
        emit findNewVersion(version, false);
}

int TolvexUpdate::compareVersion(const QString& remote) const
{
    // Returns 1 when remote is newer. "1.2.10" against "1.2.9" is newer at the third part; with
    // equal common parts, more parts wins, so "1.2.0" is newer than "1.2".
    const QStringList mine = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    const QStringList theirs = remote.split(QLatin1Char('.'));
    const int common = std::min(mine.size(), theirs.size());
    for (int i = 0; i < common; ++i) {
        const int order = compareParts(versionPart(theirs[i]), versionPart(mine[i]));
        if (order != 0)
            return order;
    }
    if (theirs.size() > mine.size())
        return 1;
    if (theirs.size() < mine.size())
        return -1;
    return 0;
}

void TolvexUpdate::setInstallerOpener(std::function<bool(const QString&)> newOpener)
{
    opener = std::move(newOpener);
}

void TolvexUpdate::setQuitFunction(std::function<void()> newQuit)
{
    quit = std::move(newQuit);
}

void TolvexUpdate::setLaunchGuard(std::function<QString()> guard)
{
    launchGuard = std::move(guard);
}

bool TolvexUpdate::launchInstallerAndQuit()
{
    // The guard is asked before the installer is examined.
    if (launchGuard) {
        const QString refusal = launchGuard();
        if (!refusal.isEmpty()) {
            emit installerNotOpened(refusal);
            return false;
        }
    }
    // No verified download exists yet; this returns false without a signal.
    if (installer.isEmpty())
        return false;
    if (!QFileInfo(installer).isFile()) {
        emit installerNotOpened(tr("The installer was not opened: %1 can no longer be read.").arg(installer));
        return false;
    }
    // What is verified and what is opened is one private copy, so a file put in the
    // download's place after the check never runs.
    InstallerCopy::removeEarlier();
    // The copy's folder is removed when this function returns, unless keep() is called below.
    InstallerCopy copy;
    const QString refusal = makeVerifiedCopy(copy);
    if (!refusal.isEmpty()) {
        emit installerNotOpened(refusal);
        return false;
    }
    if (!opener || !opener(copy.path())) {
        emit installerNotOpened(
            tr("The installer could not be opened: no program is set up to open %1.").arg(installer));
        return false;
    }
    // Kept only once the opener has accepted it, since the handler may read the copy after this
    // program has quit.
    copy.keep();
    if (quit)
        quit();
    return true;
}

QString TolvexUpdate::makeVerifiedCopy(InstallerCopy& copy) const
{
    const QString unreadable = tr("The installer was not opened: %1 can no longer be read.").arg(installer);
    const QString mismatch = tr("The installer was not opened: its signature does not match the publisher key.");
    switch (copy.make(installer, currentLimits.installerBytes)) {
    case InstallerCopy::Copied:
        break;
    case InstallerCopy::SourceUnreadable:
        return unreadable;
    case InstallerCopy::SourceTooLarge:
        // A source longer than the installer limit gets the signature mismatch message.
        return mismatch;
    case InstallerCopy::CopyFailed:
        return tr("The installer was not opened: no private copy of it could be made in %1.")
            .arg(InstallerCopy::copiesFolder());
    }
    const QString keyPath = publisherKeyPath();
    // The still-open handle of the copy is verified; it is closed afterwards since only the path
    // goes to the opener.
    const InstallerVerifier::Result result = InstallerVerifier::verify(copy.file(), signature, keyPath);
    copy.file().close();
    switch (result) {
    case InstallerVerifier::Verified:
        return QString();
    case InstallerVerifier::NoPublisherKey:
        return tr("The installer was not opened: no publisher key is configured (%1).").arg(keyPath);
    case InstallerVerifier::NotEd25519Key:
        return tr("The installer was not opened: %1 is not an Ed25519 public key.").arg(keyPath);
    case InstallerVerifier::SignatureMismatch:
        return mismatch;
    case InstallerVerifier::InstallerUnreadable:
        return unreadable;
    }
    // Reached only for a value outside the enum.
    return unreadable;
}
