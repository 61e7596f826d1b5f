#include "Ed25519TestKeys.h"
#include "LoopbackHttpServer.h"
#include "TolvexUpdate.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QUrl>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The default opener hands the verified installer to the desktop's xdg-open.
TEST(InstallerOpener, DefaultOpenerReachesXdgOpen)
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QTemporaryDir dir;
    const QString record = dir.filePath("opened.txt");
    QFile opener(dir.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\n").toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
    server.setRoute("/software/tolvex-setup-1.4.run.sig", HttpRoute::ok(publisher.sign("installer")));
    TolvexUpdate updater;
    QSignalSpy found(&updater, &TolvexUpdate::findNewVersion);
    updater.checkNewVersion();
    ASSERT_TRUE(found.wait(5000));
    QSignalSpy downloaded(&updater, &TolvexUpdate::downloadNewVersionFinished);
    updater.downloadNewVersion();
    ASSERT_TRUE(downloaded.wait(5000));
    ASSERT_FALSE(downloaded.at(0).at(0).toBool());
    const QString installer = updater.installerPath();

    int quits = 0;
    updater.setQuitFunction([&] { ++quits; });
    EXPECT_TRUE(updater.launchInstallerAndQuit());
    EXPECT_EQ(quits, 1);
    for (int i = 0; i < 500 && QFile(record).size() == 0; ++i)
        QTest::qWait(10);
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(recorded.readAll(), QUrl::fromLocalFile(installer).toEncoded() + "\n");
}
