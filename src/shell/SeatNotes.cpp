#include "shell/SeatNotes.h"

#include "data/pg/ChangeWatch.h"
#include "data/pg/PgError.h"

#include <QMessageBox>

namespace shell {

void SeatNotes::watchServer(const QString &conninfo)
{
    stop();
    try {
        auto *watch = new pg::ChangeWatch(conninfo, this);
        connect(watch, &pg::ChangeWatch::changed, this, &SeatNotes::changed);
        m_watch = watch;
    } catch (const pg::PgError &) {
    }
}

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
