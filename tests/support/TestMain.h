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
