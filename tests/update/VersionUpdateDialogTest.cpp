/*
 * Drives VersionUpdateDialog by emitting TolvexUpdate's signals directly, then reads the dialog's
 * named child widgets to check the texts, the progress bar and which buttons are shown. The
 * fixture gives each test a fixed application version, no proxy and emptied settings. Most tests
 * fake the updater's results. Two tests set an empty server URL so that the updater fails on its
 * own. The last test runs a real check, download, signature check and update against a loopback
 * HTTP server, with the installer opener and the quit function replaced by recording stubs.
 */
#include <gtest/gtest.h>

#include "Ed25519TestKeys.h"
#include "InstallerCopy.h"
#include "QtPrinters.h"
#include "LoopbackHttpServer.h"
#include "TolvexUpdate.h"
#include "VersionUpdateDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>


namespace {

class UpdateDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed running version, so the "1.4" served in the loopback round is offered as a new
        // version.
        QCoreApplication::setApplicationVersion("1.3.0.6");
        // Without this, requests to the loopback server could be sent through a system proxy.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Clearing settings makes every test start from defaults: no updateServerUrl, no
        // autoCheckUpate and no publisher key left over from an earlier test.
        QSettings().clear();
    }

    template <class T> T* child(VersionUpdateDialog& dialog, const char* name)
    {
        // The widgets are looked up by their object names from the dialog's form, so renaming one
        // in the form breaks these lookups.
        T* widget = dialog.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Which of Check Again, Download and Update are shown.
    QString buttons(VersionUpdateDialog& dialog)
    {
        QString shown;
        // Uses isHidden rather than isVisible because most dialogs here are never shown, and
        // isVisible is false for every child of an unshown window. Example: with only Download
        // shown, the result is "downloadBtn"; with none shown, it is an empty string.
        for (const char* name : {"checkNewBtn", "downloadBtn", "updateBtn"})
            if (!child<QPushButton>(dialog, name)->isHidden())
                shown += QString(shown.isEmpty() ? "" : " ") + name;
        return shown;
    }

    TolvexUpdate updater;
};

} // namespace

// Pins the designed form, including the initial bar value of 24 and the plain-text result label
// that later tests rely on.
TEST_F(UpdateDialog, FormAsDesigned)
{
    VersionUpdateDialog dialog(nullptr, &updater);
    EXPECT_EQ(dialog.objectName(), QString("VersionUpdateDialog"));
    EXPECT_EQ(dialog.windowTitle(), QString("Check for Updates"));
    EXPECT_EQ(dialog.size(), QSize(423, 159));
    auto* bar = child<QProgressBar>(dialog, "progressBar");
    EXPECT_EQ(bar->value(), 24);
    EXPECT_EQ(bar->styleSheet(), QString("QProgressBar {border:1px solid;text-align: center;} \nQProgressBar::chunk:horizontal {\nbackground: rgb(239, 130, 0)\n}"));
    EXPECT_EQ(child<QLabel>(dialog, "whatIsDoing")->text(), QString("Checking new version..."));
    EXPECT_EQ(child<QLabel>(dialog, "resultInfo")->textFormat(), Qt::PlainText);
    EXPECT_EQ(child<QCheckBox>(dialog, "autoCheck")->text(), QString("Automatically check for updates"));
    EXPECT_FALSE(child<QPushButton>(dialog, "cancelBtn")->isHidden());
}

// Plays one sequence of signals on a single dialog, so each step sees the state the earlier steps
// left behind.
TEST_F(UpdateDialog, ResultsSetTextsBarAndButtons)
{
    VersionUpdateDialog dialog(nullptr, &updater);
    QSignalSpy found(&dialog, &VersionUpdateDialog::newVersionFound);
    auto* result = child<QLabel>(dialog, "resultInfo");
    auto* bar = child<QProgressBar>(dialog, "progressBar");

    // "No new version" fills the bar and leaves no button, since there is nothing left to do.
    emit updater.findNewVersion(TolvexUpdate::noNewVersion, false);
    EXPECT_EQ(result->text(), QString("No new version"));
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(buttons(dialog), QString());

    // A failed check offers only Check Again and does not count as a found version.
    emit updater.findNewVersion(QString(), true);
    EXPECT_EQ(result->text(), QString("Error! Please try again"));
    EXPECT_EQ(buttons(dialog), QString("checkNewBtn"));
    EXPECT_EQ(found.size(), 0);

    // A progress of -1 sets the maximum to 0, which turns the bar into a busy indicator. The
    // following found result must restore the 0..100 range.
    emit updater.downloadFileProgress(-1);
    EXPECT_EQ(bar->maximum(), 0);
    // The version text is inserted literally. Because the label is plain text, the bold tags are
    // shown as characters and are not rendered.
    emit updater.findNewVersion("<b>1.4</b>", false);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(result->text(), QString("Find the new version <b>1.4</b>, whether to download?"));
    EXPECT_EQ(result->textFormat(), Qt::PlainText);
    EXPECT_EQ(buttons(dialog), QString("downloadBtn"));
    EXPECT_EQ(found.size(), 1);

    // Once a version has been found, a later failure keeps the Download stage and leaves the bar
    // empty instead of full.
    emit updater.findNewVersion(QString(), true); // a failed download offers Download again
    EXPECT_EQ(buttons(dialog), QString("downloadBtn"));
    EXPECT_EQ(bar->value(), 0); // a failed check fills nothing
    emit updater.downloadFileProgress(40);
    // A value of 250 lies outside the bar's 0..100 range, and QProgressBar ignores such values, so
    // the bar stays at 40.
    emit updater.downloadFileProgress(250);
    EXPECT_EQ(bar->value(), 40);
    emit updater.downloadNewVersionFinished(false);
    // A successful download moves the dialog to stage 2, where only Update is offered.
    EXPECT_EQ(dialog.stage(), 2);
    EXPECT_EQ(buttons(dialog), QString("updateBtn"));
    emit updater.findNewVersion("1.5", false); // stage only grows
    EXPECT_EQ(buttons(dialog), QString("updateBtn"));
    // The reason the installer was refused replaces the result text unchanged.
    emit updater.installerNotOpened("The installer was not opened: its signature does not match the publisher key.");
    EXPECT_EQ(result->text(), QString("The installer was not opened: its signature does not match the publisher key."));
}

TEST_F(UpdateDialog, CheckAgainIsDisabledUntilTheResult)
{
    // With no server URL the check fails, but the result is delivered queued. This leaves a window
    // between the click and the result in which to inspect the disabled button.
    QSettings().setValue("updateServerUrl", ""); // not configured: the result arrives queued
    VersionUpdateDialog dialog(nullptr, &updater);
    emit updater.findNewVersion(QString(), true);
    auto* again = child<QPushButton>(dialog, "checkNewBtn");
    QSignalSpy spy(&updater, &TolvexUpdate::findNewVersion);
    QTest::mouseClick(again, Qt::LeftButton);
    // The click disables Check Again and resets both labels before any result arrives. The button
    // is enabled again only once the queued result comes in.
    EXPECT_FALSE(again->isEnabled());
    EXPECT_EQ(child<QLabel>(dialog, "whatIsDoing")->text(), QString("Checking new version..."));
    EXPECT_EQ(child<QLabel>(dialog, "resultInfo")->text(), QString());
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_TRUE(again->isEnabled());
}

// Runs the same failing check twice. When the dialog is shown, a warning box must carry the
// updater's reason. When it is hidden, as for the check at start-up, no box may appear.
TEST_F(UpdateDialog, AFailedCheckWarnsWithTheReasonOnlyWhileShown)
{
    QSettings().setValue("updateServerUrl", ""); // not configured: the check fails at once
    for (const bool shown : {true, false}) {
        VersionUpdateDialog dialog(nullptr, &updater);
        if (shown)
            dialog.show();
        QSignalSpy result(&updater, &TolvexUpdate::findNewVersion);
        dialog.checkNow();
        ASSERT_TRUE(result.wait(2000)) << shown;
        EXPECT_EQ(child<QLabel>(dialog, "resultInfo")->text(), QString("Error! Please try again"));
        EXPECT_EQ(child<QProgressBar>(dialog, "progressBar")->value(), 0) << "a failed check is no full bar";
        auto* box = dialog.findChild<QMessageBox*>();
        if (!shown) {
            EXPECT_EQ(box, nullptr) << "the check at start-up fails quietly";
            continue;
        }
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->windowTitle(), QString("Check for Updates"));
        EXPECT_EQ(box->text(), QString("The check for updates failed. No update server is configured."));
        // Closes the box so that no modal window stays open when the dialog is destroyed at the
        // end of the loop.
        box->done(QMessageBox::Close);
    }
}

// The checkbox must store a value only when the user changes it. Its default of checked must not
// be written when the dialog opens.
TEST_F(UpdateDialog, AutoCheckBoxStoresOnlyUserChanges)
{
    {
        VersionUpdateDialog dialog(nullptr, &updater);
        EXPECT_TRUE(child<QCheckBox>(dialog, "autoCheck")->isChecked());
        EXPECT_FALSE(QSettings().contains("autoCheckUpate")) << "showing the default stored it";
        child<QCheckBox>(dialog, "autoCheck")->click();
        // The value is stored as the Qt check-state number, so unchecked is 0 and checked is 2. A
        // new dialog reads the stored 0 back as unchecked.
        EXPECT_EQ(QSettings().value("autoCheckUpate").toInt(), 0);
    }
    VersionUpdateDialog again(nullptr, &updater);
    EXPECT_FALSE(child<QCheckBox>(again, "autoCheck")->isChecked());
    child<QCheckBox>(again, "autoCheck")->click();
    EXPECT_EQ(QSettings().value("autoCheckUpate").toInt(), 2);
}

// A full round on a loopback server: the version file points at the installer URL, the installer
// has a detached signature made with a test key pair, and the public key file is named in the
// settings.
TEST_F(UpdateDialog, WholeRoundOverLoopback)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    QTemporaryDir keys;
    TestKeyPair publisher;
    ASSERT_TRUE(publisher.writePublicPem(keys.filePath("publisher.pem")));
    QSettings().setValue("updateServerUrl", server.url());
    QSettings().setValue("updatePublisherKey", keys.filePath("publisher.pem"));
    const QByteArray body(5000, 'z');
    HttpRoute installer = HttpRoute::ok(body);
    // The 5000-byte installer is sent in two pieces of 2000 and 3000 bytes, 20 ms apart, so the
    // download does not finish in one read.
    installer.chunks = {body.left(2000), body.mid(2000)};
    installer.chunkDelayMs = 20;
    server.setRoute("/software/versionInfo.json",
                    HttpRoute::ok("{\"Windows\": {\"version\": \"1.4\", \"newVersionDownloadURL\": \""
                                  + server.url("/software/tolvex-setup-1.4.run").toUtf8() + "\"}}"));
    server.setRoute("/software/tolvex-setup-1.4.run", installer);
    server.setRoute("/software/tolvex-setup-1.4.run.sig", HttpRoute::ok(publisher.sign(body)));

    QStringList opened;
    QByteArray openedBytes;
    int quits = 0;
    // The opener stub records the path it is given and reads the file at once, so the test can
    // check what would have been launched.
    updater.setInstallerOpener([&](const QString& path) {
        opened << path;
        QFile file(path);
        openedBytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return true;
    });
    updater.setQuitFunction([&] { ++quits; });

    VersionUpdateDialog dialog(nullptr, &updater);
    QSignalSpy found(&dialog, &VersionUpdateDialog::newVersionFound);
    dialog.checkNow();
    // Waits on the dialog's own signal, which is emitted only for a found version, not on the
    // updater's result.
    ASSERT_TRUE(found.wait(5000));
    auto* result = child<QLabel>(dialog, "resultInfo");
    EXPECT_EQ(result->text(), QString("Find the new version 1.4, whether to download?"));

    QSignalSpy done(&updater, &TolvexUpdate::downloadNewVersionFinished);
    QTest::mouseClick(child<QPushButton>(dialog, "downloadBtn"), Qt::LeftButton);
    // The status text changes as soon as Download is clicked, before any bytes arrive.
    EXPECT_EQ(child<QLabel>(dialog, "whatIsDoing")->text(), QString("Downloading new version..."));
    ASSERT_TRUE(done.wait(5000));
    // The download lands in the user's standard Downloads folder under the file name taken from
    // the URL.
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/tolvex-setup-1.4.run";
    EXPECT_EQ(result->text(), "New version is downloaded to " + expected + ", click Update to exit Tolvex and update");
    EXPECT_EQ(buttons(dialog), QString("updateBtn"));

    QTest::mouseClick(child<QPushButton>(dialog, "updateBtn"), Qt::LeftButton);
    // What is opened is the verified private copy of the download.
    ASSERT_EQ(opened.size(), 1);
    // Update opens a copy inside InstallerCopy's folder, not the file in Downloads, and the copy
    // must keep the installer's file name and the exact downloaded bytes.
    EXPECT_TRUE(opened.first().startsWith(InstallerCopy::copiesFolder() + "/")) << opened.first().toStdString();
    EXPECT_EQ(QFileInfo(opened.first()).fileName(), QString("tolvex-setup-1.4.run"));
    EXPECT_EQ(openedBytes, body);
    // Update also calls the quit function exactly once.
    EXPECT_EQ(quits, 1);
    // Removes the downloaded file so that it does not stay in the real Downloads folder after the
    // test.
    QFile::remove(expected);
}
