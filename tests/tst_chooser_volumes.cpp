// The drives that the file choosers offer, and whether a drive is ready.
#include "support/Barrier.h"
#include "support/FakeVolumes.h"
#include "support/TestEnvironment.h"

#include "platform/volumes/MountedVolumes.h"
#include "platform/volumes/VolumeReadyCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Checks that mount table text becomes the list of drive roots, and that a check on one root
// answers through a signal whether it is ready. The parsing tests feed literal lines to a static
// function, so they do not depend on the machine. The readiness tests run the check on real paths
// in a shared temporary folder, then on a fake volume held at a gate, where the time limit has to
// give the answer.
class TestChooserVolumes : public QObject {
    Q_OBJECT

private slots:
    void mountLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("drive"); // empty: not a drive
        QTest::newRow("local disk") << "30 28 8:2 / /home rw,relatime shared:2 - ext4 /dev/sda2 rw"_ba << u"/home"_s;
        // The doubled backslash leaves the four characters \040 in the line. They are octal 40,
        // the code 32 of a blank, which the parser must turn back into one.
        QTest::newRow("removable medium with a blank in its name")
                << "41 28 8:17 / /media/u/USB\\040STICK rw,nosuid - vfat /dev/sdb1 rw,uid=1000"_ba
                << u"/media/u/USB STICK"_s;
        // The separator "-" directly follows the mount options here, whereas the first row has
        // shared:2 in between, so type and source must be found from the separator and not by a
        // fixed position.
        QTest::newRow("no optional fields") << "50 28 179:1 / /mnt/card rw - exfat /dev/mmcblk0p1 rw"_ba
                                            << u"/mnt/card"_s;
        QTest::newRow("proc") << "22 28 0:21 / /proc rw,relatime - proc proc rw"_ba << QString();
        QTest::newRow("sysfs") << "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw"_ba << QString();
        QTest::newRow("devtmpfs") << "24 28 0:6 / /dev rw - devtmpfs udev rw,size=1k"_ba << QString();
        QTest::newRow("tmpfs") << "26 24 0:24 / /run/user/1000 rw - tmpfs tmpfs rw"_ba << QString();
        QTest::newRow("overlay") << "60 28 0:50 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw"_ba
                                 << QString();
        QTest::newRow("nfs") << "70 28 0:60 / /mnt/nfs rw - nfs4 server:/export rw,addr=10.0.0.1"_ba << QString();
        QTest::newRow("cifs") << "71 28 0:61 / /mnt/smb rw - cifs //server/share rw"_ba << QString();
        QTest::newRow("sshfs") << "72 28 0:62 / /mnt/ssh rw - fuse.sshfs user@host:/ rw"_ba << QString();
        // The source begins with /dev/ like a local disk's, so the type has to rule this one out.
        QTest::newRow("network type with a device-like source")
                << "73 28 0:63 / /mnt/remote rw - fuse.sshfs /dev/fuse rw"_ba << QString();
        QTest::newRow("snap image") << "80 28 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro"_ba << QString();
        // Without the separator there is neither type nor source to judge by.
        QTest::newRow("cut short") << "90 28 8:3 / /data rw"_ba << QString();
    }
    void mountLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, drive);
        const QStringList roots = MountedVolumes::rootsFromMountInfo(line);
        QCOMPARE(roots.value(0), u"/"_s);
        // value(1) gives an empty string when the list holds only "/", which matches the rows that
        // expect no drive.
        QCOMPARE(roots.value(1), drive);
        QVERIFY(roots.size() <= 2);
    }

    void rootFirstThenSortedOnce()
    {
        // "/" and "/home" each occur twice and must come out once. The expected order ignores
        // case: by character code "/Media" would precede "/home", since M is 77 and h is 104.
        const QByteArray table = "21 1 0:40 / / rw - overlay overlay rw\n"
                                 "30 21 8:2 / /srv/Zeta rw - ext4 /dev/sda2 rw\n"
                                 "31 21 8:3 / /home rw - ext4 /dev/sda3 rw\n"
                                 "32 21 8:4 / /Media rw - xfs /dev/sda4 rw\n"
                                 "33 21 8:5 / /home rw - ext4 /dev/sda5 rw\n"
                                 "34 21 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                 "\n"_ba;
        QCOMPARE(MountedVolumes::rootsFromMountInfo(table),
                 (QStringList{u"/"_s, u"/home"_s, u"/Media"_s, u"/srv/Zeta"_s}));
    }

    void rootsOfThisMachine()
    {
        const QStringList roots = MountedVolumes().roots();
        QCOMPARE(roots.value(0), u"/"_s);
        QCOMPARE(roots.count(u"/"_s), 1);
        for (const QString &root : roots)
            QVERIFY2(QFileInfo(root).isDir(), qPrintable(root));
    }

    void ready_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("ready");
        QTest::newRow("root") << u"/"_s << true;
        // Only the path is formed here; ready() creates the folder and the file before it starts
        // the check.
        QTest::newRow("empty folder") << m_dir.filePath(u"empty"_s) << true;
        QTest::newRow("missing") << m_dir.filePath(u"missing"_s) << false;
        QTest::newRow("a file") << m_dir.filePath(u"file.txt"_s) << false;
    }
    void ready()
    {
        QFETCH(QString, root);
        QFETCH(bool, ready);
        QVERIFY(QDir(m_dir.path()).mkpath(u"empty"_s));
        QFile file(m_dir.filePath(u"file.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const MountedVolumes volumes;
        VolumeReadyCheck check(volumes, nullptr);
        QSignalSpy answered(&check, &VolumeReadyCheck::answered);
        check.start(root);
        // wait() counts only signals that arrive while it runs, so an answer emitted inside
        // start() would fail the test.
        QVERIFY(answered.wait());
        QCOMPARE(answered.takeFirst(), (QVariantList{root, ready}));
    }

    void volumeThatHangsIsNotReadyInTime()
    {
        const int threads = Barrier::threadCount();
        const QString hung = u"/mnt/hung"_s;
        FakeVolumes volumes({u"/"_s, hung});
        volumes.slow.insert(hung);
        VolumeReadyCheck check(volumes, nullptr, 50ms);
        QSignalSpy answered(&check, &VolumeReadyCheck::answered);
        check.start(hung);
        QVERIFY(volumes.gate.arrived(hung));
        // Passes also if the answer came before this line, which wait() would miss.
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.takeFirst(), (QVariantList{hung, false}));
        // The check's own answer, once it comes, is not delivered.
        volumes.gate.open();
        // The emptiness test below means something only once the extra threads have ended;
        // takeFirst() emptied the spy, so a second answer would show.
        QVERIFY(Barrier::threadsEndedDownTo(threads));
        QVERIFY(answered.isEmpty());
    }

private:
    QTemporaryDir m_dir;
};

PIKORA_TEST_MAIN(TestChooserVolumes)
#include "tst_chooser_volumes.moc"
