/*
 * Shared setup and helpers for the slicing dialog tests. SetUp wipes the settings store, swaps in
 * a fresh machine registry and points the user data folder at a private temporary folder. It also
 * clears the active slicer profile and the process-wide pause heights, so no test sees another's
 * state. The free helpers find visible message boxes, run the event loop until a condition holds,
 * and answer a modal dialog from a timer. The timer is needed because the dialog's exec() blocks
 * the test body until the dialog closes.
 */
#include "DialogTestSupport.h"

#include "Folders.h"
#include "MachineConfigRegistry.h"
#include "SlicerProfile.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QWidget>

void DialogFixture::SetUp()
{
    // Cleared first, before the registry or the user folder is touched; TearDown clears it again
    // so nothing reaches the next test.
    QSettings().clear();
    MachineConfigRegistry::replaceInstanceForTesting();
    ASSERT_TRUE(userData.isValid());
    ASSERT_TRUE(scratch.isValid());
    // Reached only when both temporary folders exist, since a failed ASSERT_TRUE returns from
    // SetUp at once.
    setUserDataDirPathForTesting(userData.path());
    activeSlicerProfile().SetNull();
    pauseHeights().clear();
}

void DialogFixture::TearDown()
{
    // Boxes left open by a test are ended here, before the user data folder is reset and the
    // temporary folders go away.
    closeMessageBoxes();
    QApplication::processEvents();
    setUserDataDirPathForTesting(QString());
    QSettings().clear();
}

void DialogFixture::useMachine(const QString& type)
{
    // A failing ASSERT here returns only from useMachine; the calling SetUp or test body goes on
    // unless it checks HasFatalFailure().
    ASSERT_TRUE(MachineConfigRegistry::instance()->setCurrentType(type));
    ASSERT_NE(MachineConfigRegistry::instance()->current(), nullptr);
}

void DialogFixture::writeCustom(const QString& name, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(profilesDirPath() + name));
    ASSERT_TRUE(writeBytes(customProfilePath(name), bytes));
}

void DialogFixture::writeFakeSlicer(const QByteArray& body)
{
    // The body follows a shell line, so the file runs as a script; owner-only read, write and
    // execute bits let the tree launch it.
    ASSERT_TRUE(tree.writeFile("tools/slicer/zazirizaza/Win7_32/zazirizaza", "#!/bin/sh\n" + body));
    QFile::setPermissions(tree.path() + "tools/slicer/zazirizaza/Win7_32/zazirizaza",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QList<QMessageBox*> openMessageBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::allWidgets()) {
        // Hidden boxes are skipped, so a box that was closed but not yet deleted is not counted.
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

QStringList openMessageTexts()
{
    QStringList texts;
    for (QMessageBox* box : openMessageBoxes())
        texts << box->windowTitle() + ": " + box->text();
    return texts;
}

void closeMessageBoxes()
{
    for (QMessageBox* box : openMessageBoxes())
        box->done(0);
    QApplication::processEvents();
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The predicate is tested before the clock, so a condition that is already true returns at
    // once. A late success still wins, and the wait can overrun timeoutMs by about one 20 ms
    // slice.
    while (!pred()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Outside exec() a deleteLater from the test body waits for this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void onNextModal(const std::function<void(QWidget*)>& fn, const char* className, int timeoutMs)
{
    // Both objects live on the heap because onNextModal returns at once. The lambda frees them
    // when it stops: deleteLater for the timer, which is still running its own slot, and delete
    // for the clock.
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    const QByteArray wanted(className);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, fn, timeoutMs, wanted] {
        QWidget* found = nullptr;
        // The loop keeps the last matching window in top-level order. On timeout fn is not called
        // at all, so the caller's later checks see an unanswered dialog.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits(wanted.constData()))
                found = w;
        if (found || clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (found)
                fn(found);
        }
    });
    timer->start(20);
}

void saveScreenshot(QWidget* widget, const QString& name)
{
    // The build-tree prefix is a compile-time string macro joined to the literal; mkpath creates
    // the missing parent folders.
    const QString dir = QStringLiteral(TOLVEX_BINARY_DIR "/test-output/slicing/");
    QDir().mkpath(dir);
    widget->grab().save(dir + name + ".png");
}

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Hidden and system entries count too; QDir::Files leaves folders out of the list while
    // Subdirectories still walks into them.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // Sorted so that tests can compare lists without depending on the directory's listing order.
    files.sort();
    return files;
}
