#include "export/PagedDocument.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace exporting {

namespace {

// Hands the PDF writer's bytes to the file and remembers a write the file
// refused. The PDF writer stops writing at the first refusal and says
// nothing, and the file, whose buffer went with the refusal, ends where its
// last accepted write ended: cut short, yet as long as it claims.
class RefusalWatch : public QIODevice
{
public:
    explicit RefusalWatch(QSaveFile &file)
        : m_file(file)
    {
        open(QIODevice::WriteOnly);
    }

    bool isSequential() const override { return true; }
    bool refused() const { return m_refused; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 written = m_file.write(data, length);
        if (written != length)
            m_refused = true;
        return written;
    }

private:
    QSaveFile &m_file;
    bool m_refused = false;
};

} // namespace

QFont sheetFont(qreal pointSize, bool bold)
{
    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QPageLayout PagedDocument::paperOf(const QPaintDevice *device) const
{
    if (const auto *paged = dynamic_cast<const QPagedPaintDevice *>(device))
        return paged->pageLayout();
    return pageLayout();
}

PaintOutcome paintDocument(QPagedPaintDevice &device, const PagedDocument &document, const Progress &progress)
{
    QPainter painter;
    if (!painter.begin(&device))
        return PaintOutcome::Failed;
    // The painter of a printer or PDF writer starts at the printable area;
    // the documents measure from the paper's corner.
    const QPageLayout paper = device.pageLayout();
    painter.translate(paper.fullRectPixels(device.logicalDpiX()).topLeft()
                      - paper.paintRectPixels(device.logicalDpiX()).topLeft());
    const int total = document.pageCount(paper);
    for (int page = 0; page < total; ++page) {
        if (!keepGoing(progress, page, total)) {
            painter.end();
            return PaintOutcome::Cancelled;
        }
        if (page > 0)
            device.newPage();
        document.paintPage(page, painter);
    }
    keepGoing(progress, total, total);
    return painter.end() ? PaintOutcome::Painted : PaintOutcome::Failed;
}

ExportResult writePdf(const PagedDocument &document, const QString &path, const Progress &progress)
{
    return writeAtomically(path, [&](QSaveFile &file) {
        RefusalWatch watch(file);
        QPdfWriter writer(&watch);
        writer.setTitle(document.title());
        writer.setCreator(QStringLiteral("Tarnwell"));
        writer.setResolution(document.pdfResolution());
        writer.setPageLayout(document.pageLayout());
        switch (paintDocument(writer, document, progress)) {
        case PaintOutcome::Painted:
            if (watch.refused())
                break;
            return ExportResult::written(path);
        case PaintOutcome::Cancelled:
            return ExportResult::cancelledAt(path);
        case PaintOutcome::Failed:
            break;
        }
        return ExportResult::failed(path, cannotWriteMessage(path, file));
    });
}

} // namespace exporting
