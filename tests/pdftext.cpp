#include "pdftext.h"

#include <QProcess>
#include <QStringList>

QString pdfText(const QString &path, PdfLayout layout)
{
    QStringList arguments{path, QStringLiteral("-")};
    if (layout == PdfLayout::AsOnThePage)
        arguments.prepend(QStringLiteral("-layout"));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), arguments);
    if (!pdftotext.waitForFinished(60'000) || pdftotext.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + pdftotext.readAllStandardError();
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    return layout == PdfLayout::Flowing ? text.simplified() : text;
}
