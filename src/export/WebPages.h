#pragma once

#include "cover/Cover.h"
#include "export/ExportFile.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace db {
class Connection;
}

namespace exporting {

class SchoolTimetable;

// One day's covers as the web pages list them.
struct CoverDay
{
    QDate date;
    QList<cover::Assignment> covers; // by period, then class order
};

// The day's covers through cover::CoverStore when the database holds its
// tables; nullopt without them (no page of covers then). Throws db::DbError.
std::optional<CoverDay> coversOfDay(db::Connection &connection, const QDate &date);

// What a folder chosen for the pages holds already.
enum class WebFolder {
    Missing,  // nothing there: the pages make it
    Empty,    // an empty folder
    WebPages, // pages this program wrote before, and nothing else
    Other,    // anything else: never replaced
};
WebFolder webFolderState(const QString &folder);

// The folder the pages go in, inside the folder the user chooses.
inline QString webFolderName() { return QStringLiteral("课程表网页"); }

// The school's timetables as a folder of static HTML pages, for the
// school's website or a shared folder: index.html, one page per class in
// the class order (class-001.html, …), one per teacher with lessons in
// staff order (teacher-001.html, …) and, given the day's covers,
// covers.html. Names are numbered, never taken from a name; every name is
// text on the page, whatever characters it holds. No script: any browser
// shows them, and each prints on one page (A4 landscape).
//
// The pages are written in a temporary folder beside the target, each file
// as writeAtomically writes one, checked, and the folder renamed into
// place. A folder already there is replaced only when replace is true and
// it is Empty or WebPages; otherwise the export fails. Cancelled or failed,
// nothing is left behind and the target is as it was.
ExportResult writeWebPages(const SchoolTimetable &school, const std::optional<CoverDay> &covers,
                           const QString &folder, bool replace, const Progress &progress = {});

// Text as HTML shows it literally: markup characters as references, and
// the characters HTML does not allow in a document (control characters,
// lone surrogates, non-characters) as U+FFFD.
QString htmlText(const QString &text);

} // namespace exporting
