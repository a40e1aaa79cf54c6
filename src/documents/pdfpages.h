#ifndef PDFPAGES_H
#define PDFPAGES_H

#include <QList>
#include <QPageLayout>
#include <QString>

class QIODevice;

// The tool's printed pages: A4, portrait, 15 mm margins, laid out from HTML. Each document given
// starts on a page of its own.
class PdfPages
{
public:
    static QPageLayout layout();
    // documents: HTML, each laid out on as many pages as it takes. False, with why, when the PDF
    // could not be started.
    static bool write(QIODevice *out, const QString &title, const QList<QString> &documents,
                      QString &error);
};

#endif // PDFPAGES_H
