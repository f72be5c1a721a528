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

#include <memory>
#include <thread>
#include <vector>

class TestCopyThreads : public QObject
{
    Q_OBJECT

private slots:
    void threadsThatLookedForLeftoversEndCleanly()
    {
        // One folder per thread, as each copy has its program's folder.
        constexpr int kThreads = 8;
        std::vector<std::unique_ptr<QTemporaryDir>> folders;
        for (int t = 0; t < kThreads; ++t) {
            folders.push_back(std::make_unique<QTemporaryDir>());
            QVERIFY(folders.back()->isValid());
            const QDir dir(folders.back()->path());
            // A copy's leftover from long ago, one still being written, and
            // files of the office's own that only look alike.
            for (const QString &name : {QStringLiteral(".dataUse.mdb.ab12CD.part"), QStringLiteral(".dataUse.mdb.xy34ZW.part"),
                                        QStringLiteral("dataUse.mdb"), QStringLiteral("dataUse.mdb.ab12CD.part"),
                                        QStringLiteral("notes.txt")}) {
                QFile file(dir.filePath(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
            // The old one untouched for an hour, long enough to count as cut off.
            QFile old(dir.filePath(QStringLiteral(".dataUse.mdb.ab12CD.part")));
            QVERIFY(old.open(QIODevice::ReadWrite));
            QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }

        std::vector<QStringList> removed(kThreads);
        for (int round = 0; round < 20; ++round) {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&, t] {
                    for (int k = 0; k < 10; ++k)
                        removed[t] << backup::removeLeftoverParts(folders[t]->path());
                });
            }
            for (std::thread &thread : threads)
                thread.join();
        }
        for (int t = 0; t < kThreads; ++t) {
            const QDir dir(folders[t]->path());
            QCOMPARE(removed[t], QStringList{dir.filePath(QStringLiteral(".dataUse.mdb.ab12CD.part"))});
            QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden, QDir::Name),
                     (QStringList{QStringLiteral(".dataUse.mdb.xy34ZW.part"), QStringLiteral("dataUse.mdb"),
                                  QStringLiteral("dataUse.mdb.ab12CD.part"), QStringLiteral("notes.txt")}));
        }
    }
};

QTEST_GUILESS_MAIN(TestCopyThreads)
#include "tst_copythreads.moc"
