/*
 * Tests TolvexUpdate against LoopbackHttpServer, covering version comparison, parsing of the
 * server setting, the version check, the installer download with its detached signature, and the
 * launch steps. The UpdateClient fixture clears QSettings and the Downloads folder, starts the
 * server, points updateServerUrl at it and writes a fresh publisher key, so each test starts from
 * a known state. Its check() and download() helpers turn the asynchronous result signals into
 * return values and also catch a second, unwanted emission. In these tests a check, or a direct
 * parseVersionInfo, comes before each download, and a finished download comes before each launch.
 */
#include <gtest/gtest.h>

#include "Ed25519TestKeys.h"
#include "InstallerCopy.h"
#include "QtPrinters.h"
#include "LoopbackHttpServer.h"
#include "TolvexUpdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>


namespace {

QByteArray versionJson(const QByteArray& version, const QByteArray& url)
{
    // Values are spliced in without escaping, so callers pass strings that contain no quotes.
    return "{\"Windows\": {\"version\": \"" + version + "\", \"newVersionDownloadURL\": \"" + url + "\"}}";
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A marker instead of empty bytes keeps a missing file from matching an expected empty
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class UpdateClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCoreApplication::setApplicationVersion("1.3.0.6");
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Clears keys left by earlier tests, such as a different updateServerUrl.
        QSettings().clear();
        downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // An empty Downloads folder lets the collision tests predict the " (1)" and " (2)"
        // suffixes.
        QDir(downloads).removeRecursively();
        ASSERT_TRUE(server.listen());
        QSettings().setValue("updateServerUrl", server.url());
        ASSERT_TRUE(keyDir.isValid());
        keyPath = keyDir.filePath("publisher.pem");
        ASSERT_TRUE(publisher.writePublicPem(keyPath));
        QSettings().setValue("updatePublisherKey", keyPath);
    }

    // One check; returns (version, error).
    QPair<QString, bool> check()
    {
        QSignalSpy spy(&updater, &TolvexUpdate::findNewVersion);
        updater.checkNewVersion();
        // The result may already have been emitted inside checkNewVersion, so the helper waits
        // only when nothing was caught yet.
        if (spy.isEmpty() && !spy.wait(10000))
            return {"<no result>", true};
        // The short extra wait lets a duplicate emission arrive, which is then reported as
        // "<several results>".
        QTest::qWait(20);
        if (spy.size() != 1)
            return {"<several results>", true};
        return {spy.at(0).at(0).toString(), spy.at(0).at(1).toBool()};
    }

    // One download; returns its error flag, or -1 without a result.
    int download()
    {
        QSignalSpy spy(&updater, &TolvexUpdate::downloadNewVersionFinished);
        updater.downloadNewVersion();
        if (spy.isEmpty() && !spy.wait(10000))
            return -1;
        QTest::qWait(20);
        // -2 marks more than one finished signal for a single download.
        return spy.size() == 1 ? int(spy.at(0).at(0).toBool()) : -2;
    }

    void announce(const QByteArray& fileUrlPath, const QByteArray& body)
    {
        server.setRoute("/software/versionInfo.json",
                        HttpRoute::ok(versionJson("1.4", server.url(fileUrlPath).toUtf8())));
        server.setRoute(fileUrlPath, HttpRoute::ok(body));
        // The signature route is the file path plus ".sig", signed over exactly the served body.
        server.setRoute(fileUrlPath + ".sig", HttpRoute::ok(publisher.sign(body)));
    }

    LoopbackHttpServer server;
    TolvexUpdate updater;
    QString downloads;
    QTemporaryDir keyDir;
    QString keyPath;
    TestKeyPair publisher;
};

} // namespace

TEST(UpdateVersion, CompareWithApplicationVersion)
{
    QCoreApplication::setApplicationVersion("1.3.0.6");
    TolvexUpdate updater;
    const QPair<const char*, int> rows[] = {
        {"1.3.0.6", 0},
        {"1.3.0.7", 1},
        {"1.3.0.10", 1},
        {"1.3.0.6.0", 1},
        {"1.3.0.6.1", 1},
        {"1.4", 1},
        {"1.3", -1},
        {"", -1},
        {"01.3.0.6", 0},
        {"a.b", -1},
        {"1.3.0.5", -1},
        {"2", 1},
        {"1.2.9.9", -1},
        // Parts past any integer type compare by their digits.
        {"999999999999999999999", 1},
        {"1.3.0.99999999999", 1},
        {"1.3.0.2147483648", 1},
        {"1.3.0.18446744073709551617", 1},
        {"0000000000000000000001.3.0.6", 0},
        {"1.3.0.00000000000000000000006", 0},
        {"1.3.0.00000000000000000000005", -1},
        {"1.2.99999999999999999999.9", -1},
        {"1.3.0.-99999999999", -1},
        // What toInt reads as a number still is one; anything else is 0.
        {" 1 .3.0.6", 0},
        {"1.3.0.+7", 1},
        {"1.3.0.-7", -1},
        {"1.3.0.6x", -1},
        {"1.3.0.1e9", -1},
        {"1.3.0.6,5", -1},
    };
    // The return value is 1 for newer, 0 for equal and -1 for older than the application version.
    for (const auto& row : rows)
        EXPECT_EQ(updater.compareVersion(row.first), row.second) << row.first;

    // A part that is no number equals 0, also on the application's side.
    QCoreApplication::setApplicationVersion("1.x.0.6");
    EXPECT_EQ(updater.compareVersion("1.0.0.6"), 0);
    EXPECT_EQ(updater.compareVersion("1.-1.0.6"), -1);
    // Restores the version set at the start for later tests in the same process.
    QCoreApplication::setApplicationVersion("1.3.0.6");
}

TEST(UpdateVersion, ServerSettingNamesOnlyHttpOrHttps)
{
    // A bare host gains https, http and https stay as given including their path, and blank input,
    // other schemes and relative paths give an empty URL.
    const QPair<const char*, const char*> rows[] = {
        {"", ""},
        {"   ", ""},
        {"updates.example.org", "https://updates.example.org"},
        {"localhost:8080", "https://localhost:8080"},
        {"http://updates.example.org/base/", "http://updates.example.org/base/"},
        {"https://updates.example.org", "https://updates.example.org"},
        {"ftp://updates.example.org", ""},
        {"file:///etc", ""},
        {"/relative/path", ""},
        {"javascript:alert(1)", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TolvexUpdate::serverBaseUrl(row.first).toString(), QString(row.second)) << row.first;
}

TEST_F(UpdateClient, UnconfiguredServerMakesNoRequestAndReportsLater)
{
    // These are an empty setting, a scheme other than http/https, and a relative path.
    for (const char* value : {"", "ftp://127.0.0.1/", "/software"}) {
        QSettings().setValue("updateServerUrl", value);
        QSignalSpy spy(&updater, &TolvexUpdate::findNewVersion);
        updater.checkNewVersion();
        // The failure must arrive later from the event loop, never during checkNewVersion itself.
        EXPECT_EQ(spy.size(), 0) << value << ": emitted inside the call";
        ASSERT_TRUE(spy.wait(2000)) << value;
        EXPECT_EQ(spy.at(0).at(0).toString(), QString()) << value;
        EXPECT_TRUE(spy.at(0).at(1).toBool()) << value;
    }
    // None of the three invalid settings led to a request.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdateClient, NoSchemeMeansTls)
{
    // Without a scheme the updater uses https, so it attempts TLS against this plain-HTTP server
    // and the check fails.
    QSettings().setValue("updateServerUrl", QString("127.0.0.1:%1").arg(server.port()));
    server.setRoute("/software/versionInfo.json", HttpRoute::ok(versionJson("1.4", "https://x/y.run")));
    EXPECT_EQ(check(), qMakePair(QString(), true));
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_TRUE(server.requests().first().tlsHandshake);
    // The server saw only the handshake and never a plain request for the version file.
    EXPECT_EQ(server.count("/software/versionInfo.json"), 0);
}

TEST_F(UpdateClient, CheckResults)
{
    TolvexUpdate::Limits small;
    small.versionInfoBytes = 100;
    // The small limits make the oversized rows exceed 100 bytes and make the stalled row time out
    // after 400 ms.
    small.transferTimeoutMs = 400;
    updater.setLimits(small);
    const QByteArray good = versionJson("1.4", "https://h/s.run");
    // At over 120 bytes, this body exceeds the 100-byte cap however it is delivered.
    const QByteArray padded = "{\"Windows\": {\"version\": \"1.4\"}, \"pad\": \"" + QByteArray(120, 'x') + "\"}";
    HttpRoute noLength = HttpRoute::ok(padded);
    noLength.contentLength = false;
    HttpRoute streamed;
    // Splitting at 60 keeps the first chunk under the cap, so only the streamed total crosses it.
    streamed.chunks = {padded.left(60), padded.mid(60)};
    streamed.chunkDelayMs = 20;
    streamed.contentLength = false;
    HttpRoute lying = HttpRoute::ok(good);
    // A 1 MiB Content-Length over a small body must fail from the header alone.
    lying.declaredLength = 1 << 20;
    HttpRoute stalled;
    stalled.stall = true;
    HttpRoute noContent;
    noContent.status = 204;
    HttpRoute serverError = HttpRoute::ok(good);
    serverError.status = 500;
    HttpRoute notFound = HttpRoute::ok(good);
    notFound.status = 404;

    struct Row {
        const char* name;
        HttpRoute route;
        QString version;
        bool error;
    };
    const QString none = TolvexUpdate::noNewVersion;
    // A same version, a missing "Windows" key or a non-object JSON is a successful check with
    // noNewVersion. Broken or empty bodies, non-2xx statuses including 204, loops, refused
    // redirects, oversized bodies and stalls are errors. A relative redirect to a good document is
    // followed.
    const Row rows[] = {
        {"newer", HttpRoute::ok(good), "1.4", false},
        {"same", HttpRoute::ok(versionJson("1.3.0.6", "")), none, false},
        {"more parts", HttpRoute::ok(versionJson("1.3.0.6.0", "")), "1.3.0.6.0", false},
        {"long part", HttpRoute::ok(versionJson("1.3.0.99999999999", "")), "1.3.0.99999999999", false},
        {"no Windows", HttpRoute::ok("{\"Linux\": {\"version\": \"9\"}}"), none, false},
        {"not an object", HttpRoute::ok("[1, 2]"), none, false},
        {"broken json", HttpRoute::ok("{\"Windows\": "), QString(), true},
        {"empty body", HttpRoute::ok(""), QString(), true},
        {"404", notFound, QString(), true},
        {"500", serverError, QString(), true},
        {"204", noContent, QString(), true},
        {"redirect loop", HttpRoute::redirect("/software/versionInfo.json"), QString(), true},
        {"redirect to file", HttpRoute::redirect("file:///etc/passwd"), QString(), true},
        {"redirect to https", HttpRoute::redirect(("https://127.0.0.1:" + QString::number(server.port()) + "/ok").toUtf8()), QString(), true},
        {"redirect kept", HttpRoute::redirect("/moved.json"), "1.4", false},
        {"over limit, no length", noLength, QString(), true},
        {"over limit while streaming", streamed, QString(), true},
        {"declared length over limit", lying, QString(), true},
        {"stalled after headers", stalled, QString(), true},
    };
    // This route is the target of the "redirect kept" row.
    server.setRoute("/moved.json", HttpRoute::ok(good));
    for (const Row& row : rows) {
        server.setRoute("/software/versionInfo.json", row.route);
        EXPECT_EQ(check(), qMakePair(row.version, row.error)) << row.name;
    }
    // The https redirect target was never fetched.
    EXPECT_EQ(server.count("/ok"), 0);
}

TEST_F(UpdateClient, FailedChecksTellWhy)
{
    TolvexUpdate::Limits small;
    small.versionInfoBytes = 100;
    updater.setLimits(small);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString nobody = QString("http://127.0.0.1:%1").arg(closed.serverPort());
    // Binding and then closing leaves a local port with nobody listening, so connecting fails.
    closed.close();
    HttpRoute notFound = HttpRoute::ok("");
    notFound.status = 404;
    HttpRoute large = HttpRoute::ok(versionJson("1.4", ""));
    large.declaredLength = 1 << 20;
    struct Row {
        const char* name;
        QString server;
        HttpRoute route;
        QString reason; // a regular expression
    };
    const Row rows[] = {
        {"no server", "", HttpRoute::ok(""), "^No update server is configured\\.$"},
        {"nobody listens", nobody, HttpRoute::ok(""), "^The update server could not be reached: .+"},
        {"404", server.url(), notFound, "^The update server answered with HTTP status 404\\.$"},
        {"broken json", server.url(), HttpRoute::ok("{\"Windows\": "),
         "^The version information from the update server could not be read\\.$"},
        {"too large", server.url(), large, "^The update server sent more than expected\\.$"},
        {"redirect to https", server.url(),
         HttpRoute::redirect(("https://127.0.0.1:" + QString::number(server.port()) + "/x").toUtf8()),
         "^The update server redirected to https://127\\.0\\.0\\.1:\\d+/x, which is refused\\.$"},
        {"success", server.url(), HttpRoute::ok(versionJson("1.4", "")), "^$"},
    };
    for (const Row& row : rows) {
        QSettings().setValue("updateServerUrl", row.server);
        server.setRoute("/software/versionInfo.json", row.route);
        const bool failed = check().second;
        // Only the "success" row may end without an error.
        EXPECT_EQ(failed, !QString(row.name).startsWith("success")) << row.name;
        // The "^$" row shows that a successful check clears the failure text left by earlier rows.
        EXPECT_TRUE(QRegularExpression(row.reason).match(updater.failureText()).hasMatch())
            << row.name << ": " << qPrintable(updater.failureText());
    }
}

TEST_F(UpdateClient, ServerPathIsBelowTheBase)
{
    // The version file resolves below the base path, at /mirror/software/versionInfo.json, not at
    // the server root.
    QSettings().setValue("updateServerUrl", server.url("/mirror/"));
    server.setRoute("/mirror/software/versionInfo.json", HttpRoute::ok(versionJson("1.4", "")));
    EXPECT_EQ(check(), qMakePair(QString("1.4"), false));
}

TEST_F(UpdateClient, ProgressIsAPercentageOrUnknown)
{
    HttpRoute known;
    // The split at 20 bytes with a delay forces at least one progress report mid-transfer.
    known.chunks = {versionJson("1.4", "").left(20), versionJson("1.4", "").mid(20)};
    known.chunkDelayMs = 200; // Qt reports progress at most every 150 ms
    HttpRoute unknown = known;
    unknown.contentLength = false;
    // With a known length only percentages appear; without Content-Length, -1 is reported and the
    // last value is still 100.
    for (const auto& row : {qMakePair(known, false), qMakePair(unknown, true)}) {
        server.setRoute("/software/versionInfo.json", row.first);
        QSignalSpy progress(&updater, &TolvexUpdate::downloadFileProgress);
        EXPECT_EQ(check(), qMakePair(QString("1.4"), false));
        bool sawUnknown = false;
        for (const auto& call : progress) {
            const int value = call.at(0).toInt();
            EXPECT_TRUE(value == -1 || (value >= 0 && value <= 100)) << value;
            sawUnknown = sawUnknown || value == -1;
        }
        EXPECT_EQ(sawUnknown, row.second);
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last().at(0).toInt(), 100);
    }
}

TEST_F(UpdateClient, SecondCheckSilencesTheFirst)
{
    HttpRoute slow = HttpRoute::ok(versionJson("1.4", ""));
    // The delay keeps the first check unfinished when the second one starts.
    slow.chunkDelayMs = 300;
    server.setRoute("/software/versionInfo.json", slow);
    QSignalSpy spy(&updater, &TolvexUpdate::findNewVersion);
    updater.checkNewVersion();
    QTest::qWait(50);
    server.setRoute("/software/versionInfo.json", HttpRoute::ok(versionJson("1.5", "")));
    updater.checkNewVersion();
    ASSERT_TRUE(spy.wait(5000));
    // Waiting past the slow response would catch a late result from the first check.
    QTest::qWait(500);
    ASSERT_EQ(spy.size(), 1);
    // Only the second check's result, 1.5, is reported.
    EXPECT_EQ(spy.at(0).at(0).toString(), QString("1.5"));
}

TEST_F(UpdateClient, DownloadStartedInsideTheResultSignal)
{
    announce("/software/setup.run", "payload");
    QSignalSpy finished(&updater, &TolvexUpdate::downloadNewVersionFinished);
    // The download is started from inside the findNewVersion handler, so it must work when called
    // from the updater's own signal.
    QObject::connect(&updater, &TolvexUpdate::findNewVersion, &updater, [this] { updater.downloadNewVersion(); });
    EXPECT_EQ(check().first, QString("1.4"));
    // A quick download may already have ended inside check()'s own wait.
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(5000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(readAll(updater.installerPath()), QByteArray("payload"));
}

TEST_F(UpdateClient, DownloadKeepsUserFilesAndNamesDecoded)
{
    // The NUL and 0xff bytes make the comparison a raw byte comparison.
    const QByteArray body = "installer \x00\xff bytes";
    // The "%20" in the URL path becomes a space in the saved file name.
    announce("/software/setup%20new.exe", body);
    ASSERT_TRUE(QDir().mkpath(downloads));
    {
        QFile mine(downloads + "/setup new.exe");
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("the user's own file");
    }
    EXPECT_EQ(check().first, QString("1.4"));
    EXPECT_EQ(download(), 0);
    // Because "setup new.exe" already exists, " (1)" goes before the extension; the next download
    // takes " (2)".
    EXPECT_EQ(updater.installerPath(), downloads + "/setup new (1).exe");
    // The signature is kept alongside the path of the download it belongs to.
    EXPECT_EQ(updater.installerSignature(), publisher.sign(body));
    EXPECT_EQ(download(), 0);
    EXPECT_EQ(updater.installerPath(), downloads + "/setup new (2).exe");
    EXPECT_EQ(readAll(downloads + "/setup new.exe"), QByteArray("the user's own file"));
    EXPECT_EQ(readAll(downloads + "/setup new (1).exe"), body);
    EXPECT_EQ(readAll(downloads + "/setup new (2).exe"), body);
    // Each of the two downloads fetched its signature once.
    EXPECT_EQ(server.count("/software/setup%20new.exe.sig"), 2);
}

TEST_F(UpdateClient, RefusedDownloadsEndWithAnErrorAndNoRequest)
{
    const QString base = server.url();
    // These are refused before any request: empty, relative, an encoded "..", no file name, an
    // encoded backslash, an encoded newline, a 260-character name (256 + ".run"), and non-http
    // schemes.
    const QString rows[] = {
        "",
        "/relative/setup.run",
        base + "/software/%2E%2E",
        base + "/software/",
        base + "/software/a%5Cb.run",
        base + "/software/a%0Ab.run",
        base + "/software/" + QString(256, 'n') + ".run",
        "ftp://127.0.0.1/setup.run",
        "file:///etc/passwd",
    };
    for (const QString& url : rows) {
        server.setRoute("/software/versionInfo.json", HttpRoute::ok(versionJson("1.4", url.toUtf8())));
        ASSERT_EQ(check().first, QString("1.4")) << url.toStdString();
        QSignalSpy spy(&updater, &TolvexUpdate::downloadNewVersionFinished);
        updater.downloadNewVersion();
        // A refusal, like a failed check, is reported later from the event loop, not inside the
        // call.
        EXPECT_TRUE(spy.isEmpty()) << "emitted inside the call";
        ASSERT_TRUE(spy.wait(2000)) << url.toStdString();
        EXPECT_TRUE(spy.at(0).at(0).toBool()) << url.toStdString();
    }
    for (const HttpRequestRecord& r : server.requests())
        EXPECT_EQ(r.path, QByteArray("/software/versionInfo.json"));
    // No refused download left an installer path behind.
    EXPECT_TRUE(updater.installerPath().isEmpty());
}

TEST_F(UpdateClient, HttpInstallerOnlyUnderAnHttpServer)
{
    // No check against an http server: an http address is refused.
    updater.parseVersionInfo(versionJson("1.4", server.url("/software/setup.run").toUtf8()));
    server.setRoute("/software/setup.run", HttpRoute::ok("x"));
    EXPECT_EQ(download(), 1);
    // Neither parseVersionInfo nor the refused download made any request.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdateClient, InstallerAndSignatureSucceedTogether)
{
    TolvexUpdate::Limits small;
    // A 64-byte cap, so the 65-byte installer row is over its limit.
    small.installerBytes = 64;
    updater.setLimits(small);
    announce("/software/good.run", "good");
    EXPECT_EQ(check().first, QString("1.4"));
    ASSERT_EQ(download(), 0);
    const QString goodPath = updater.installerPath();
    const QByteArray goodSignature = updater.installerSignature();

    // 2000 bytes without a length test the signature's own streaming limit past 1 KiB.
    HttpRoute bigSignature = HttpRoute::ok(QByteArray(2000, 's'));
    bigSignature.contentLength = false;
    HttpRoute bigInstaller = HttpRoute::ok(QByteArray(65, 'i'));
    const struct {
        const char* name;
        HttpRoute installer;
        HttpRoute signature;
    } rows[] = {
        {"signature missing", HttpRoute::ok("new"), HttpRoute::redirect("/nowhere")},
        {"signature 63 bytes", HttpRoute::ok("new"), HttpRoute::ok(QByteArray(63, 's'))},
        {"signature 65 bytes", HttpRoute::ok("new"), HttpRoute::ok(QByteArray(65, 's'))},
        {"signature streaming past 1 KiB", HttpRoute::ok("new"), bigSignature},
        {"installer over its limit", bigInstaller, HttpRoute::ok(QByteArray(64, 's'))},
    };
    for (const auto& row : rows) {
        server.setRoute("/software/good.run", row.installer);
        server.setRoute("/software/good.run.sig", row.signature);
        EXPECT_EQ(download(), 1) << row.name;
        // A failed download keeps the earlier path and signature, so the two always belong to one
        // download.
        EXPECT_EQ(updater.installerPath(), goodPath) << row.name;
        EXPECT_EQ(updater.installerSignature(), goodSignature) << row.name;
    }
}

TEST_F(UpdateClient, LaunchChecksEachStepInOrder)
{
    announce("/software/setup.run", "signed installer");
    EXPECT_EQ(check().first, QString("1.4"));
    ASSERT_EQ(download(), 0);
    const QString path = updater.installerPath();

    QStringList opened;
    bool openerResult = true;
    int quits = 0;
    QString guard;
    // The opener records the path it receives and returns openerResult, so a missing handler can
    // be simulated.
    updater.setInstallerOpener([&](const QString& p) {
        opened << p;
        return openerResult;
    });
    updater.setQuitFunction([&] { ++quits; });
    // A non-empty guard text refuses the launch and becomes the refusal message.
    updater.setLaunchGuard([&] { return guard; });
    QSignalSpy refused(&updater, &TolvexUpdate::installerNotOpened);
    // Gives the text of the most recent installerNotOpened emission, or an empty string.
    const auto lastRefusal = [&] { return refused.isEmpty() ? QString() : refused.last().at(0).toString(); };

    // Each block below breaks one step, checks the refusal message, and restores the step so the
    // next block reaches the step after it.
    guard = "A print is running. Update Tolvex after the print has finished.";
    EXPECT_FALSE(updater.launchInstallerAndQuit());
    EXPECT_EQ(lastRefusal(), guard);
    guard.clear();

    QSettings().setValue("updatePublisherKey", keyDir.filePath("missing.pem"));
    EXPECT_FALSE(updater.launchInstallerAndQuit());
    EXPECT_EQ(lastRefusal(), "The installer was not opened: no publisher key is configured (" + keyDir.filePath("missing.pem") + ").");

    TestKeyPair rsa("RSA");
    ASSERT_TRUE(rsa.writePublicPem(keyDir.filePath("rsa.pem")));
    QSettings().setValue("updatePublisherKey", keyDir.filePath("rsa.pem"));
    EXPECT_FALSE(updater.launchInstallerAndQuit());
    EXPECT_EQ(lastRefusal(), "The installer was not opened: " + keyDir.filePath("rsa.pem") + " is not an Ed25519 public key.");
    QSettings().setValue("updatePublisherKey", keyPath);

    // No room for the private copy: a file where its folder goes.
    ASSERT_TRUE(QDir(InstallerCopy::copiesFolder()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(InstallerCopy::copiesFolder()).path()));
    {
        // A regular file at the folder's path makes the copies folder impossible to create.
        QFile blocker(InstallerCopy::copiesFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(updater.launchInstallerAndQuit());
    EXPECT_EQ(lastRefusal(), "The installer was not opened: no private copy of it could be made in "
                                 + InstallerCopy::copiesFolder() + ".");
    ASSERT_TRUE(QFile::remove(InstallerCopy::copiesFolder()));

    // Grown past the download limit since: not the file that was downloaded.
    TolvexUpdate::Limits small;
    // The 16-byte "signed installer" exceeds an 8-byte limit, and this is reported as a signature
    // mismatch.
    small.installerBytes = 8;
    updater.setLimits(small);
    EXPECT_FALSE(updater.launchInstallerAndQuit());
    EXPECT_EQ(lastRefusal(), "The installer was not opened: its signature does not match the publisher key.");
    updater.setLimits(TolvexUpdate::Limits());

    openerResult = false;
    EXPECT_FALSE(updater.launchInstallerAndQuit());
    // An opener failure names the download's path and does not call the quit function.
    EXPECT_EQ(lastRefusal(), "The installer could not be opened: no program is set up to open " + path + ".");
    EXPECT_EQ(quits, 0);

    openerResult = true;
    opened.clear();
    EXPECT_TRUE(updater.launchInstallerAndQuit());
    ASSERT_EQ(opened.size(), 1);
    // The opener is given a copy, not the download itself.
    EXPECT_NE(opened.first(), path);
    EXPECT_EQ(readAll(opened.first()), QByteArray("signed installer"));
    EXPECT_EQ(quits, 1);

    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(0);
        // Changing 's' to 'S' keeps the length, so only the signature check can catch it.
        file.write("S");
    }
    opened.clear();
    EXPECT_FALSE(updater.launchInstallerAndQuit());
    EXPECT_EQ(lastRefusal(), "The installer was not opened: its signature does not match the publisher key.");
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(updater.launchInstallerAndQuit());
    // A removed download is reported as unreadable, not as a mismatch.
    EXPECT_EQ(lastRefusal(), "The installer was not opened: " + path + " can no longer be read.");
    // Neither refused launch reached the opener.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(quits, 1);
    // Refused launches leave no copy behind; the opened one went at the next launch.
    EXPECT_EQ(QDir(InstallerCopy::copiesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The download is replaced right after the check, while the desktop's handler is
// being asked to open it: the handler is given the bytes that were verified.
TEST_F(UpdateClient, LaunchOpensTheVerifiedBytesNotAFileSwappedIn)
{
    announce("/software/setup.run", "signed installer");
    EXPECT_EQ(check().first, QString("1.4"));
    ASSERT_EQ(download(), 0);
    const QString downloaded = updater.installerPath();

    QString openedPath;
    QByteArray openedBytes;
    updater.setInstallerOpener([&](const QString& path) {
        // The opener replaces the downloaded file before reading the path it was given.
        QFile::remove(downloaded);
        QFile swapped(downloaded);
        if (!swapped.open(QIODevice::WriteOnly) || swapped.write("swapped in") != 10)
            return false;
        swapped.close();
        openedPath = path;
        openedBytes = readAll(path);
        return true;
    });
    int quits = 0;
    updater.setQuitFunction([&] { ++quits; });
    ASSERT_TRUE(updater.launchInstallerAndQuit());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(openedBytes, QByteArray("signed installer"));
    // The opener read the verified bytes while the download path now holds the swapped-in ones.
    EXPECT_EQ(readAll(downloaded), QByteArray("swapped in"));

    // A folder of the user's own that only the user can enter, and a read-only copy.
    struct stat file = {};
    struct stat folder = {};
    // lstat does not follow links, so a symlink in place of the copy would fail S_ISREG.
    ASSERT_EQ(::lstat(QFile::encodeName(openedPath).constData(), &file), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(openedPath).path()).constData(), &folder), 0);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    // 0400 is read-only for the owner; 0700 below lets only the owner enter the folder.
    EXPECT_EQ(file.st_mode & 07777, 0400u);
    EXPECT_EQ(file.st_uid, ::getuid());
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, ::getuid());
    // The copy keeps the download's file name.
    EXPECT_EQ(QFileInfo(openedPath).fileName(), QString("setup.run"));

    // The copy outlives the launch, for a handler that opens it after Tolvex quit;
    // the next start clears it.
    EXPECT_EQ(readAll(openedPath), QByteArray("signed installer"));
    {
        // Constructing another updater removes the copies folder left by the earlier launch.
        TolvexUpdate nextStart;
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(openedPath).path()));

    // The swapped file is what a later launch finds, and it is refused.
    openedPath.clear();
    // The swapped-in bytes fail verification, so the opener is not called and no second quit
    // happens.
    EXPECT_FALSE(updater.launchInstallerAndQuit());
    EXPECT_TRUE(openedPath.isEmpty());
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdateClient, NoVersionFileIsWrittenToTheTemporaryFolder)
{
    server.setRoute("/software/versionInfo.json", HttpRoute::ok(versionJson("1.4", "")));
    EXPECT_EQ(check().first, QString("1.4"));
    // The version information is kept in memory, so no versionInfo.json appears in the temporary
    // folder.
    EXPECT_FALSE(QFile::exists(QDir::tempPath() + "/versionInfo.json"));
}

// The kernel's record of a child process doing the download: peak memory while
// 300 MB arrive without a length against a 128 MB cap.
TEST_F(UpdateClient, DownloadPastTheCapStaysBoundedInMemory)
{
    // 128 MiB (128 << 20 = 134217728 bytes).
    const qint64 cap = qint64(128) << 20;
    const qint64 served = qint64(300) << 20;
    server.setRoute("/software/versionInfo.json",
                    HttpRoute::ok(versionJson("1.4", server.url("/software/big.run").toUtf8())));
    // The generated body is 300 MiB, well past the cap.
    server.setRoute("/software/big.run", HttpRoute::generated(served));
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy finished(&child, static_cast<void (QProcess::*)(int, QProcess::ExitStatus)>(&QProcess::finished));
    // A separate process lets its memory peak be measured alone; it receives the server URL and
    // the cap.
    child.start(UPDATE_DOWNLOAD_CHILD, {server.url(), QString::number(cap)});
    ASSERT_TRUE(finished.wait(90000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0);
    const QString report = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    const QRegularExpressionMatch numbers =
        QRegularExpression("^before (\\d+) peak (\\d+) after (\\d+) error (\\d)$").match(report);
    ASSERT_TRUE(numbers.hasMatch()) << report.toStdString();
    const qint64 beforeKiB = numbers.captured(1).toLongLong();
    const qint64 peakKiB = numbers.captured(2).toLongLong();
    EXPECT_EQ(numbers.captured(4), QString("1")) << "a download past the cap is a failed download";
    // Memory growth must stay under 64 MiB (64 × 1024 KiB), far below the 128 MiB that was saved.
    EXPECT_LT(peakKiB - beforeKiB, 64 * 1024) << report.toStdString();

    // The bytes went to the file up to the cap, and the transfer ended there.
    const qint64 saved = QFileInfo(downloads + "/big.run").size();
    EXPECT_LE(saved, cap);
    // The saved file reaches to within 2 MiB below the cap without passing it.
    EXPECT_GT(saved, cap - (qint64(2) << 20));
    // The server sent less than cap + 64 MiB, so the transfer stopped well before all 300 MiB.
    EXPECT_LT(server.bodyBytesSent("/software/big.run"), cap + (qint64(64) << 20));
}
