#pragma once

#include <QFile>
#include <QString>
#include <memory>

class QTemporaryDir;

// A private copy of a downloaded installer, so that the bytes verified and the bytes
// launched are the same: a new folder of its own (mode 0700, the user's) below
// copiesFolder(), the copy created in it exclusively and left read-only for the user.
// The folder is not removed at exit, since the desktop's handler may open the copy
// after Tolvex has quit; removeEarlier() clears what earlier launches left.
class InstallerCopy {
public:
    enum Status {
        Copied,
        SourceUnreadable, // the download cannot be opened or read
        SourceTooLarge,   // longer than the limit: not the file that was downloaded
        CopyFailed        // the private folder or the copy cannot be made
    };

    InstallerCopy();
    // Removes the folder and the copy unless keep() was called.
    ~InstallerCopy();
    InstallerCopy(const InstallerCopy&) = delete;
    InstallerCopy& operator=(const InstallerCopy&) = delete;

    // Copies the file at sourcePath (at most maxBytes) under its own file name; once.
    // On Copied, file() is the copy, still open for reading.
    Status make(const QString& sourcePath, qint64 maxBytes);
    QFile& file() { return copy; }
    QString path() const { return copy.fileName(); }
    // The copy stays after this object is gone, for the program that opens it.
    void keep();

    // "installers" in the user's cache folder; "" when there is none.
    static QString copiesFolder();
    // Removes every folder below copiesFolder(), as far as it can.
    static void removeEarlier();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QFile copy;
};
