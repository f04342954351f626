/*
 * Checks the single-instance lock with real files and processes: how its name follows the display,
 * what may already lie at its path, and where it goes when the runtime folder is unusable or other
 * users hold its names in the temporary folder. The environment steers all of this, so init() sets
 * it afresh around a new folder, and tests that need other values change them before they make a
 * SingleInstance. The last test needs root, since it prepares files for two users and then starts
 * the clock under the uid of one of them.
 */
#include "support/AsUser.h"

#include "platform/settingsfile/IniSettingsFile.h"
#include "platform/instance/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The instance lock's name and states, and the XDG folders it and the
// settings file are found in.
class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around each data row, not just each function, so rows
    // cannot see each other's files.
    void init();
    void cleanup();

    void displayKey_data();
    void displayKey();
    void lockStates_data();
    void lockStates();
    void heldByAnotherProcess();
    void relativeXdgFoldersAreIgnored_data();
    void relativeXdgFoldersAreIgnored();
    void anotherUserInTheTemporaryFolder_data();
    void anotherUserInTheTemporaryFolder();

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
    // emplace() first destroys the folder of the row before, which removes it with its contents,
    // and then makes a new one.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path()));
    // The display is part of the lock's name. A fixed one keeps the name that the last test spells
    // out valid on any host.
    qputenv("DISPLAY", ":7.0");
    qunsetenv("WAYLAND_DISPLAY");
}

void TestSingleInstance::cleanup()
{
    // A variable that was unset was saved as an empty array and comes back set but empty, which
    // the "empty" row below expects to count as no folder.
    qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    qputenv("XDG_CONFIG_HOME", m_savedConfig);
}

void TestSingleInstance::displayKey_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("key");
    QTest::newRow("local") << u":0"_s << QString() << u":0"_s;
    // The number after the dot is a screen of the same display, so :0.0 and :0.1 must share one
    // lock.
    QTest::newRow("screen left out") << u":0.0"_s << QString() << u":0"_s;
    QTest::newRow("other screen") << u":0.1"_s << QString() << u":0"_s;
    // "unix" before the colon names the local display, so it must give the same key as :0.
    QTest::newRow("unix socket") << u"unix:0.0"_s << QString() << u":0"_s;
    QTest::newRow("host") << u"example.org:10.0"_s << QString() << u"example.org:10"_s;
    QTest::newRow("protocol") << u"tcp/example.org:10"_s << QString() << u"example.org:10"_s;
    QTest::newRow("other display") << u":1"_s << QString() << u":1"_s;
    // With both set, the X display decides; the Wayland name counts only when DISPLAY is empty,
    // and then gets a prefix.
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
    // Protects the host: if the path lay outside the test's folder, the steps below would write
    // into the user's real runtime folder.
    QVERIFY(path.startsWith(m_dir->path()));
    QFile file(path);
    if (state == u"empty" || state == u"pid" || state == u"read-only") {
        QVERIFY(file.open(QIODevice::WriteOnly));
        // What an old file says must not matter: a pid left in it does not mean that the lock is
        // held.
        if (state == u"pid")
            file.write("4194305\nhost\n");
        file.close();
        // flock() needs no write access, so a file its owner may only read can still be locked.
        if (state == u"read-only")
            QVERIFY(file.setPermissions(QFile::ReadOwner));
    } else if (state == u"folder") {
        QVERIFY(QDir().mkpath(path));
    }

    // Held by pointer so that it can be destroyed while the second instance still exists.
    auto first = std::make_unique<SingleInstance>();
    // Succeeds in the "folder" row too: where no lock can be had, the clock starts unguarded
    // instead of not at all.
    QVERIFY(first->tryAcquire());
    SingleInstance second;
    // flock() locks belong to the open file and not to the process, so two instances in one
    // process conflict as two processes would.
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
    // A started process may not have the lock yet, so this asks until it is refused. A try that
    // succeeds gives the lock back when its temporary goes, which lets flock(1) take it.
    QTRY_VERIFY_WITH_TIMEOUT(!SingleInstance().tryAcquire(), 10000);
    // The refusal has to be seen before the five seconds of sleep end, since flock(1) then exits
    // and the lock goes with it.
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(SingleInstance().tryAcquire(), 10000);
}

void TestSingleInstance::relativeXdgFoldersAreIgnored_data()
{
    QTest::addColumn<QByteArray>("runtime");
    QTest::addColumn<QByteArray>("config");
    QTest::newRow("relative") << QByteArray("run") << QByteArray("conf");
    // A path starting with a dot is as relative as a bare name; the XDG base directory
    // specification accepts only absolute ones, so the defaults apply.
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
    // A missing path becomes an empty text, so the comparison below fails with a message instead
    // of reading an empty optional.
    const QString settings = IniSettingsFile::defaultPath().value_or(QString());
    // In a folder of the user's own in the temporary folder.
    QCOMPARE(QFileInfo(lock).absolutePath(),
             QDir(QDir::tempPath()).absolutePath() + u"/pikora-"_s + QString::number(::geteuid()));
    QCOMPARE(settings, QDir::homePath() + u"/.config/Pikora/Pikora.ini"_s);
}

void TestSingleInstance::anotherUserInTheTemporaryFolder_data()
{
    // What another user (or a mistake) put where the lock's folder belongs
    // in a shared temporary folder, before the victim's first start.
    QTest::addColumn<QString>("attack");
    QTest::newRow("nothing") << u"nothing"_s;
    QTest::newRow("a file of another user, locked") << u"file"_s;
    QTest::newRow("a FIFO") << u"fifo"_s;
    QTest::newRow("a link to the victim's file") << u"link to file"_s;
    QTest::newRow("a link to the victim's folder") << u"link to folder"_s;
    QTest::newRow("a folder of another user, with a locked lock file") << u"folder"_s;
    QTest::newRow("the victim's folder, writable by all") << u"open folder"_s;
    QTest::newRow("every name but the last taken") << u"all but one"_s;
    QTest::newRow("every name taken") << u"all"_s;
}

void TestSingleInstance::anotherUserInTheTemporaryFolder()
{
    if (!AsUser::isRoot())
        QSKIP("acting as two users needs root");
    QFETCH(QString, attack);
    const uid_t victim = AsUser::kFirst;
    const uid_t attacker = AsUser::kSecond;
    // A temporary folder like /tmp: anyone may make files, only their owner removes them.
    const QString tmp = m_dir->filePath(u"tmp"_s);
    QVERIFY(QDir().mkpath(tmp));
    // Set apart from the creation because the umask would cut the mode; the leading 1 is the
    // sticky bit.
    QCOMPARE(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
    // The victim's own file and folder that a link may point to.
    const QString home = m_dir->filePath(u"home"_s);
    const QString victimFile = home + u"/Pikora.ini"_s;
    QVERIFY(QDir().mkpath(home));
    {
        QFile file(victimFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[DspPoint]\nWidth=2925\n");
    }
    QVERIFY(AsUser::give(home, victim));
    // QTemporaryDir makes its folder for its owner alone, so without this neither user could reach
    // what lies inside.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);

    // Each attack is made where the lock's folder belongs and where the lock
    // itself lay in the temporary folder before.
    const QString uid = QString::number(victim);
    // The display :7.0 from init() gives the key :7, and its colon is written as %3A in the file
    // name.
    const QString lockName = u"pikora-"_s + uid + u"-%3A7.lock"_s;
    std::vector<std::unique_ptr<QFile>> held; // the attacker's locks, held while the victim starts
    // A shared lock is enough to refuse an exclusive one. The file goes into the list so that it
    // stays open; closing it would drop the lock.
    const auto lockedFile = [&held](const QString &path) {
        auto file = std::make_unique<QFile>(path);
        const bool ok = file->open(QIODevice::ReadWrite) && ::flock(file->handle(), LOCK_SH) == 0;
        held.push_back(std::move(file));
        return ok;
    };
    for (const QString &base : {tmp + u"/pikora-"_s + uid, tmp + u'/' + lockName}) {
        const QByteArray path = QFile::encodeName(base);
        if (attack == u"file") {
            QVERIFY(lockedFile(base));
        } else if (attack == u"fifo") {
            QCOMPARE(::mkfifo(path.constData(), 0666), 0);
        } else if (attack == u"link to file") {
            QCOMPARE(::symlink(QFile::encodeName(victimFile).constData(), path.constData()), 0);
        } else if (attack == u"link to folder") {
            QCOMPARE(::symlink(QFile::encodeName(home).constData(), path.constData()), 0);
        } else if (attack == u"folder" || attack == u"open folder") {
            QCOMPARE(::mkdir(path.constData(), 0777), 0);
            // mkdir() applies the umask and chmod() does not, so only this makes the folder
            // writable by all.
            QCOMPARE(::chmod(path.constData(), 0777), 0);
            QVERIFY(lockedFile(base + u'/' + lockName));
            QVERIFY(AsUser::give(base, attack == u"folder" ? attacker : victim));
        } else if (attack == u"all but one") {
            // Only the folder has numbered substitutes, so the second base path is left out.
            if (base.endsWith(u".lock"))
                continue;
            QCOMPARE(::mkdir(path.constData(), 0700), 0);
            // The names are the plain one and then .1 up to .(kFolderNames - 1). If kFolderNames
            // were 4, the plain name, .1 and .2 would be taken and .3 left free.
            for (int i = 1; i < SingleInstance::kFolderNames - 1; ++i)
                QVERIFY(lockedFile(base + u'.' + QString::number(i)));
        } else if (attack == u"all") {
            if (base.endsWith(u".lock"))
                continue;
            // Index 0 stands for the plain name, and the loop runs one number past the last
            // substitute, so none is left free.
            for (int i = 0; i <= SingleInstance::kFolderNames; ++i) {
                const QString name = i == 0 ? base : base + u'.' + QString::number(i);
                QCOMPARE(::mkdir(QFile::encodeName(name).constData(), 0700), 0);
                QCOMPARE(::chown(QFile::encodeName(name).constData(), attacker, attacker), 0);
            }
        }
        // lchown() changes the link itself. chown() would follow it and give away the very file or
        // folder that must stay untouched.
        if (attack != u"nothing" && attack != u"open folder")
            QCOMPARE(::lchown(path.constData(), attacker, attacker), 0);
    }
    for (const auto &file : held) {
        if (attack != u"open folder")
            QCOMPARE(::fchown(file->handle(), attacker, attacker), 0);
    }
    // Taken after the preparations and before the start, so that a difference later can only come
    // from the start.
    struct stat victimBefore {};
    QCOMPARE(::stat(QFile::encodeName(victimFile).constData(), &victimBefore), 0);

    qunsetenv("XDG_RUNTIME_DIR");
    // QDir::tempPath() follows TMPDIR, which leads the lock into the prepared folder.
    qputenv("TMPDIR", QFile::encodeName(tmp));
    // With every name taken the lock goes to the settings folder, the victim's alone.
    const QString config = home + u"/config"_s;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    // Lies in home as well, so anything the start put there would show up in the listing at the
    // end.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + u"/cache"_s));
    // The victim starts twice: the first clock runs, guarded, and the second is refused.
    const bool everyNameTaken = attack == u"all";
    // The checks inside report by number: 1 the first start was refused, 2 the lock is no regular
    // file of the user's own, 3 a second start was let in, 4 the lock is in the wrong folder.
    const int result = AsUser::run(victim, [&] {
        SingleInstance first;
        if (!first.tryAcquire())
            return 1;
        struct stat st {};
        const QByteArray lock = QFile::encodeName(first.lockPath());
        // lstat() does not follow links, so a link at the lock's path is seen as a link and not as
        // the file it leads to.
        if (::lstat(lock.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            return 2;
        // Tested both ways: the settings folder must be used when every name is taken, and must
        // not be used otherwise.
        if (everyNameTaken != first.lockPath().startsWith(config + u"/Pikora/"_s))
            return 4;
        if (SingleInstance().tryAcquire())
            return 3;
        return 0;
    });
    // Comes before the comparison because a failing QCOMPARE returns at once, and cleanup() does
    // not reset TMPDIR.
    qunsetenv("TMPDIR");
    QCOMPARE(result, 0);

    // Nothing of the victim's changed, and no lock went there.
    struct stat victimAfter {};
    QCOMPARE(::stat(QFile::encodeName(victimFile).constData(), &victimAfter), 0);
    QCOMPARE(victimAfter.st_mtim.tv_nsec, victimBefore.st_mtim.tv_nsec);
    QCOMPARE(victimAfter.st_size, victimBefore.st_size);
    // The config folder may exist only where the lock had to go there; any other new entry, hidden
    // ones included, fails the comparison.
    const QStringList expected =
            everyNameTaken ? QStringList{u"Pikora.ini"_s, u"config"_s} : QStringList{u"Pikora.ini"_s}; // by name
    QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
