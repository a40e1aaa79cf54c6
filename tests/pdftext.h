#ifndef PDFTEXT_H
#define PDFTEXT_H

#include <QString>

// A document's text as poppler's pdftotext reads it back: laid out as on the page, or as running
// text with its white space folded, for words that a page's columns would set apart. What went
// wrong, when it could not be read.
enum class PdfLayout { AsOnThePage, Flowing };
QString pdfText(const QString &path, PdfLayout layout = PdfLayout::AsOnThePage);

#endif // PDFTEXT_H
