#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class MachineConfig;

// A Slic3r ini file kept as its lines. Key lines ("key = value", key of letters, digits
// and "_") are read and changed in place; every other line stays byte for byte.
class Slic3rIniText {
public:
    // Replaces the lines by the file's; false (and empty) when it cannot be read.
    bool load(const QString& path);
    void setBytes(const QByteArray& bytes);
    // The trimmed value text; an invalid QVariant when the key is absent.
    QVariant value(const QString& key) const;
    // Replaces the value text of the key's line, or appends "key = value". False, changing
    // nothing, when the text holds CR or LF.
    bool setValue(const QString& key, const QString& text);
    // The file's text without lines that are exactly "[General]".
    QByteArray bytes() const;

    // The ini text of a value: numbers through formatG, bools as 1 or 0.
    static QString valueText(const QVariant& value);

private:
    struct Line {
        QByteArray text; // without the line end
        QByteArray end;  // "\n", "\r\n" or "" for a last line without one
    };
    int findKey(const QByteArray& key) const;

    QVector<Line> lines;
};

// The shipped default and the user's Slic3r ini of one machine type: below
// slic3rDirPath() + "Configs/", <group>/<type>_Default.ini for a type outside any group,
// else <group>/<type>/<type>_Default.ini; the user file replaces "_Default.ini" by
// ".ini". A missing one of the two is created as a copy of the other.
class Slice3rConfig {
public:
    explicit Slice3rConfig(MachineConfig* machine);

    QString userIniPath() const { return userPath; }
    QString defaultIniPath() const { return defaultPath; }
    // False when neither file existed (and none could be made).
    bool hasUserFile() const { return userLoaded; }
    bool hasDefaultFile() const { return defaultLoaded; }
    MachineConfig* machineConfig() const { return machine; }

    QVariant defaultValue(const QString& key) const;
    QVariant userValue(const QString& key) const;
    // In memory until save(). A value holding CR or LF is refused (false).
    bool setUserValue(const QString& key, const QVariant& value);
    // Writes the user file atomically. On failure returns false with lastError(), keeps
    // the old file and re-reads it.
    bool save();
    QString lastError() const { return error; }

    bool isForMachine(const MachineConfig* other) const;

private:
    MachineConfig* machine;
    Slic3rIniText defaultText;
    Slic3rIniText userText;
    bool defaultLoaded = false;
    bool userLoaded = false;
    QString defaultPath;
    QString userPath;
    QString error;
};

// One Slice3rConfig per machine type name for the whole run. GUI thread only.
class Slice3rConfigRegistry {
public:
    static Slice3rConfigRegistry* instance();
    // Tests only: the next instance() is a fresh registry; the old one is leaked so its
    // pointers stay valid.
    static void replaceInstanceForTesting();

    // Null for a null machine.
    Slice3rConfig* configFor(MachineConfig* machine);
    // configFor the current machine type; null while none is current.
    Slice3rConfig* current();
    // The user ini path of the current type, or "" with a message when there is no
    // current type or neither of its ini files exists.
    QString currentUserIniPath(QString* error);

    int entryCount() const { return entries.size(); }

private:
    QVector<std::shared_ptr<Slice3rConfig>> entries;
};

// "No machine type is selected." or "No Slic3r settings for %1: %2 is missing.", for a
// config that is null or has no user file; "" otherwise.
QString slic3rConfigProblem(const Slice3rConfig* config);
