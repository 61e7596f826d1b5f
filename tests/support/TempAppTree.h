#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary application folder for one test: copies the named parts (files or
// folders, relative to the build tree's application folder) into it and points
// appDirPath() at it until destroyed. Copies, not links: applicationDirPath and the
// programs' $ORIGIN resolve links.
class TempAppTree {
public:
    explicit TempAppTree(const QStringList& parts = {});
    ~TempAppTree();
    TempAppTree(const TempAppTree&) = delete;
    TempAppTree& operator=(const TempAppTree&) = delete;

    // The folder, with a trailing "/".
    QString path() const;
    // Copies one more part of the build tree's application folder.
    bool copyPart(const QString& relative);
    // Writes a file below the tree, creating its folders.
    bool writeFile(const QString& relative, const QByteArray& bytes);

    // The build tree's application folder, with a trailing "/".
    static QString builtAppDir();

private:
    QTemporaryDir dir;
};

// Copies a file or a folder tree, keeping file modes.
bool copyRecursively(const QString& from, const QString& to);
