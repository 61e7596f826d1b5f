#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared pieces of the libFuzzer targets: quiet Qt logging, a private folder per
// process for the parsers that read files, and a loud end for a broken invariant.
namespace Fuzz {

inline void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Traces of the parsers would cost more time than the parsing.
inline void quietQt()
{
    qInstallMessageHandler(dropMessage);
}

// In memory where it can be: the atomic writes sync their files, which on a disk costs
// more than the whole parse.
inline QString scratchRoot()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

inline const QString& privateFolder()
{
    static QTemporaryDir dir(scratchRoot() + "/tolvex-fuzz-XXXXXX");
    if (!dir.isValid()) {
        std::fprintf(stderr, "no private folder in %s\n", qPrintable(scratchRoot()));
        std::abort();
    }
    static const QString path = dir.path() + '/';
    return path;
}

inline QByteArray bytesOf(const uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

inline void writeFileOrDie(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

// A property the parser promises does not hold: libFuzzer keeps the input.
inline void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace Fuzz
