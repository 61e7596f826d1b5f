/*
 * Runs the full update path once against a loopback HTTP server: a check, a signed download, then
 * a launch that uses the updater's own opener. A shell script named xdg-open is placed first on
 * PATH, so it is what that opener reaches. The script records the URL it was given and the bytes
 * of the file behind it. The test then reads that record back to show that the launched file was a
 * private copy holding the signed bytes.
 */
#include "Ed25519TestKeys.h"
#include "InstallerCopy.h"
#include "LoopbackHttpServer.h"
#include "QtPrinters.h"
#include "TolvexUpdate.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QUrl>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The default opener hands the verified private copy to the desktop's xdg-open, which
// may read it only after the launch has returned.
TEST(InstallerOpener, DefaultOpenerReachesXdgOpen)
{
    // Keeps any configured proxy out of the way, so requests go straight to the loopback server.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QTemporaryDir dir;
    const QString record = dir.filePath("opened.txt");
    QFile opener(dir.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(("#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + record + ".part'\ncat \"${1#file://}\" >> '" + record
                  + ".part'\nmv '" + record + ".part' '" + record + "'\n")
                     .toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Prepending the temporary folder makes this script the xdg-open found first.
    qputenv("PATH", dir.path().toUtf8() + ":" + qgetenv("PATH"));

    TestKeyPair publisher;
    ASSERT_TRUE(publisher.writePublicPem(dir.filePath("publisher.pem")));
    QSettings().setValue("updatePublisherKey", dir.filePath("publisher.pem"));
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    QSettings().setValue("updateServerUrl", server.url());
    server.setRoute("/software/versionInfo.json",
                    HttpRoute::ok("{\"Windows\": {\"version\": \"9\", \"newVersionDownloadURL\": \""
                                  + server.url("/software/tolvex-setup-1.4.run").toUtf8() + "\"}}"));
    server.setRoute("/software/tolvex-setup-1.4.run", HttpRoute::ok("installer"));
    // Signed over exactly the served body "installer", so the verification at launch passes.
    server.setRoute("/software/tolvex-setup-1.4.run.sig", HttpRoute::ok(publisher.sign("installer")));
    TolvexUpdate updater;
    QSignalSpy found(&updater, &TolvexUpdate::findNewVersion);
    updater.checkNewVersion();
    ASSERT_TRUE(found.wait(5000));
    QSignalSpy downloaded(&updater, &TolvexUpdate::downloadNewVersionFinished);
    updater.downloadNewVersion();
    ASSERT_TRUE(downloaded.wait(5000));
    // The first signal argument is the error flag; false means installer and signature both
    // arrived.
    ASSERT_FALSE(downloaded.at(0).at(0).toBool());
    const QString installer = updater.installerPath();

    int quits = 0;
    updater.setQuitFunction([&] { ++quits; });
    EXPECT_TRUE(updater.launchInstallerAndQuit());
    EXPECT_EQ(quits, 1);
    // Polls up to about 30 s (3000 × 10 ms), because the script may run only after
    // launchInstallerAndQuit has returned.
    for (int i = 0; i < 3000 && !QFile::exists(record); ++i)
        QTest::qWait(10);
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = recorded.readAll().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QString copy = QUrl::fromEncoded(lines[0]).toLocalFile();
    // The opener must be given the private copy, never the downloaded file itself.
    EXPECT_NE(copy, installer);
    EXPECT_TRUE(copy.startsWith(InstallerCopy::copiesFolder() + "/")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QByteArray("installer"));
}
