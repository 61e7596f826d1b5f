// The settings store's format: Qt's own INI text, made and read in memory exactly as Qt
// makes and reads it, a write whose last buffered bytes fail reports it, two files that
// look alike are never read one for the other, and the temporary folder is not needed.
#include "FileBytes.h"
#include "QtPrinters.h"
#include "SettingsIniText.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSaveFile>
#include <QSize>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

QSettings::SettingsMap sampleKeys()
{
    QSettings::SettingsMap map;
    map["recentFileList"] = QStringList{"/models/a b.stl", "/models/c,d.stl", "/models/e.stl"};
    map["slicer"] = "zazirizaza";
    map["layerHeight"] = 0.2;
    map["fanLayer"] = 4;
    map["doFanCommand"] = true;
    map["lastOpenDir"] = QString::fromUtf8("/home/jörg/Modelle");
    map["update/server"] = "http://127.0.0.1:8080/";
    map["General/odd"] = "a group named General";
    map["bytes"] = QByteArray("\0\x01\xff", 3);
    map["rect"] = QRect(1, 2, 3, 4);
    return map;
}

bool writeWithStore(const QString& path, const QSettings::SettingsMap& map)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && SettingsStore::writeIni(file, map);
}

QSettings::SettingsMap readWithStore(const QString& path, bool* ok = nullptr)
{
    QSettings::SettingsMap map;
    QFile file(path);
    const bool read = file.open(QIODevice::ReadOnly) && SettingsStore::readIni(file, map);
    if (ok)
        *ok = read;
    return map;
}

} // namespace

TEST(SettingsStore, WritesQtsIniTextAndReadsWhatQtReads)
{
    QTemporaryDir dir;
    const QSettings::SettingsMap map = sampleKeys();
    const QString native = dir.path() + "/native.ini";
    {
        QSettings qt(native, QSettings::IniFormat);
        for (auto i = map.constBegin(); i != map.constEnd(); ++i)
            qt.setValue(i.key(), i.value());
    }
    const QString ours = dir.path() + "/Tolvex.conf";
    ASSERT_TRUE(writeWithStore(ours, map));
    EXPECT_EQ(readBytes(ours), readBytes(native));

    bool ok = false;
    const QSettings::SettingsMap back = readWithStore(ours, &ok);
    ASSERT_TRUE(ok);
    QSettings qt(native, QSettings::IniFormat);
    EXPECT_EQ(back.keys(), qt.allKeys());
    for (const QString& key : qt.allKeys())
        EXPECT_EQ(back.value(key), qt.value(key)) << key.toStdString();
    EXPECT_EQ(back.value("rect").toRect(), QRect(1, 2, 3, 4));
    EXPECT_EQ(back.value("recentFileList").toStringList(), map.value("recentFileList").toStringList());
}

// Qt's own format loses the failure of its last buffered bytes in the commit; this one
// flushes them itself. /dev/full takes the buffer and fails its flush.
TEST(SettingsStore, AFailedFlushOfTheLastBytesIsReported)
{
    QFile full("/dev/full");
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    EXPECT_FALSE(SettingsStore::writeIni(full, sampleKeys()));
}

// Qt keeps what it parsed of a file by the name it read it under; a name that a second
// file of the same size and time could take again would give back the first one's keys.
TEST(SettingsStore, FilesOfTheSameSizeAndTimeAreReadApart)
{
    QTemporaryDir dir;
    const QString first = dir.path() + "/first.conf";
    const QString second = dir.path() + "/second.conf";
    ASSERT_TRUE(writeWithStore(first, {{"slicer", "aaaa"}}));
    ASSERT_TRUE(writeWithStore(second, {{"slicer", "bbbb"}}));
    const timespec when[2] = {{1700000000, 0}, {1700000000, 0}};
    for (const QString& path : {first, second})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), when, 0), 0);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(readWithStore(first).value("slicer"), "aaaa");
        EXPECT_EQ(readWithStore(second).value("slicer"), "bbbb");
    }
}

namespace {

// A value with its type and as QDataStream puts it, so that equal texts mean the same
// type and value, a null string told from an empty one. In the last stream form that
// writes no time zone: Qt cannot write one it does not know.
std::string describe(const QVariant& value)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_1);
        stream << value;
    }
    const QString text = value.canConvert<QStringList>() && value.userType() != QMetaType::QString
        ? value.toStringList().join(QLatin1Char('|'))
        : value.toString();
    return std::string(value.isValid() ? value.typeName() : "invalid") + " \"" + text.toStdString() + "\" ["
        + bytes.toHex().toStdString() + "]";
}

// The key QSettings::value looks up for one of allKeys: without empty pieces between its slashes.
QString normalized(const QString& key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// parse() against Qt's own reader of the same bytes, in a file of a name not used before
// (QSettings keeps what it read of a file by its name): the format error, the keys, the
// value of each through QSettings::value, and, as QSettings::value sees keys only in their
// normalized form, every key and value as Qt's writer puts them back after a change.
void expectReadAsQtReads(const QByteArray& text, const QString& path)
{
    ASSERT_TRUE(writeBytes(path, text));
    QSettings::SettingsMap ours;
    const bool ok = SettingsIniText::parse(text, ours);
    QSettings qt(path, QSettings::IniFormat);
    const QStringList keys = qt.allKeys(); // reads every section, so status() has them all
    EXPECT_EQ(ok, qt.status() == QSettings::NoError);
    EXPECT_EQ(ours.keys(), keys);
    // QSettings::value refuses an empty key, and finds "" for "/".
    for (const QString& key : keys)
        EXPECT_EQ(describe(key.isEmpty() ? QVariant() : ours.value(normalized(key))), describe(qt.value(key)))
            << key.toStdString();
    // Qt writes UTF-8 after reading a byte order mark; this store never does.
    if (text.startsWith("\xef\xbb\xbf"))
        return;
    qt.setValue("zz-changed", 1);
    qt.sync();
    ASSERT_EQ(qt.status() == QSettings::NoError, ok);
    ours.insert("zz-changed", 1);
    EXPECT_EQ(SettingsIniText::compose(ours), readBytes(path));
}

QString latin1(const char* bytes, int size)
{
    return QString::fromLatin1(bytes, size);
}

struct MapCase {
    const char* name;
    QSettings::SettingsMap map;
};

std::vector<MapCase> mapCases()
{
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 6, 789), Qt::UTC);
    return {
        {"strings",
         {{"lead", " leading"},
          {"trail", "trailing "},
          {"inner", "in ner"},
          {"quotes", "say \"hi\""},
          {"onlyQuotes", "\"\""},
          {"semicolon", "a;b"},
          {"comma", "a,b"},
          {"equals", "a=b"},
          {"backslashes", "C:\\dir\\"},
          {"lines", "one\ntwo\r\nthree"},
          {"tabs", "\ta\tb\t"},
          {"controls", latin1("\x01\x1f\x7f\a\b\f\v", 7)},
          {"hexAfterEscape", latin1("\x01" "abc\x02xyz", 8)},
          {"nul", latin1("a\0" "1b", 4)},
          {"empty", ""},
          {"at", "@at"},
          {"atAt", "@@x"},
          {"atForm", "@Rect(1 2 3 4)"}}},
        {"non-ASCII",
         {{"umlaut", QString::fromUtf8("ö")},
          {"euro", QString::fromUtf8("Preis 3 €")},
          {"clef", QString::fromUtf8("𝄞 G")},
          {"digitAfter", QString::fromUtf8("ö1 €a")},
          {"latin1", latin1("\xa0\xff", 2)}}},
        {"lists",
         {{"empty", QStringList{}},
          {"one", QStringList{"one"}},
          {"oneEmpty", QStringList{""}},
          {"several", QStringList{"a", "", " b ", "c,d", "@e", "f\"g", QString::fromUtf8("ö")}},
          {"nulItem", QStringList{latin1("x\0y", 3), "z"}},
          {"variantsEmpty", QVariantList{}},
          {"variantsOne", QVariantList{1}},
          {"variants", QVariantList{1, "two", QByteArray("3"), QRect(1, 2, 3, 4), QVariant()}}}},
        {"numbers and types",
         {{"int", 42},
          {"negative", -7},
          {"uint", 4000000000u},
          {"longlong", std::numeric_limits<qlonglong>::min()},
          {"ulonglong", std::numeric_limits<qulonglong>::max()},
          {"double", 0.1 + 0.2},
          {"big", 1e300},
          {"minusZero", -0.0},
          {"true", true},
          {"false", false},
          {"bytes", QByteArray("\0\x01\xff a)", 6)},
          {"noBytes", QByteArray()},
          {"rect", QRect(-1, -2, 3, 4)},
          {"size", QSize(-1, -1)},
          {"point", QPoint(5, -6)},
          {"dateTime", when},
          {"date", when.date()},
          {"url", QUrl("http://127.0.0.1:8080/a b")},
          {"float", 1.5f},
          {"char", QChar(0x20ac)},
          {"map", QVariantMap{{"k", 1}}},
          {"invalid", QVariant()}}},
        {"keys and sections",
         {{"a key", 1},
          {"a/b", 2},
          {"a/b/c", 3},
          {"x/y", 4},
          {"100%", 5},
          {"a=b", 6},
          {QString::fromUtf8("schlüssel"), 7},
          {QString::fromUtf8("€uro/𝄞"), 8},
          {"a;b", 9},
          {"#hash", 10},
          {"General/odd", 11},
          {"general/lower", 12},
          {"GENERAL/upper", 13},
          {"Generals/y", 14},
          {"top", 15}}},
    };
}

struct TextCase {
    const char* name;
    QByteArray text;
    bool ok;        // no format error
    QString key;    // one key and the value it reads as
    QVariant value;
};

std::vector<TextCase> textCases()
{
    const QByteArray bom("\xef\xbb\xbf");
    return {
        {"comment lines", "; a comment\n  ;indented = comment\nkey=value ; after the value\n[s] ; after a header\nk=1\n",
         true, "key", "value"},
        {"a hash starts a key", "# hash = not a comment\n", true, "# hash", "not a comment"},
        {"a hash line without =", "#!/bin/sh\nkey=1\n", false, "key", "1"},
        {"continuation lines", "joined=first \\\n  second\nlist=a, \\\r\n b\n", true, "joined", "first   second"},
        {"CRLF", "[s]\r\na = 1 \r\nb=\"two \"\r\n", true, "s/b", "two "},
        {"CR alone", "a=1\rb=2\r", true, "b", "2"},
        {"a section without ]", "[broken\nk=1\n", false, "broken/k", "1"},
        {"a line without =", "a=1\njunk line\nb=2\n", false, "b", "2"},
        {"duplicate keys and sections", "a=1\na=2\n[s]\nk=1\n[t]\nk=t\n[s]\nk=3\n", true, "s/k", "3"},
        // Qt reads the sections in the order of their names; the last one read wins a key.
        {"one key from two sections", "a\\k=outside\n[a\\b]\nc=deep\n[a]\nk=inside\nb\\c=shallow\n", true, "a/k",
         "inside"},
        // Qt writes it back as b\=x in [a], whose backslash takes the '=': the next read loses it.
        {"a key that ends in a slash", "[a\\b]\n=x\n", true, "a/b/", "x"},
        {"General spellings", "[%General]\nx=1\n[general]\ny=2\n[ GENERAL ]\nz=3\n[%general]\nw=4\n", true,
         "general/w", "4"},
        {"escaped keys", "%U00F6l=1\nsub\\key=2\n%41%2=3\n%zz=4\n%=5\na%20b=6\n%-1=7\n", true, QString::fromUtf8("öl"),
         "1"},
        {"a key of one slash", "=outside\n[]\n=inside\n", true, "/", "inside"},
        {"odd headers", "  [ spaced ] after\nk=1\n[a]]\nk=2\n[]\nk=3\n[a\\b]\nk=4\n[x]y=lost\n", true, "/k", "3"},
        {"quoted values and escapes", "a=\"x\\x41\\0\\n\"\nb=\\x263a\nc=\\101\\7\nd=\"semi;colon\", plain \n", true, "b",
         QString(QChar(0x263a))},
        // The character after an unknown escape goes with the backslash.
        {"other escapes", "u=\\u00e9\nq=\\?\\'\\\"\nx=\\xZ\nlong=\\x1234567\nend=abc \\", true, "u", "00e9"},
        {"an escape at the end keeps the blanks before it", "end=abc  \\x20", true, "end", "abc   "},
        {"invalid UTF-8", "a=\xff\xfe\xc3\n\xc3\xa9=\xe2\x82\n", true, "a", latin1("\xff\xfe\xc3", 3)},
        {"byte order mark", bom + "a=1\n[s]\nb=\xe2\x82\xac \xff\n", true, "s/b", QString::fromUtf8("€ \xef\xbf\xbd")},
        {"byte order mark before a section", bom + "[s]\nb=1\n", false, "s/b", "1"},
        {"empty file", "", true, "", QVariant()},
        {"blanks only", " \n\t\r\n", true, "", QVariant()},
        {"@ forms",
         "b=@ByteArray(x\\0y)\nr=@Rect(1 2 3)\nr2=@Rect(1 2)3 4)\ni=@Invalid()\nat=@@x\ns=@String(q)\n"
         "l=1, @Size(2 3), @@z\np=@Point(1 2)\nv=@Variant(\\0\\0\\0\\x2\\0\\0\\0*)\n",
         true, "v", 42},
        {"blanks and quotes", "  key \t= \t value \t \nq=\"  spaced  \"  \nmid=a \"b c\" d\nopen=\"no end\nnext=1\n",
         true, "open", "no end\nnext=1\n"},
        {"NUL bytes", QByteArray("a=x\0y\nb\0c=1\n", 12), true, "a", latin1("x\0y", 3)},
        {"= in quotes", "\"a=b\"=c\n", true, "\"a=b\"", "c"},
        {"; in quotes", "a=\"x;y\" ; comment\nb=x;y\n", true, "a", "x;y"},
        // Counts of more items than bytes are left: Qt's reader makes room for all (8 MB here),
        // reads what there is and, as the rest is missing, empties the list and all around it.
        {"list counts beyond the bytes",
         "l=@Variant(\\0\\0\\0\\t\\0\\x10\\0\\0\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"
         "s=@Variant(\\0\\0\\0\\v\\0\\x10\\0\\0\\0\\0\\0\\x2\\0x)\n"
         "m=@Variant(\\0\\0\\0\\b\\0\\0\\0\\x2\\0\\0\\0\\x2\\0k\\0\\0\\0\\t\\0\\x10\\0\\0\\0\\0\\0\\x2\\0\\0\\0\\x1)\n"
         "k=@Variant(\\0\\0\\0\\b\\0\\0\\0\\x1\\0\\0\\0\\x1\\0\\0\\0\\t\\0\\0\\0\\x1\\0\\0\\0\\t\\0\\x10\\0\\0)\n"
         "u=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\rQVariantList\\0\\0\\x10\\0\\0\\0\\0\\0\\x2\\0\\0\\0\\x1)\n",
         true, "m", QVariantMap{}},
        // The items after the first begin as null strings in Qt's reader.
        {"empty items", "a=,\nb= , x ,\"\" ,\n", true, "a", QStringList{"", QString()}},
    };
}

// Writes map as Qt does: through a QSaveFile committed only when writeIni succeeded.
bool storeLikeQt(const QString& path, const QSettings::SettingsMap& map)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && SettingsStore::writeIni(file, map) && file.commit();
}

} // namespace

TEST(SettingsIniText, ComposesWhatQtWritesAndReadsItAsQtDoes)
{
    QTemporaryDir dir;
    int n = 0;
    for (const MapCase& c : mapCases()) {
        SCOPED_TRACE(c.name);
        const QString written = dir.filePath(QStringLiteral("written-%1.ini").arg(n));
        {
            QSettings qt(written, QSettings::IniFormat);
            for (auto i = c.map.constBegin(); i != c.map.constEnd(); ++i)
                qt.setValue(i.key(), i.value());
            qt.sync();
            ASSERT_EQ(qt.status(), QSettings::NoError);
        }
        const QByteArray text = readBytes(written);
        EXPECT_EQ(SettingsIniText::compose(c.map), text);
        expectReadAsQtReads(text, dir.filePath(QStringLiteral("read-%1.ini").arg(n++)));
    }
}

TEST(SettingsIniText, ReadsHandWrittenTextsAsQtDoes)
{
    QTemporaryDir dir;
    int n = 0;
    for (const TextCase& c : textCases()) {
        SCOPED_TRACE(c.name);
        QSettings::SettingsMap map;
        EXPECT_EQ(SettingsIniText::parse(c.text, map), c.ok);
        EXPECT_EQ(describe(map.value(c.key)), describe(c.value)) << c.key.toStdString();
        expectReadAsQtReads(c.text, dir.filePath(QStringLiteral("text-%1.ini").arg(n++)));
    }
}

TEST(SettingsIniText, AnEmptyMapIsAnEmptyText)
{
    EXPECT_EQ(SettingsIniText::compose({}), QByteArray());
}

// Qt's own reader makes room for every item a list's count claims before it reads one and
// ends the program where the room cannot be had. Such a count reads here as Qt reads it
// when it can (the table above compares that with Qt, for counts of 2^20).
TEST(SettingsIniText, AListCountBeyondAnyMemoryReadsAsWithMemoryEnough)
{
    const QByteArray text = "l=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"
                            "s=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xf0\\0\\0\\0\\x2\\0x)\n"
                            "m=@Variant(\\0\\0\\0\\b\\0\\0\\0\\x1\\0\\0\\0\\x2\\0k\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n"
                            // after a key of an odd byte count, which Qt's reader still reads past
                            "k=@Variant(\\0\\0\\0\\b\\0\\0\\0\\x1\\0\\0\\0\\x1\\0\\0\\0\\t\\0\\0\\0\\x1"
                            "\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n"
                            // a list named by its type name, as a Qt 4 stream has user types
                            "u=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\rQVariantList\\0\\x7f\\xff\\xff\\xff)\n";
    QSettings::SettingsMap map;
    ASSERT_TRUE(SettingsIniText::parse(text, map));
    EXPECT_EQ(describe(map.value("l")), describe(QVariantList{}));
    EXPECT_EQ(describe(map.value("s")), describe(QStringList{}));
    EXPECT_EQ(describe(map.value("m")), describe(QVariantMap{}));
    EXPECT_EQ(describe(map.value("k")), describe(QVariantMap{}));
    EXPECT_EQ(describe(map.value("u")), describe(QVariantList{}));
}

// Lists nested deeper than Qt's recursive reader goes on any stack read as an invalid
// value; a thousand read as Qt reads them.
TEST(SettingsIniText, ListsNestedPastAThousandReadAsInvalid)
{
    auto nested = [](int depth) {
        QByteArray line = "v=@Variant(";
        for (int i = 0; i < depth; ++i)
            line += "\\0\\0\\0\\t\\0\\0\\0\\x1";
        return line + "\\0\\0\\0\\x2\\0\\0\\0\\x5)\n";
    };
    QTemporaryDir dir;
    expectReadAsQtReads(nested(1000), dir.filePath("1000.ini"));
    QSettings::SettingsMap map;
    ASSERT_TRUE(SettingsIniText::parse(nested(1001), map));
    ASSERT_TRUE(map.contains("v"));
    EXPECT_FALSE(map.value("v").isValid());
}

// A damaged @DateTime can name a time zone there is none of ("Zon" here); Qt's writer ends
// the program on the value it reads. This one writes it so that it reads back the same.
TEST(SettingsIniText, ADateTimeOfAnUnknownZoneIsWrittenAndReadsBackTheSame)
{
    const QByteArray text = "t=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8a\\xd2\\x2\\xf3i\\xe5\\x3\\0\\0\\0\\x6\\0Z\\0o\\0n)\n";
    QSettings::SettingsMap map;
    ASSERT_TRUE(SettingsIniText::parse(text, map));
    const QDateTime read = map.value("t").toDateTime();
    ASSERT_EQ(read.timeSpec(), Qt::TimeZone);
    ASSERT_FALSE(read.timeZone().isValid());
    const QByteArray written = SettingsIniText::compose(map);
    QSettings::SettingsMap again;
    ASSERT_TRUE(SettingsIniText::parse(written, again));
    const QDateTime back = again.value("t").toDateTime();
    EXPECT_EQ(back.timeSpec(), Qt::TimeZone);
    EXPECT_FALSE(back.timeZone().isValid());
    EXPECT_EQ(back.date(), QDate(2024, 2, 29));
    EXPECT_EQ(back.time(), QTime(13, 45, 6, 789));
    EXPECT_EQ(SettingsIniText::compose(again), written);
}

// Qt's reader fails on a read of the store's file, and the store then never writes over
// it, Qt's keys in it unknown; a good read lifts that.
TEST(SettingsStore, AFileThatCouldNotBeReadIsNotWrittenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tolvex.conf");
    ASSERT_TRUE(storeLikeQt(path, {{"slicer", "kept"}}));
    const QByteArray kept = readBytes(path);
    {
        QFile writeOnly(path); // reads fail on it
        ASSERT_TRUE(writeOnly.open(QIODevice::WriteOnly | QIODevice::Append));
        QSettings::SettingsMap map;
        EXPECT_FALSE(SettingsStore::readIni(writeOnly, map));
    }
    EXPECT_FALSE(storeLikeQt(path, {{"slicer", "new"}}));
    EXPECT_EQ(readBytes(path), kept);
    bool ok = false;
    EXPECT_EQ(readWithStore(path, &ok).value("slicer"), "kept");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(storeLikeQt(path, {{"slicer", "new"}}));
    EXPECT_EQ(readWithStore(path).value("slicer"), "new");
}

// Stores a value and a list as the program does, in the settings folder and with the
// TMPDIR that the next test gives it when it runs this in a child; else in a folder of
// its own with TMPDIR as it is.
TEST(SettingsStore, StoresAValueAndAList)
{
    QTemporaryDir own;
    const QString folder = qEnvironmentVariable("TOLVEX_TEST_SETTINGS_FOLDER", own.path());
    if (qEnvironmentVariableIsSet("TOLVEX_TEST_SETTINGS_TMPDIR"))
        qputenv("TMPDIR", qgetenv("TOLVEX_TEST_SETTINGS_TMPDIR"));
    QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, folder);
    const QStringList files{"/models/a b.stl", "/models/c,d.stl"};
    {
        QSettings settings;
        settings.setValue("slicer", "zazirizaza");
        settings.setValue("recentFileList", files);
        ASSERT_TRUE(SettingsStore::sync(settings));
    }
    QSettings qt(folder + "/harlund/Tolvex.conf", QSettings::IniFormat);
    EXPECT_EQ(qt.value("slicer").toString(), "zazirizaza");
    EXPECT_EQ(qt.value("recentFileList").toStringList(), files);
}

// With TMPDIR a folder nobody can write in or one that is not there, the settings are
// stored all the same: nothing of the store needs the temporary folder.
TEST(SettingsStore, StoresWithTheTemporaryFolderUnusable)
{
    QTemporaryDir scratch;
    for (const QString& tmpdir : {QStringLiteral("/proc"), scratch.filePath("missing")}) {
        SCOPED_TRACE(tmpdir.toStdString());
        QTemporaryDir settingsFolder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOLVEX_TEST_SETTINGS_FOLDER", settingsFolder.path());
        environment.insert("TOLVEX_TEST_SETTINGS_TMPDIR", tmpdir);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SettingsStore.StoresAValueAndAList"});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        QSettings qt(settingsFolder.filePath("harlund/Tolvex.conf"), QSettings::IniFormat);
        EXPECT_EQ(qt.value("slicer").toString(), "zazirizaza");
        EXPECT_EQ(qt.value("recentFileList").toStringList(), (QStringList{"/models/a b.stl", "/models/c,d.stl"}));
    }
}
