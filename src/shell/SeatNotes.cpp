#include "shell/SeatNotes.h"

#include <QMessageBox>

namespace shell {

void SeatNotes::stop()
{
    delete m_watch;
    m_watch = nullptr;
}

SeatNotes &seatNotes()
{
    static SeatNotes notes;
    return notes;
}

void showSeatNote(QWidget *window, const QString &text)
{
    auto *note = window->findChild<QMessageBox *>(QStringLiteral("seatNote"), Qt::FindDirectChildrenOnly);
    if (!note) {
        note = new QMessageBox(QMessageBox::Information, window->windowTitle(), text, QMessageBox::Ok, window);
        note->setObjectName(QStringLiteral("seatNote"));
        note->setWindowModality(Qt::NonModal);
        note->setModal(false);
    }
    note->setText(text);
    note->show();
}

} // namespace shell
