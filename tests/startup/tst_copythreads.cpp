// The day's copy runs on a thread of its own: threads that did the copy's
// work end cleanly, however many and however often. On Windows each such
// thread used to crash as it ended, once it had matched a file name against
// a pattern, as the copy does when it looks for work a cut-off copy left.
#include "backup/Backup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

class TestCopyThreads : public QObject
{
    Q_OBJECT

private slots:
    void threadsThatLookedForLeftoversEndCleanly()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir dir(folder.path());
        // A copy's leftover from long ago, one still being written, and files
        // of the office's own that only look alike.
        const QString old = dir.filePath(QStringLiteral(".dataUse.mdb.ab12CD.part"));
        const QString fresh = dir.filePath(QStringLiteral(".dataUse.mdb.xy34ZW.part"));
        for (const QString &name : {old, fresh, dir.filePath(QStringLiteral("dataUse.mdb")),
                                    dir.filePath(QStringLiteral("dataUse.mdb.ab12CD.part")),
                                    dir.filePath(QStringLiteral("notes.txt"))}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The old one untouched for an hour, long enough to count as cut off.
        {
            QFile file(old);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }

        std::atomic<int> removedOld{0}, removedOther{0};
        for (int round = 0; round < 20; ++round) {
            std::vector<std::thread> threads;
            for (int t = 0; t < 8; ++t) {
                threads.emplace_back([&] {
                    for (int k = 0; k < 10; ++k) {
                        for (const QString &gone : backup::removeLeftoverParts(dir.path()))
                            ++(gone == old ? removedOld : removedOther);
                    }
                });
            }
            for (std::thread &thread : threads)
                thread.join();
        }
        QCOMPARE(removedOld.load(), 1);
        QCOMPARE(removedOther.load(), 0);
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(fresh));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("dataUse.mdb.ab12CD.part"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("notes.txt"))));
    }
};

QTEST_GUILESS_MAIN(TestCopyThreads)
#include "tst_copythreads.moc"
