#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace shell {

// What other seats on the same server change, for the windows that show it.
// Quiet on a seat that uses the file: nothing is watched there.
class SeatNotes : public QObject
{
    Q_OBJECT

public:
    // Starts listening to the server; a server that will not listen leaves
    // the windows without notes and nothing else changes.
    void watchServer(const QString &conninfo);
    void stop();

signals:
    // table: teacher, subject, trclass or classarray; classCode for a class's rows.
    void changed(const QString &table, const QString &classCode);

private:
    QObject *m_watch = nullptr;
};

SeatNotes &seatNotes();

// A note beside the window that does not stop it (the window goes on as it
// is and reloads nothing); one at a time per window, the latest text shown.
void showSeatNote(QWidget *window, const QString &text);

} // namespace shell
