#pragma once

#include "shell/Appearance.h"
#include "shell/Forms.h"

#include <QApplication>
#include <QtTest>

// Drops every window the registry holds and lets deferred deletes run.
inline void discardAllWindows()
{
    shell::forms().discardAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Types text into a widget as a keyboard would, including text QTest's
// keyClicks cannot (Chinese, emoji): one key event per character.
inline void typeText(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString character(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            character += text.at(++i);
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, character, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, character, Qt::NoModifier);
    }
}

// Like QTEST_MAIN, with the program's look and font substitutions in place.
#define TARNWELL_TEST_MAIN(TestClass)                                                                              \
    int main(int argc, char *argv[])                                                                               \
    {                                                                                                              \
        QApplication app(argc, argv);                                                                              \
        QApplication::setQuitOnLastWindowClosed(false);                                                            \
        shell::setupAppearance(app);                                                                               \
        TestClass test;                                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
        return QTest::qExec(&test, argc, argv);                                                                    \
    }
