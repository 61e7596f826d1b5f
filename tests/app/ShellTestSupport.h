#pragma once

#include "MainWindow.h"
#include "TempAppTree.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Exposes the handlers a test drives directly.
class TestWindow : public MainWindow {
public:
    using MainWindow::closeEvent;
    using MainWindow::dragEnterEvent;
    using MainWindow::eventFilter;
};

// A fresh application tree, fresh registries and empty settings for every test.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the tree by one holding the named parts of the built application folder.
    void useTree(const QStringList& parts);
    void makeFolders(const QStringList& relative);
    std::unique_ptr<TestWindow> makeWindow();

    std::unique_ptr<TempAppTree> tree;
};

QAction* findAction(QObject* root, const QString& name);
QMenu* findMenu(QObject* root, const QString& name);
// Texts of a menu's entries, "|" for a separator.
QStringList entryTexts(const QMenu* menu);
