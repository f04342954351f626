#include "platform/settingsfile/IniSettingsFile.h"
#include "platform/system/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The instance lock's name and states, and the XDG folders it and the
// settings file are found in.
class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void displayKey_data();
    void displayKey();
    void lockStates_data();
    void lockStates();
    void heldByAnotherProcess();
    void relativeXdgFoldersAreIgnored_data();
    void relativeXdgFoldersAreIgnored();

private:
    std::optional<QTemporaryDir> m_dir;
    QByteArray m_savedRuntime;
    QByteArray m_savedConfig;
};

void TestSingleInstance::initTestCase()
{
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    m_savedConfig = qgetenv("XDG_CONFIG_HOME");
}

void TestSingleInstance::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path()));
    qputenv("DISPLAY", ":7.0");
    qunsetenv("WAYLAND_DISPLAY");
}

void TestSingleInstance::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    qputenv("XDG_CONFIG_HOME", m_savedConfig);
}

void TestSingleInstance::displayKey_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("key");
    QTest::newRow("local") << u":0"_s << QString() << u":0"_s;
    QTest::newRow("screen left out") << u":0.0"_s << QString() << u":0"_s;
    QTest::newRow("other screen") << u":0.1"_s << QString() << u":0"_s;
    QTest::newRow("unix socket") << u"unix:0.0"_s << QString() << u":0"_s;
    QTest::newRow("host") << u"example.org:10.0"_s << QString() << u"example.org:10"_s;
    QTest::newRow("protocol") << u"tcp/example.org:10"_s << QString() << u"example.org:10"_s;
    QTest::newRow("other display") << u":1"_s << QString() << u":1"_s;
    QTest::newRow("X before Wayland") << u":1"_s << u"wayland-0"_s << u":1"_s;
    QTest::newRow("Wayland alone") << QString() << u"wayland-0"_s << u"wayland:wayland-0"_s;
    QTest::newRow("none") << QString() << QString() << u"none"_s;
}

void TestSingleInstance::displayKey()
{
    QFETCH(QString, x);
    QFETCH(QString, wayland);
    QFETCH(QString, key);
    QCOMPARE(SingleInstance::displayKey(x, wayland), key);
}

void TestSingleInstance::lockStates_data()
{
    // What is at the lock's path before the start; whether the lock then
    // guards the clock (a second instance is refused).
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("guards");
    QTest::newRow("nothing") << u"nothing"_s << true;
    QTest::newRow("empty file") << u"empty"_s << true;
    QTest::newRow("old lock with a pid") << u"pid"_s << true;
    QTest::newRow("read-only file") << u"read-only"_s << true;
    QTest::newRow("folder") << u"folder"_s << false;
}

void TestSingleInstance::lockStates()
{
    QFETCH(QString, state);
    QFETCH(bool, guards);
    const QString path = SingleInstance().lockPath();
    QVERIFY(path.startsWith(m_dir->path()));
    QFile file(path);
    if (state == u"empty" || state == u"pid" || state == u"read-only") {
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (state == u"pid")
            file.write("4194305\nhost\n");
        file.close();
        if (state == u"read-only")
            QVERIFY(file.setPermissions(QFile::ReadOwner));
    } else if (state == u"folder") {
        QVERIFY(QDir().mkpath(path));
    }

    auto first = std::make_unique<SingleInstance>();
    QVERIFY(first->tryAcquire());
    SingleInstance second;
    QCOMPARE(second.tryAcquire(), !guards);
    // The lock goes with its holder.
    first.reset();
    QVERIFY(SingleInstance().tryAcquire());
}

void TestSingleInstance::heldByAnotherProcess()
{
    const QString path = SingleInstance().lockPath();
    // flock(1) itself holds the lock (-o: not its command), so killing it releases it.
    QProcess holder;
    holder.start(u"flock"_s, {u"-o"_s, path, u"sleep"_s, u"5"_s});
    QVERIFY(holder.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!SingleInstance().tryAcquire(), 10000);
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(SingleInstance().tryAcquire(), 10000);
}

void TestSingleInstance::relativeXdgFoldersAreIgnored_data()
{
    QTest::addColumn<QByteArray>("runtime");
    QTest::addColumn<QByteArray>("config");
    QTest::newRow("relative") << QByteArray("run") << QByteArray("conf");
    QTest::newRow("dot") << QByteArray(".") << QByteArray("./conf");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestSingleInstance::relativeXdgFoldersAreIgnored()
{
    QFETCH(QByteArray, runtime);
    QFETCH(QByteArray, config);
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("XDG_CONFIG_HOME", config);
    const QString lock = SingleInstance().lockPath();
    const QString settings = IniSettingsFile::defaultPath();
    QCOMPARE(QFileInfo(lock).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    QCOMPARE(settings, QDir::homePath() + u"/.config/Pikora/Pikora.ini"_s);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
