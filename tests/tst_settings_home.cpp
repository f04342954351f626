/*
 * Checks which settings and cache paths IniSettingsFile and XdgPaths derive from the environment,
 * and which values IniSettingsFile hands out once loaded. The path tests change HOME and the XDG
 * variables of the running process; initTestCase() records the three values and cleanup() puts
 * them back after each test function and data row, so no row inherits another's environment. The
 * remaining tests work on files in temporary folders and need no particular environment.
 */
#include "support/AsUser.h"
#include "support/OutcomeCheck.h"

#include "platform/settingsfile/IniSettingsFile.h"
#include "platform/storage/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The variable as given: a null value unsets it.
void setVariable(const char *name, const QVariant &value)
{
    // In Qt 6 a QVariant holding a null QString is not itself null, so QVariant() unsets the
    // variable while QVariant(QString()) sets it to an empty text. The rows "no HOME" and "empty
    // HOME" rely on this difference.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toString().toUtf8());
}

QString databaseHome()
{
    // getpwuid() returns a pointer to storage that later calls may overwrite, so the folder is
    // copied into a QString at once. A user without an entry gives an empty string.
    const passwd *entry = ::getpwuid(::getuid());
    return entry ? QFile::decodeName(entry->pw_dir) : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // WriteOnly truncates, so a second call for the same path replaces the whole content. A short
    // write counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Where the settings live without the usual environment, and what the clock
// holds of them after reading them once at start-up.
class TestSettingsHome : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void homeFolder_data();
    void homeFolder();
    void noHomeAtAllReadsAndWritesNothing();
    void afterTheStartReadsComeFromWhatWasReadAndWritten();
    void changesLandInTheirOrder();

private:
    QByteArray m_home;
    QByteArray m_config;
    QByteArray m_cache;
};

void TestSettingsHome::initTestCase()
{
    m_home = qgetenv("HOME");
    m_config = qgetenv("XDG_CONFIG_HOME");
    m_cache = qgetenv("XDG_CACHE_HOME");
}

void TestSettingsHome::cleanup()
{
    qputenv("HOME", m_home);
    qputenv("XDG_CONFIG_HOME", m_config);
    qputenv("XDG_CACHE_HOME", m_cache);
}

void TestSettingsHome::homeFolder_data()
{
    // "<db>": the home folder of the user database.
    QTest::addColumn<QVariant>("home");
    QTest::addColumn<QVariant>("config");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("cache");
    QTest::newRow("HOME") << QVariant(u"/home/u"_s) << QVariant() << u"/home/u/.config/Pikora/Pikora.ini"_s
                          << u"/home/u/.cache"_s;
    // XDG_CONFIG_HOME moves just the settings; the cache still follows HOME.
    QTest::newRow("HOME and XDG_CONFIG_HOME") << QVariant(u"/home/u"_s) << QVariant(u"/conf"_s)
                                              << u"/conf/Pikora/Pikora.ini"_s << u"/home/u/.cache"_s;
    QTest::newRow("no HOME") << QVariant() << QVariant() << u"<db>/.config/Pikora/Pikora.ini"_s << u"<db>/.cache"_s;
    QTest::newRow("empty HOME") << QVariant(QString()) << QVariant() << u"<db>/.config/Pikora/Pikora.ini"_s
                                << u"<db>/.cache"_s;
    // A relative HOME counts as no HOME: the path comes from the user database and is not resolved
    // against the working directory.
    QTest::newRow("relative HOME") << QVariant(u"home/u"_s) << QVariant() << u"<db>/.config/Pikora/Pikora.ini"_s
                                   << u"<db>/.cache"_s;
    QTest::newRow("no HOME, XDG_CONFIG_HOME") << QVariant() << QVariant(u"/conf"_s) << u"/conf/Pikora/Pikora.ini"_s
                                              << u"<db>/.cache"_s;
}

void TestSettingsHome::homeFolder()
{
    QFETCH(QVariant, home);
    QFETCH(QVariant, config);
    QFETCH(QString, settings);
    QFETCH(QString, cache);
    const QString db = databaseHome();
    if (db.isEmpty() || !QDir::isAbsolutePath(db))
        QSKIP("this user has no home folder in the user database");
    // cleanPath() drops a trailing slash, so an entry "/home/u/" expects "/home/u/.config" and not
    // "/home/u//.config".
    settings.replace(u"<db>"_s, QDir::cleanPath(db));
    cache.replace(u"<db>"_s, QDir::cleanPath(db));
    setVariable("HOME", home);
    setVariable("XDG_CONFIG_HOME", config);
    // A cache folder set in the environment of the test run would otherwise take the place of the
    // one expected here.
    qunsetenv("XDG_CACHE_HOME");

    QCOMPARE(IniSettingsFile::defaultPath().value_or(QString()), settings);
    QCOMPARE(XdgPaths::cacheHome().value_or(QString()), cache);
}

void TestSettingsHome::noHomeAtAllReadsAndWritesNothing()
{
    if (!AsUser::isRoot())
        QSKIP("a user without an entry in the user database needs root");
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CACHE_HOME");
    // QVERIFY cannot be used in a function that returns a value, so each failed step has its own
    // number and 0 means that all steps held.
    const int result = AsUser::run(AsUser::kFirst, [] {
        if (::getpwuid(::geteuid()))
            return 1;
        const std::optional<QString> path = IniSettingsFile::defaultPath();
        if (path || XdgPaths::cacheHome())
            return 2;
        IniSettingsFile file(path);
        if (file.load() || !file.write(u"Form"_s, u"Pic"_s, u"/p.png"_s) || file.read(u"Form"_s, u"Pic"_s))
            return 3;
        // An empty home joined with "/.config" would end up in the root folder; 4 reports that.
        return QFileInfo::exists(u"/.config"_s) ? 4 : 0;
    });
    QCOMPARE(result, 0);
}

void TestSettingsHome::afterTheStartReadsComeFromWhatWasReadAndWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Pikora/Pikora.ini"_s);
    QVERIFY(writeFile(path, "[Form]\nPic=/p/old.png\n[Alarm]\nTime=07:00:00\n"));
    IniSettingsFile file(path);
    QVERIFY(file.load());
    QCOMPARE(file.read(u"Form"_s, u"Pic"_s), u"/p/old.png"_s);

    // Read once: what another program writes later is not read again.
    QVERIFY(writeFile(path, "[Form]\nPic=/p/other.png\n"));
    // The rewritten file has no Alarm section at all, so the time checked next can come only from
    // the first reading.
    QCOMPARE(file.read(u"Form"_s, u"Pic"_s), u"/p/old.png"_s);
    QCOMPARE(file.read(u"Alarm"_s, u"Time"_s), u"07:00:00"_s);

    // What the clock writes is read back.
    QVERIFY_OK(file.write(u"Form"_s, u"Pic"_s, u"/p/new.png"_s));
    QCOMPARE(file.read(u"Form"_s, u"Pic"_s), u"/p/new.png"_s);

    // A failed write is not read back: the folder is taken by a file.
    QTemporaryDir blocked;
    const QString nowhere = blocked.filePath(u"file/Pikora.ini"_s);
    QVERIFY(writeFile(blocked.filePath(u"file"_s), "not a folder"));
    IniSettingsFile failing(nowhere);
    // A path that cannot exist still loads: a missing file counts as empty settings, and the
    // trouble shows at the write.
    QVERIFY(failing.load());
    QVERIFY(!failing.write(u"Form"_s, u"Pic"_s, u"/p/new.png"_s));
    QCOMPARE(failing.read(u"Form"_s, u"Pic"_s), std::nullopt);

    QVERIFY_OK(file.removeAll());
    QCOMPARE(file.read(u"Form"_s, u"Pic"_s), std::nullopt);
}

void TestSettingsHome::changesLandInTheirOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Pikora/Pikora.ini"_s);
    {
        // The inner scope destroys this object before the file is opened again below.
        IniSettingsFile file(path);
        QVERIFY(file.load());
        for (int i = 1; i <= 20; ++i)
            QVERIFY_OK(file.write(u"DspPoint"_s, u"Left"_s, QString::number(i)));
        QVERIFY_OK(file.removeAll());
        // If the removal landed last, Top would be missing; if one of the 20 earlier writes landed
        // after it, Left would be back.
        QVERIFY_OK(file.write(u"DspPoint"_s, u"Top"_s, u"5"_s));
    }
    // What the end of the program waited for, in order: the removal, then the last change.
    IniSettingsFile after(path);
    QCOMPARE(after.read(u"DspPoint"_s, u"Top"_s), u"5"_s);
    QCOMPARE(after.read(u"DspPoint"_s, u"Left"_s), std::nullopt);
}

QTEST_GUILESS_MAIN(TestSettingsHome)
#include "tst_settings_home.moc"
