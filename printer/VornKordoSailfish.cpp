/*
 * Speaks the s3g protocol to a Sailfish printer over the inherited serial link. Every exchange
 * goes through transact: it writes a framed packet, feeds the reply byte by byte to the one
 * ReplyParser, and decides by the reply status whether to return or send again. sendAction,
 * sendQuery and sendQueryNoRetry only fix the attempt count and whether the exchange is a query.
 * initialize chains the version handshake and the EEPROM reads of the USB ids and tool count, then
 * reports the outcome to the owning thread.
 */
#include "VornKordoSailfish.h"

#include "VornMachine.h"

#include <MachineConfig.h>
#include <MachineConfigRegistry.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

namespace {

constexpr int kVendorId = 0x23C1;

int productModelIndex(int pid)
{
    // Six known product ids map to model indexes 1 to 6; any other id gives 0, which callers treat
    // as unknown.
    switch (pid) {
    case 0xD314: return 1;
    case 0xD414: return 2;
    case 0xD515: return 3;
    case 0xE314: return 4;
    case 0xE414: return 5;
    case 0xE514: return 6;
    default: return 0;
    }
}

} // namespace

// The payload bytes go into an S3GPacket one by one, and framed() gives the bytes that are written
// to the line.
QByteArray s3gFrame(std::initializer_list<uint8_t> payload)
{
    S3GPacket packet;
    for (uint8_t byte : payload)
        packet.appendByte(byte);
    return packet.framed();
}

int UsbId::modelIndex() const
{
    // Only the expected vendor id maps to a model; any other vendor gives 0, even with a known
    // pid.
    return vid == kVendorId ? productModelIndex(pid) : 0;
}

VornKordoSailfish::VornKordoSailfish(VornMachineThread* ownerThread, const PrinterTiming& printerTiming)
    : owner(ownerThread), timing(printerTiming)
{
}

S3GReply VornKordoSailfish::transact(const QByteArray& frame, int attempts, bool isQuery)
{
    // Frames shorter than four bytes give a default reply without writing anything. A driver that
    // never opened gives noReply.
    if (frame.size() < 4)
        return S3GReply();
    if (type() == -1)
        return noReply();
    // The byte at index 2 is kept as the command, so that an Unsupported reply to 0x0B can be
    // accepted below.
    const uint8_t command = static_cast<uint8_t>(frame.at(2));
    // At least one attempt is made, even for attempts of 0 or less. left counts down, so left == 1
    // marks the last attempt.
    for (int left = qMax(attempts, 1); left >= 1; --left) {
        // The parser is reset on each attempt, so bytes of an earlier partial reply are not joined
        // to this one.
        parser.reset();
        if (!write(frame)) {
            // What the line holds cannot be this frame's reply.
            if (isQuery || hasPortError())
                return noReply();
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        // Example: with a 500 ms read time-out, waiting stops after 1000 ms, unless bytes are
        // still queued.
        const int limitMs = 2 * readTimeout();
        int received = 0;
        bool complete = false;
        while (!complete) {
            const QByteArray byte = readByte();
            if (byte.isEmpty())
                break;
            ++received;
            complete = parser.feed(static_cast<uint8_t>(byte.at(0)));
            // A noisy or trickling device must not hold the thread. A reply that is already
            // here is read on: the time limit only stops waiting, or a reply that came whole
            // near it (on a busy machine) would be thrown away and its command sent twice.
            if (!complete && (received >= kNoiseLimitBytes || (clock.elapsed() >= limitMs && !hasInput())))
                break;
        }
        // A query gives up at once instead of resending, and a port error ends all attempts; an
        // action tries again.
        if (!complete) {
            if (isQuery || hasPortError())
                return noReply();
            continue;
        }
        const S3GReply reply = parser.reply();
        // These statuses are final and are returned as they are. An overflow or packet time-out
        // reaches actions as the reply, but reaches queries as noReply.
        switch (reply.status()) {
        case ReplyStatus::Success:
        case ReplyStatus::CancelBuild:
        case ReplyStatus::BuildingFromSd:
        case ReplyStatus::Overheat:
            return reply;
        case ReplyStatus::BufferOverflow:
        case ReplyStatus::PacketTimeout:
            return isQuery ? noReply() : reply;
        case ReplyStatus::Unsupported:
            if (command == 0x0B)
                return reply;
            break;
        default:
            break;
        }
        // On the last attempt, any other status is handed back as it is rather than sending again.
        if (left == 1)
            return reply;
    }
    // Reached when every attempt ended in a failed write or an incomplete action reply.
    return noReply();
}

S3GReply VornKordoSailfish::sendAction(const QByteArray& frame)
{
    return transact(frame, 5, false);
}

S3GReply VornKordoSailfish::sendQuery(const QByteArray& frame)
{
    return transact(frame, 5, true);
}

S3GReply VornKordoSailfish::sendQueryNoRetry(const QByteArray& frame, int attempts)
{
    return transact(frame, attempts, true);
}

void VornKordoSailfish::getVersion(int& minor, int& major)
{
    // One attempt only. The 16-bit value packs major*100+minor, so 705 gives major 7 and minor 5;
    // a failure yields 0.0, which handshake reads as no answer.
    S3GReply reply = sendQueryNoRetry(s3gFrame({0x00, 0x28, 0x00}), 1);
    if (reply.isSuccess()) {
        const int v = reply.readInt16();
        major = v / 100;
        minor = v % 100;
    } else {
        major = 0;
        minor = 0;
    }
}

bool VornKordoSailfish::handshake()
{
    setReadTimeout(timing.handshakeReadTimeoutMs);
    // Tries at least once. A port error stops early, and the retry wait is skipped after the last
    // try.
    const int tries = qMax(timing.handshakeTries, 1);
    for (int i = 0; i < tries; ++i) {
        getVersion(versionMinor, versionMajor);
        if (versionMajor != 0 || versionMinor != 0)
            return true;
        if (hasPortError())
            return false;
        if (i + 1 < tries)
            QThread::msleep(static_cast<unsigned long>(timing.handshakeRetryWaitMs));
    }
    return false;
}

QByteArray VornKordoSailfish::readEeprom(int offset, int count)
{
    // The offset goes low byte first, then high byte; the count fills one byte.
    const S3GReply reply = sendQuery(s3gFrame({0x0C, static_cast<uint8_t>(offset & 0xFF),
                                               static_cast<uint8_t>((offset >> 8) & 0xFF),
                                               static_cast<uint8_t>(count)}));
    if (!reply.isSuccess())
        return QByteArray();
    // Byte 0 of the reply is skipped; at most count bytes follow, fewer if the reply is shorter.
    return reply.bytes.mid(1, qMin(reply.bytes.size() - 1, count));
}

bool VornKordoSailfish::readUsbId()
{
    const QByteArray bytes = readEeprom(0x44, 4);
    if (bytes.isEmpty())
        return false;
    // parseUsbId leaves both ids 0 unless the vendor and product are both known, yet any nonempty
    // read counts as success here.
    usbId = parseUsbId(bytes, bytes.size());
    qDebug() << "PID:" << usbId.pid << "VID:" << usbId.vid;
    return true;
}

UsbId VornKordoSailfish::parseUsbId(const QByteArray& bytes, int length)
{
    UsbId id;
    if (length < 4 || bytes.size() < 4)
        return id;
    // Ids are little-endian: bytes 0x34 0x12 give 0x1234.
    const int vid = static_cast<uint8_t>(bytes.at(0)) | (static_cast<uint8_t>(bytes.at(1)) << 8);
    const int pid = static_cast<uint8_t>(bytes.at(2)) | (static_cast<uint8_t>(bytes.at(3)) << 8);
    if (vid == kVendorId && productModelIndex(pid) != 0) {
        id.pid = pid;
        id.vid = vid;
    }
    return id;
}

int VornKordoSailfish::readToolCount()
{
    const QByteArray bytes = readEeprom(0x42, 1);
    if (bytes.isEmpty())
        return -1;
    // Read as a signed byte, so 0xFF becomes -1, the same as a failed read; initialize accepts
    // only 1 or 2.
    toolCount = static_cast<int8_t>(bytes.at(0));
    return toolCount;
}

void VornKordoSailfish::readCurrentTemperature(int tool)
{
    qDebug() << "tool t:" << tool;
    S3GReply reply = sendQuery(s3gFrame({0x0A, static_cast<uint8_t>(tool), 0x02}));
    if (!reply.bytes.isEmpty() && reply.status() != ReplyStatus::NoReply)
        reply.readInt16();
}

int VornKordoSailfish::readTargetTemperature(int tool)
{
    qDebug() << "tool s:" << tool;
    S3GReply reply = sendQuery(s3gFrame({0x0A, static_cast<uint8_t>(tool), 0x20}));
    reply.readInt16();
    return 0;
}

void VornKordoSailfish::readTemperatures()
{
    // toolCount stays -1 until readToolCount succeeds, so before that no tool is read.
    for (int tool = 0; tool < toolCount; ++tool) {
        readCurrentTemperature(tool);
        readTargetTemperature(tool);
    }
}

void VornKordoSailfish::pause()
{
    sendQuery(s3gFrame({0x08}));
}

void VornKordoSailfish::resume()
{
    sendQuery(s3gFrame({0x08}));
}

void VornKordoSailfish::abortImmediately()
{
    sendQuery(s3gFrame({0x07}));
}

void VornKordoSailfish::cancel(bool abortNow, bool pauseFirst)
{
    if (pauseFirst) {
        sendQuery(s3gFrame({0x08}));
        MachineConfig* config = MachineConfigRegistry::instance()->current();
        // The interval comes from the current machine type in seconds; with no type, or an
        // interval of 0, no sleep follows the pause.
        const int interval = config ? config->pauseToCancelInterval() : 0;
        if (interval > 0)
            QThread::sleep(static_cast<unsigned long>(interval));
    }
    if (abortNow)
        abortImmediately();
    else
        sendQuery(s3gFrame({0x16, 0x03}));
}

QString VornKordoSailfish::machineName()
{
    // A name is cached only when the read succeeded, so a failed read is tried again on the next
    // call.
    if (!cachedName.isEmpty())
        return cachedName;
    const QByteArray bytes = readEeprom(0x22, 16);
    if (bytes.isEmpty())
        return QString();
    // The 16 bytes are cut at the first NUL and read as Latin-1.
    const int zero = bytes.indexOf('\0');
    cachedName = QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
    return cachedName;
}

void VornKordoSailfish::reportMachineType(int code)
{
    if (owner)
        emit owner->updateMachineTypeFor(code);
}

bool VornKordoSailfish::initialize(bool fromChoice)
{
    // Needs a version answer, an EEPROM id read, and a tool count of 1 or 2.
    bool ok = handshake() && readUsbId();
    if (ok) {
        const int tools = readToolCount();
        ok = tools == 1 || tools == 2;
    }
    bool result = false;
    // On a chosen port, any printer that passes is taken. In a scan, model 1 is refused, and
    // others select a machine type by pid and report TypeIdentified.
    if (ok && fromChoice) {
        reportMachineType(ChosenPortConnected);
        result = true;
    } else if (ok && usbId.modelIndex() == 1) {
        // This model is taken only on a port the user chose.
        result = false;
    } else if (ok) {
        // Unknown ids parse as 0: no type has that id, and a type without one must not match.
        if (usbId.pid != 0)
            MachineConfigRegistry::instance()->selectByPid(usbId.pid, toolCount);
        reportMachineType(TypeIdentified);
        result = true;
    }
    // Any failure on a chosen port, including the checks above, reports ChosenPortFailed.
    if (fromChoice && !result)
        reportMachineType(ChosenPortFailed);
    return result;
}
