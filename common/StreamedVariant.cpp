#include "StreamedVariant.h"

#include <QDateTime>
#include <QIODevice>
#include <QPair>
#include <QTimeZone>
#include <QVector>
#include <QtEndian>

namespace {

const int maxNesting = 1000;

// Before Qt decodes a payload, it is walked the way QVariant::load reads it, and each list
// count of more items than bytes are left is noted, to be set to one past the bytes left:
// the items run out at the same one either way, Qt then empties the list and those around
// it, and what it gives is the same.
struct PayloadWalk {
    QDataStream& stream;
    qint64 size;
    QVector<QPair<qint64, quint32>> counts; // where a count lies, and what it becomes
};

bool isListOfVariants(int type)
{
    return type == QMetaType::QVariantList || type == QMetaType::QStringList || type == QMetaType::QByteArrayList
        || type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

// The type id of a Qt 4 stream in Qt 5's numbers, as QVariant::load maps it.
int qt5Type(quint32 type)
{
    if (type == 127)
        return QMetaType::User;
    if (type >= 128)
        return int(type - 97);
    if (type == 75)
        return QMetaType::QSizePolicy;
    if (type > 75 && type <= 86)
        return int(type - 1);
    return int(type);
}

// One QVariant from the stream, read as QVariant::load reads it; false where too deep.
bool walkVariant(PayloadWalk& walk, int depth)
{
    if (depth > maxNesting)
        return false;
    QDataStream& s = walk.stream;
    QIODevice* device = s.device();
    const qint64 start = device->pos();
    quint32 stored = 0;
    s >> stored;
    int type = s.version() < QDataStream::Qt_5_0 ? qt5Type(stored) : int(stored);
    qint8 isNull = 0;
    if (s.version() >= QDataStream::Qt_4_2)
        s >> isNull;
    if (type == QMetaType::User) {
        QByteArray name;
        s >> name;
        type = QMetaType::type(name.constData());
    }
    if (!isListOfVariants(type)) {
        // Nothing of QtCore's that holds a list: Qt's own reading of it.
        device->seek(start);
        QVariant value;
        s >> value;
        return true;
    }
    // As QDataStream's container readers: they read as on a good stream, and leave an
    // earlier failure standing.
    const QDataStream::Status before = s.status();
    s.resetStatus();
    const qint64 countAt = device->pos();
    quint32 count = 0;
    s >> count;
    const qint64 left = walk.size - device->pos();
    // Maps and hashes make no room in advance.
    if (count > left && type != QMetaType::QVariantMap && type != QMetaType::QVariantHash) {
        count = quint32(left + 1);
        walk.counts.append({countAt, count});
    }
    bool ok = true;
    for (quint32 i = 0; ok && i < count && s.status() == QDataStream::Ok; ++i) {
        if (type == QMetaType::QStringList) {
            QString item;
            s >> item;
        } else if (type == QMetaType::QByteArrayList) {
            QByteArray item;
            s >> item;
        } else {
            if (type != QMetaType::QVariantList) {
                QString key;
                s >> key;
            }
            ok = walkVariant(walk, depth + 1);
        }
    }
    if (before != QDataStream::Ok) {
        s.resetStatus();
        s.setStatus(before);
    }
    return ok;
}

} // namespace

namespace StreamedVariant {

QVariant read(QByteArray bytes, QDataStream::Version version)
{
    QVector<QPair<qint64, quint32>> counts;
    {
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        stream.setVersion(version);
        PayloadWalk walk{stream, bytes.size(), {}};
        if (!walkVariant(walk, 0))
            return QVariant();
        counts = walk.counts;
    }
    for (const auto& count : counts)
        qToBigEndian(count.second, bytes.data() + count.first);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(version);
    QVariant value;
    stream >> value;
    return value;
}

QByteArray write(const QVariant& value, QDataStream::Version version)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(version);
    const QDateTime when = value.userType() == QMetaType::QDateTime ? value.toDateTime() : QDateTime();
    // Qt writes a zone from 5.2 on. An empty name would read as the system's zone.
    if (version >= QDataStream::Qt_5_2 && when.timeSpec() == Qt::TimeZone && !when.timeZone().isValid()) {
        stream << quint32(QMetaType::QDateTime) << qint8(0) << when.date() << when.time() << qint8(Qt::TimeZone)
               << QStringLiteral("?");
    } else {
        stream << value;
    }
    return bytes;
}

} // namespace StreamedVariant
