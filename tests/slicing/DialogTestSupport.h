#pragma once

#include "FileBytes.h"

#include "TempAppTree.h"

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// An application tree with the machine types and the base profiles, a private user
// folder, an empty settings store and a fresh machine registry; "type" becomes current
// ("" leaves none).
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void useMachine(const QString& type);
    // A custom profile folder with a "vuviduvuri.config".
    void writeCustom(const QString& name, const QByteArray& bytes = "{\"layerHeight\": 0.3}");
    // A shell script as the own slicer of the tree.
    void writeFakeSlicer(const QByteArray& body);
    QString fakeDir() const { return scratch.path() + "/"; }

    TempAppTree tree{QStringList{"machine", "tools/slicer/zazirizaza/Configs", "tools/gpx/ConfigsTemplate"}};
    QTemporaryDir userData;
    QTemporaryDir scratch;
};


// Message boxes shown as top-level windows or as children of open widgets.
QList<QMessageBox*> openMessageBoxes();
QStringList openMessageTexts();
void closeMessageBoxes();

// Runs the event loop until pred holds or timeoutMs passes.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
// Runs fn, from a timer, on the first visible window of the class (a dialog in exec).
void onNextModal(const std::function<void(QWidget*)>& fn, const char* className = "QMessageBox",
                 int timeoutMs = 5000);

// Saves a grab of the widget to build/test-output/slicing/<name>.png.
void saveScreenshot(QWidget* widget, const QString& name);

// The files of a folder tree (relative paths), sorted.
QStringList filesBelow(const QString& folder);
