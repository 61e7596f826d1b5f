/*
 * Streams an X3G job to the printer. The constructor reads the whole file into the reader. Each
 * step() call cuts out at most one command and sends it to the driver as a framed packet. A
 * refused action sets waitRetry, so the next step sends the same command again instead of reading
 * on. Streaming stops for good when a command cannot be cut out or framed, and finished is set
 * only once the reader's position reaches the end of the data.
 */
#include "X3GJob.h"

#include "SerialPortLink.h"
#include "VornKordoSailfish.h"

#include <QDebug>
#include <QFile>

// Without a driver, hasMore starts false, so step() never sends anything; an unreadable file
// leaves the data empty, and the first step() reports finished.
Direct::Direct(VornKordoSailfish* jobDriver, const QString& path) : driver(jobDriver), hasMore(jobDriver != nullptr)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        reader.data = file.readAll();
        readOk = true;
    } else {
        qWarning().noquote() << "X3G job file unreadable, nothing to print:" << path << file.errorString();
    }
}

double Direct::progress() const
{
    if (reader.data.isEmpty())
        return 0.0;
    // pos already points past the current command's byte; for example, 50 of 200 bytes gives 25.
    return static_cast<double>(reader.pos) / static_cast<double>(reader.data.size()) * 100.0;
}

void Direct::step()
{
    if (reader.pos == reader.data.size()) {
        finished = true;
        return;
    }
    if (!waitRetry) {
        if (!hasMore)
            return;
        // After the last command, pos + len reaches the size, so next() fails here without a
        // warning; the following step then sees pos at the end and sets finished.
        const bool atEnd = reader.pos + reader.len >= reader.data.size();
        if (!reader.next()) {
            hasMore = false;
            if (!atEnd)
                qWarning().noquote() << "X3G command not accepted, streaming stops at offset" << reader.pos - 1
                                 << "byte" << QString::number(reader.cmd);
        }
    }
    if (!hasMore || driver->isBusy())
        return;
    S3GPacket packet;
    packet.appendByte(reader.cmd);
    const QByteArray args = reader.arguments();
    packet.appendBytes(args.constData(), args.size());
    const QByteArray frame = packet.framed();
    if (frame.isEmpty()) {
        // Over 255 payload bytes cannot be framed: refused like a command that cannot be cut out.
        hasMore = false;
        waitRetry = false;
        qWarning().noquote() << "X3G command too long to send, streaming stops at offset" << reader.pos - 1
                             << "byte" << QString::number(reader.cmd);
        return;
    }
    if (!args.isEmpty() && lcPrinterIo().isDebugEnabled()) {
        QString dump;
        for (char c : frame)
            dump += QString::asprintf("%2x", static_cast<uint8_t>(c));
        qCDebug(lcPrinterIo).noquote() << dump;
    }
    // Only an action's reply decides whether to send again, and a refusal is logged once per run
    // of repeats; queries are sent without checking a reply and count as accepted.
    if (reader.cmd >= 0x80) {
        const S3GReply reply = driver->sendAction(frame);
        lastStatus = reply.status();
        waitRetry = !reply.isSuccess();
        if (waitRetry && refusedRuns++ == 0)
            qDebug() << "action not accepted, sent again: command" << reader.cmd << "at offset" << reader.pos - 1;
        if (!waitRetry)
            refusedRuns = 0;
    } else {
        driver->sendQuery(frame);
        lastStatus = ReplyStatus::Success;
    }
}
