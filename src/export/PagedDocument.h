#pragma once

#include "export/ExportFile.h"

#include <QFont>
#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace exporting {

// A document printed as pages: a class or teacher timetable, many of them
// as one batch, the whole-school sheet. The one preview, the printer and
// the PDF file all draw it through this, page by page, so that a page looks
// the same wherever it goes and no page need be held as a picture.
class PagedDocument
{
public:
    virtual ~PagedDocument() = default;

    // The paper, orientation and margins the document is laid out for; a
    // preview, a printer and a PDF start with it.
    virtual QPageLayout pageLayout() const = 0;
    // The print job's name.
    virtual QString documentName() const = 0;
    // The PDF's title and the preview's caption.
    virtual QString title() const = 0;
    // Dots per inch of its PDF: text is fitted to the device, so a document
    // keeps the resolution its pages were measured at.
    virtual int pdfResolution() const { return 1200; }

    // Pages on the given paper: the preview's page setup may choose another
    // than the document's own.
    virtual int pageCount(const QPageLayout &paper) const = 0;
    // Paints one page (0-based) with the painter's origin at the paper's top
    // left corner, in the units of the painter's device, on the paper that
    // device has (see paperOf).
    virtual void paintPage(int page, QPainter &painter) const = 0;

protected:
    // The paper of a printer or PDF writer, else the document's own.
    QPageLayout paperOf(const QPaintDevice *device) const;
};

// The face the school's sheets print in (the cover sheet, the whole-school
// sheet), smoothed so that small sizes stay legible on paper.
QFont sheetFont(qreal pointSize, bool bold = false);

enum class PaintOutcome { Painted, Cancelled, Failed };

// Every page in order onto a printer or PDF writer, honouring the paper it
// has. The progress is told before each page and once at the end, and may
// stop the document.
PaintOutcome paintDocument(QPagedPaintDevice &device, const PagedDocument &document, const Progress &progress = {});

// The document as one PDF file, streamed page by page; cancelled or failed,
// nothing is written and a file already there stays as it was.
ExportResult writePdf(const PagedDocument &document, const QString &path, const Progress &progress = {});

} // namespace exporting
