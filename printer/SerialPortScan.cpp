/*
 * Caches the serial-port enumeration behind a cheap signature of the system's device state.
 * ports() runs the full enumeration on the first call and whenever the signature differs from the
 * last one; otherwise it copies the cached list and refreshes only each entry's busy flag. The
 * signature, enumeration and busy check are all injected functions, and one mutex serialises
 * calls.
 */
#include "SerialPortScan.h"

#include <QFile>
#include <QMutexLocker>
#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

SerialPortScan::SerialPortScan(Signature signatureFn, Enumerate enumerateFn, IsBusy isBusyFn)
    : signature(std::move(signatureFn)), enumerate(std::move(enumerateFn)), isBusy(std::move(isBusyFn))
{
}

QList<SerialPortEntry> SerialPortScan::ports()
{
    QMutexLocker lock(&mutex);
    const QByteArray now = signature();
    // A fresh enumeration is returned as it came, without calling isBusy on its entries.
    if (!scanned || now != lastSignature) {
        known = enumerate();
        lastSignature = now;
        scanned = true;
        return known;
    }
    QList<SerialPortEntry> result = known;
    for (SerialPortEntry& entry : result)
        entry.busy = isBusy(entry);
    return result;
}

QByteArray SerialPortScan::deviceSignature(const QString& devFolder, const QString& udevDataFolder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(QFile::encodeName(devFolder).constData())) {
        while (const dirent* entry = readdir(dir))
            names.emplace_back(entry->d_name);
        closedir(dir);
    }
    // Sorting makes the text independent of readdir order, so an unchanged folder gives an equal
    // signature.
    std::sort(names.begin(), names.end());
    QByteArray text;
    for (const std::string& name : names)
        text.append(name.data(), static_cast<int>(name.size())).append('\n');
    struct stat info {};
    // If stat fails, the signature holds only the names, so changes in device data are then not
    // noticed.
    if (stat(QFile::encodeName(udevDataFolder).constData(), &info) == 0)
        text += QByteArray::number(static_cast<qlonglong>(info.st_mtim.tv_sec)) + '.' +
                QByteArray::number(static_cast<qlonglong>(info.st_mtim.tv_nsec));
    return text;
}
