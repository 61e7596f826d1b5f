#include "AtomicFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file a chain of symbolic links ends in, existing or not; the path itself when the
// chain does not end.
QString followLinks(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// The longest name the folder takes, in bytes of the encoded name.
long nameLimit(const QString& folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

// ".<name><suffix>", with name cut short at a character when the whole would not fit in
// limit bytes: a target of up to the limit must still get a new file beside it.
QString newFileName(const QString& name, const QString& suffix, long limit)
{
    QString kept = name;
    QString candidate = QLatin1Char('.') + kept + suffix;
    while (!kept.isEmpty() && QFile::encodeName(candidate).size() > limit) {
        const int last = kept.size() - 1;
        kept.chop(last > 0 && kept.at(last).isLowSurrogate() && kept.at(last - 1).isHighSurrogate() ? 2 : 1);
        candidate = QLatin1Char('.') + kept + suffix;
    }
    return candidate;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path)
    : path(path)
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

bool AtomicFileWriter::open()
{
    discard();
    reason.clear();
    finalPath = followLinks(path);
    const QByteArray target = QFile::encodeName(finalPath);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return failWithErrno(EISDIR);
    // The rename would replace a file the user may not write.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return failWithErrno(errno);

    const QFileInfo info(finalPath);
    const QString folder = info.absolutePath();
    const long limit = nameLimit(folder);
    // The rename would fail only after all the content was written.
    if (QFile::encodeName(info.fileName()).size() > limit)
        return failWithErrno(ENAMETOOLONG);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString tag = QStringLiteral(".tmp") + QString::number(QRandomGenerator::global()->generate(), 16);
        const QString candidate = folder + QLatin1Char('/') + newFileName(info.fileName(), tag, limit);
        // Private until it holds the old file's mode; a new file gets what the umask leaves.
        fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    exists ? 0600 : 0666);
        if (fd >= 0) {
            tempPath = candidate;
            break;
        }
        if (errno != EEXIST)
            return failWithErrno(errno);
    }
    if (fd < 0)
        return failWithErrno(EEXIST);
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0)
        return failWithErrno(errno);
    return true;
}

bool AtomicFileWriter::write(const char* data, qint64 size)
{
    if (fd < 0)
        return fail(reason.isEmpty() ? QStringLiteral("not open") : reason);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min<qint64>(size, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failWithErrno(n < 0 ? errno : EIO);
        data += n;
        size -= n;
    }
    return true;
}

bool AtomicFileWriter::write(const QByteArray& bytes)
{
    return write(bytes.constData(), bytes.size());
}

bool AtomicFileWriter::commit()
{
    if (fd < 0)
        return fail(reason.isEmpty() ? QStringLiteral("not open") : reason);
    // The data first: a rename that reaches the disk before the data would leave an
    // empty or short file after a crash. A file system without syncing (EINVAL) still
    // took every byte.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return failWithErrno(errno);
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0)
        return failWithErrno(errno);
    if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(finalPath).constData()) != 0)
        return failWithErrno(errno);
    tempPath.clear();
    // The new name on disk as well; a folder that cannot be synced still holds the file.
    const int folder = ::open(QFile::encodeName(QFileInfo(finalPath).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void AtomicFileWriter::cancel()
{
    discard();
}

QString AtomicFileWriter::errorString() const
{
    return reason;
}

bool AtomicFileWriter::fail(const QString& why)
{
    reason = why;
    discard();
    return false;
}

bool AtomicFileWriter::failWithErrno(int error)
{
    return fail(qt_error_string(error));
}

void AtomicFileWriter::discard()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(tempPath).constData());
        tempPath.clear();
    }
}

bool copyFileAtomically(const QString& source, const QString& target, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(source, in.errorString()));
    AtomicFileWriter out(target);
    auto failToWrite = [&]() { return fail(QStringLiteral("%1: %2").arg(target, out.errorString())); };
    if (!out.open())
        return failToWrite();
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0)
            return fail(QStringLiteral("%1: %2").arg(source, in.errorString()));
        if (n == 0)
            break;
        if (!out.write(chunk.constData(), n))
            return failToWrite();
    }
    if (!out.commit())
        return failToWrite();
    return true;
}
