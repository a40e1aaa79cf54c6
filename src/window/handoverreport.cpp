#include "handoverreport.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"
#include "workplace.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace {

QString cell(const QString &text)
{
    return QStringLiteral("<td>%1</td>").arg(text.toHtmlEscaped());
}

QString when(const QDateTime &time)
{
    return TimeFormat::shown(time);
}

// The value, with when it was taken in smaller type below it.
QString cellWithTime(const QString &text, const QDateTime &time)
{
    if (text.isEmpty())
        return cell(text);
    return QStringLiteral("<td>%1<br/><small>%2</small></td>")
        .arg(text.toHtmlEscaped(), when(time).toHtmlEscaped());
}

// The outcome first, then what was done and when, in smaller type.
QString lastResultCell(const LuminaireRegister::Luminaire &l)
{
    if (!l.lastOperation || !l.lastOutcome)
        return cell({});
    return QStringLiteral("<td>%1<br/><small>%2, %3</small></td>")
        .arg(OperationRecord::outcomeText(*l.lastOutcome).toHtmlEscaped(),
             Texts::Operation::title(*l.lastOperation).toHtmlEscaped(),
             when(l.lastSeen).toHtmlEscaped());
}

// The last check's verdict, then the day the next one is due, in smaller type.
QString checkCell(const LuminaireRegister::Luminaire &l)
{
    if (!l.lastVerdict)
        return cell({});
    const QString due = l.nextDue.isValid() ? Texts::Check::nextDue(l.nextDue) : QString();
    return QStringLiteral("<td>%1<br/><small>%2</small></td>")
        .arg(Texts::Check::verdict(*l.lastVerdict).toHtmlEscaped(), due.toHtmlEscaped());
}

} // namespace

HandoverReport::HandoverReport(const QList<LuminaireRegister::Luminaire> &luminaires,
                               const QString &source, const QDateTime &made)
    : m_luminaires(luminaires)
    , m_source(source)
    , m_made(made)
{}

QString HandoverReport::title() const
{
    return Texts::Handover::title();
}

QString HandoverReport::pageNumber(int page, int pages)
{
    return Texts::Handover::pageNumber(page, pages);
}

QString HandoverReport::html() const
{
    QString html = QStringLiteral("<html><head><meta charset='utf-8'/><title>%1</title></head>"
                                  "<body><h2>%1</h2><p>%2</p>")
                       .arg(title().toHtmlEscaped(),
                            Texts::Handover::made(m_made, Workplace::host(), Workplace::user(),
                                                  int(m_luminaires.size()))
                                .toHtmlEscaped());
    if (!m_source.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(Texts::Handover::source(m_source).toHtmlEscaped());
    html += QStringLiteral("<table border='1' cellspacing='0' cellpadding='4' width='100%' "
                           "style='border-collapse:collapse'><thead><tr><th width='4%'>%1</th>"
                           "<th width='17%'>%2</th><th width='19%'>%3</th>"
                           "<th width='8%'>%4</th><th width='15%'>%5</th>"
                           "<th width='22%'>%6</th><th width='15%'>%7</th></tr></thead><tbody>")
                .arg(Texts::Handover::number(), Texts::Handover::place(),
                     Texts::Handover::serialNumber(), Texts::Handover::firmware(),
                     Texts::Handover::temperature(), Texts::Handover::lastResult(),
                     Texts::Check::verdictColumn());
    int number = 0;
    for (const LuminaireRegister::Luminaire &l : m_luminaires) {
        html += QStringLiteral("<tr><td align='right'>%1</td>").arg(++number);
        html += cell(l.place);
        html += QStringLiteral("<td style='white-space:nowrap'>%1</td>")
                    .arg(SerialNumber::shown(l.serialNumber));
        html += cell(l.firmwareVersion.value_or(QString()));
        html += cellWithTime(l.temperature ? Texts::temperature(*l.temperature) : QString(),
                             l.temperatureAt);
        html += lastResultCell(l);
        html += checkCell(l);
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</tbody></table>"
                           "<p><br/>%1: ________________________&nbsp;&nbsp;&nbsp;"
                           "%2: ________________________</p></body></html>")
                .arg(Texts::Handover::handedOver(), Texts::Handover::received());
    return html;
}

bool HandoverReport::writePdf(const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        writer.setTitle(title());
        writer.setCreator(QStringLiteral("talvera-reader %1").arg(QStringLiteral(TALVERA_VERSION)));

        QPainter painter;
        if (!painter.begin(&writer)) {
            m_error = Texts::Handover::pdfNotStarted();
            return false;
        }
        QTextDocument document;
        document.documentLayout()->setPaintDevice(&writer);
        QFont font = document.defaultFont();
        font.setPointSizeF(9);
        document.setDefaultFont(font);
        document.setHtml(html());

        // The page number goes below the text, on a line of its own.
        painter.setFont(font);
        const QFontMetricsF metrics(font, &writer);
        const qreal footer = 2 * metrics.height();
        const QRectF area = writer.pageLayout().paintRectPixels(writer.resolution());
        const QSizeF body(area.width(), area.height() - footer);
        document.setPageSize(body);
        const int pages = document.pageCount();
        const QString made = title() + QStringLiteral(", ") + TimeFormat::shownDate(m_made.date());
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.save();
            painter.translate(0, -page * body.height());
            document.drawContents(&painter, QRectF(QPointF(0, page * body.height()), body));
            painter.restore();
            const QRectF line(0, body.height(), body.width(), footer);
            painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom, made);
            painter.drawText(line, Qt::AlignRight | Qt::AlignBottom, pageNumber(page + 1, pages));
        }
        painter.end();
    }
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}
