#pragma once

#include <QByteArray>
#include <QString>

// Writes a file that a user keeps so that it is replaced only by complete content that
// is on disk: open() makes a new file beside the target, write() hands every byte to
// the system at once and checks it (no buffer is written later unchecked), commit()
// syncs the data, closes and renames the new file over the target. On any failure, or
// without a commit, the new file is removed and the target stays byte for byte as it
// was. Symbolic links are followed (the link stays, its target is replaced); the
// replaced file's permission bits are kept, a new file gets 0666 less the umask.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False when no new file could be made (a folder, a target that may not be written,
    // a folder that cannot be written, a name longer than the folder takes). The new
    // file is named ".<name>.tmp<hex>", the name cut short when that would be too long.
    bool open();
    // False when not every byte was written (a full disk, a size limit); the writer then
    // fails from here on.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes);
    // Puts the new content in place; false when that failed.
    bool commit();
    // Removes the new file; the target stays as it was.
    void cancel();

    // Why the last step failed ("No space left on device"), without the path.
    QString errorString() const;

private:
    bool fail(const QString& why);
    bool failWithErrno(int error);
    void discard();

    QString path;
    QString finalPath;
    QString tempPath;
    QString reason;
    int fd = -1;
};

// Copies source to target through an AtomicFileWriter. On failure returns false, sets
// error ("path: reason", of the file that failed) and leaves the old target as it was.
bool copyFileAtomically(const QString& source, const QString& target, QString* error = nullptr);
