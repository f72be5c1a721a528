#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

// Types as a user would: keys for Latin text, an input method's commit for
// Chinese characters.
inline void typeAsUser(QWidget *edit, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(edit, ch.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QCoreApplication::sendEvent(edit, &commit);
        }
    }
}

// Replaces a box's text: select all, delete, type.
inline void retypeAsUser(QWidget *edit, const QString &text)
{
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    typeAsUser(edit, text);
}

inline void typeInto(QComboBox *combo, const QString &text)
{
    typeAsUser(combo->lineEdit(), text);
}

inline void retype(QComboBox *combo, const QString &text)
{
    retypeAsUser(combo->lineEdit(), text);
}
