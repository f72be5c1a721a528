#include "TestMain.h"

#include "shell/WorkProgress.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

using shell::WorkProgress;

// The shared progress dialog of long work: hidden while the work is quick,
// then showing how far it has come, stopped by 取消 or Esc.
class TestWorkProgress : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        WorkProgress::setShowAfter(400);
        WorkProgress::setStepObserver({});
    }

    void quickWorkShowsNothing()
    {
        QWidget window;
        window.show();
        WorkProgress::setShowAfter(60 * 60 * 1000);
        WorkProgress progress(&window, QStringLiteral("正在读取…"));
        const auto step = progress.callback();
        for (int done = 0; done <= 5; ++done)
            QVERIFY(step(done, 5));
        QVERIFY(!progress.dialog());
        QVERIFY(!progress.wasCancelled());
    }

    void dueWorkShowsItsProgressAndStopsWhenCancelled_data()
    {
        QTest::addColumn<bool>("byKey"); // Esc, or a click on 取消
        QTest::newRow("取消 clicked") << false;
        QTest::newRow("Esc pressed") << true;
    }

    void dueWorkShowsItsProgressAndStopsWhenCancelled()
    {
        QFETCH(bool, byKey);
        QWidget window;
        window.setWindowTitle(QStringLiteral("全校重课一览"));
        window.show();
        WorkProgress::setShowAfter(0);
        int cancelledAt = -1;
        WorkProgress::setStepObserver([&](WorkProgress &progress, int done, int total) {
            QProgressDialog *dialog = progress.dialog();
            QVERIFY(dialog);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->maximum(), total);
            QCOMPARE(dialog->value(), done);
            if (done != 3)
                return;
            cancelledAt = done;
            if (byKey) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                auto *cancel = dialog->findChild<QPushButton *>();
                QVERIFY(cancel);
                QCOMPARE(cancel->text(), QStringLiteral("取消"));
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        });
        WorkProgress progress(&window, QStringLiteral("正在读取全校重课…"));
        QList<bool> answers;
        for (int done = 0; done <= 6; ++done)
            answers << progress.step(done, 6);
        QCOMPARE(cancelledAt, 3);
        QCOMPARE(answers, (QList<bool>{true, true, true, false, false, false, false}));
        QVERIFY(progress.wasCancelled());
        QCOMPARE(progress.dialog()->labelText(), QStringLiteral("正在读取全校重课…"));
        QCOMPARE(progress.dialog()->windowTitle(), QStringLiteral("全校重课一览"));
        QVERIFY(progress.dialog()->isModal());
    }

    void theDialogGoesWithTheWork()
    {
        QWidget window;
        window.show();
        WorkProgress::setShowAfter(0);
        QPointer<QProgressDialog> dialog;
        {
            WorkProgress progress(&window, QStringLiteral("正在读取…"));
            QVERIFY(progress.step(1, 2));
            dialog = progress.dialog();
            QVERIFY(dialog && dialog->isVisible());
        }
        QVERIFY(!dialog || !dialog->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
    }
};

TARNWELL_TEST_MAIN(TestWorkProgress)
#include "tst_workprogress.moc"
