/*
 * Paints HTML documents one after another onto the pages of a single PDF, which goes to whatever
 * device the caller passes.
 */
#include "pdfpages.h"
#include "texts.h"

#include <QAbstractTextDocumentLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

QPageLayout PdfPages::layout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

bool PdfPages::write(QIODevice *out, const QString &title, const QList<QString> &documents,
                     QString &error)
{
    QPdfWriter writer(out);
    writer.setPageLayout(layout());
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("talvera %1").arg(QStringLiteral(TALVERA_VERSION)));
    QPainter painter;
    if (!painter.begin(&writer)) {
        error = Texts::Handover::pdfNotStarted();
        return false;
    }
    // The area inside the margins, in the writer's own pixels.
    const QRectF area = writer.pageLayout().paintRectPixels(writer.resolution());
    bool first = true;
    for (const QString &html : documents) {
        QTextDocument document;
        // Text has to be measured at the writer's resolution, not the screen's, and so before the
        // layout is made.
        document.documentLayout()->setPaintDevice(&writer);
        QFont font = document.defaultFont();
        font.setPointSizeF(10);
        document.setDefaultFont(font);
        document.setHtml(html);
        document.setPageSize(area.size());
        for (int page = 0; page < document.pageCount(); ++page) {
            // The writer starts with a page already open, so a new one is asked for only from the
            // second page on.
            if (!first)
                writer.newPage();
            first = false;
            painter.save();
            // The document is one tall strip: with an area 1000 high, page 2 moves up by 2000 and
            // draws only the slice from 2000 to 3000.
            painter.translate(0, -page * area.height());
            document.drawContents(&painter, QRectF(QPointF(0, page * area.height()), area.size()));
            painter.restore();
        }
    }
    painter.end();
    return true;
}
