/*
 * Prints the rows as a PDF table in two passes. The first turns each row into texts, measures it,
 * gives it a page and a top, and counts the standings; the second draws at the places found, so
 * the page total is known before the first footer. Grid settles the column widths once, and both
 * passes measure and draw through it. The output goes through a QSaveFile, so the target path
 * changes only at the final commit().
 */
#include "handoverreport.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace {

// titles(), cells(), shares and Grid are all indexed in this order, so a column added or moved
// here must be added or moved in each of them. Columns is the count, not a column.
enum Column {
    Number,
    Place,
    Serial,
    Firmware,
    Mode,
    Temperature,
    Result,
    When,
    Check,
    Note,
    Columns
};

// Shares of the page's width; the serial number's column is as wide as a serial number.
// A light mode's name and a date with its time each stay on one line.
constexpr std::array<double, Columns> shares = {0.03, 0.14, 0.0,  0.065, 0.13,
                                                0.07, 0.14, 0.12, 0.12,  0.14};

// Measuring and drawing share these flags: a text wrapped differently when drawn would not match
// the height found for its row.
constexpr int WrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QStringList titles()
{
    using namespace Texts::Handover;
    return {number(),     place(), serialNumber(),
            firmware(),   mode(),  temperature(),
            lastResult(), when(),  Texts::Check::verdictColumn(),
            note()};
}

enum class Standing { Fit, Remarks, NotFit, NotChecked, Overdue, NeverChecked };

// Where the luminaire stands on the report's day: a pass past its date is no pass to the
// customer.
Standing standing(const LuminaireRecord &l, const QDate &day)
{
    // The verdict is looked at before the date, so a luminaire found not fit stays NotFit even
    // when its next check is late too. Only the two passing verdicts can turn into Overdue.
    if (!l.lastVerdict)
        return Standing::NeverChecked;
    switch (*l.lastVerdict) {
    case Verdict::NotFit:
        return Standing::NotFit;
    case Verdict::NotChecked:
        return Standing::NotChecked;
    case Verdict::Fit:
    case Verdict::FitWithRemarks:
        break;
    }
    // The due day itself still counts as a pass; the day after is the first that is overdue.
    // Without a valid due date a pass does not run out.
    if (l.nextDue.isValid() && l.nextDue < day)
        return Standing::Overdue;
    return *l.lastVerdict == Verdict::Fit ? Standing::Fit : Standing::Remarks;
}

QString checkText(const LuminaireRecord &l, const QDate &day)
{
    switch (standing(l, day)) {
    case Standing::Fit:
    case Standing::Remarks:
        // Both passing standings come only from a record that has a verdict, so it can be
        // dereferenced here. The due date takes a second line, which rowHeight() allows for.
        if (!l.nextDue.isValid())
            return Texts::Check::verdict(*l.lastVerdict);
        return Texts::Check::verdict(*l.lastVerdict) + QLatin1Char('\n') +
               Texts::Check::nextDue(l.nextDue);
    case Standing::NotFit:
        return Texts::Handover::notFit();
    case Standing::NotChecked:
        return Texts::Handover::notChecked();
    case Standing::Overdue:
        return Texts::Handover::overdue(l.nextDue);
    case Standing::NeverChecked:
        return Texts::Handover::neverChecked();
    }
    return {};
}

QStringList cells(int number, const HandoverReport::Row &row, const QDate &day)
{
    const LuminaireRecord &l = row.luminaire;
    // A value that is missing becomes an empty text rather than being left out, so there is one
    // text for each column, as rowHeight() and drawRow() need.
    return {QString::number(number),
            l.place,
            SerialNumber::shown(l.serialNumber),
            l.firmwareVersion.value_or(QString()),
            l.mode ? Texts::Line::lightMode(*l.mode) : QString(),
            l.temperature ? Texts::temperature(*l.temperature, true) : QString(),
            row.result ? row.result->text() : QString(),
            TimeFormat::shown(l.lastSeen),
            checkText(l, day),
            l.note};
}

// Where each column starts and how wide it is, in the page's units.
struct Grid
{
    std::array<double, Columns> x{};
    std::array<double, Columns> width{};
    double padding = 0;

    Grid(double pageWidth, const QFontMetricsF &metrics, const QFontMetricsF &titleMetrics)
    {
        padding = metrics.averageCharWidth() * 0.6;
        // As wide as the widest serial number: sixteen of the widest hex digit, three spaces.
        double digit = 0;
        for (const QChar c : QStringLiteral("0123456789ABCDEF"))
            digit = std::max(digit, metrics.horizontalAdvance(c));
        // With a digit 20 wide, a space 10 and a padding of 12, this is 320 + 30 + 24 + 1 = 375.
        const double serial =
            16 * digit + 3 * metrics.horizontalAdvance(QLatin1Char(' ')) + 2 * padding + 1;
        // The other columns divide what the serial number leaves. Dividing by the sum means the
        // shares need not add up to 1: they come to 0.955, so a share of 0.14 gets about 14.7% of
        // the rest.
        const double rest = pageWidth - serial;
        double shareSum = 0;
        for (double share : shares)
            shareSum += share;
        for (int c = 0; c < Columns; ++c)
            width[c] = c == Serial ? serial : rest * shares[c] / shareSum;
        // A title wraps between its words, never inside one: a column narrower than its longest
        // title word takes the room from the columns that have some to spare.
        const QStringList names = titles();
        std::array<double, Columns> least{};
        double missing = 0;
        double spare = 0;
        for (int c = 0; c < Columns; ++c) {
            for (const QString &word : names.at(c).split(QLatin1Char(' ')))
                least[c] =
                    std::max(least[c], titleMetrics.horizontalAdvance(word) + 2 * padding + 1);
            // The serial number's width is fixed by its digits, so it neither asks for room nor
            // gives any.
            if (c == Serial)
                continue;
            if (width[c] < least[c])
                missing += least[c] - width[c];
            else
                spare += width[c] - least[c];
        }
        // The narrow columns are raised to their least width and the others pay in proportion to
        // what they can spare: with 30 missing and 120 to spare, each gives up a quarter of its
        // spare width and the total stays the same. The limit of 1.0 keeps a giving column from
        // going below its own least width.
        for (int c = 0; c < Columns; ++c) {
            if (c == Serial || missing <= 0 || spare <= 0)
                continue;
            if (width[c] < least[c])
                width[c] = least[c];
            else
                width[c] -= (width[c] - least[c]) * std::min(1.0, missing / spare);
        }
        // The starts are summed last, once the widths are final.
        double at = 0;
        for (int c = 0; c < Columns; ++c) {
            x[c] = at;
            at += width[c];
        }
    }

    QRectF textRect(int column, double top, double height) const
    {
        // The text's width here is the one rowHeight() measures with; change the padding in both
        // or the lines will break elsewhere than measured.
        return QRectF(x[column] + padding, top + padding, width[column] - 2 * padding,
                      height - 2 * padding);
    }

    double rowHeight(const QStringList &texts, const QFontMetricsF &metrics) const
    {
        // A row of empty texts is still one line high. The room below is practically endless in
        // height, so only the column's width decides the wrapping. The metrics must be those of
        // the font the row is drawn in: bold for the titles, plain for the rest.
        double height = metrics.height();
        for (int c = 0; c < Columns; ++c) {
            const QRectF room(0, 0, width[c] - 2 * padding, 1e9);
            height = std::max(height, metrics.boundingRect(room, WrapFlags, texts.at(c)).height());
        }
        return height + 2 * padding;
    }
};

} // namespace

HandoverReport::HandoverReport(const QList<Row> &rows, const Heading &heading)
    : m_rows(rows)
    , m_heading(heading)
{}

bool HandoverReport::writePdf(const QString &path)
{
    // Until commit() the data is kept apart from the target, so each early return leaves a file
    // already at that path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    {
        // The writer and the painter live in this inner block so that both are gone before the
        // file is committed.
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
        writer.setTitle(Texts::Handover::title());
        writer.setCreator(QStringLiteral("talvera-reader %1").arg(QStringLiteral(TALVERA_VERSION)));

        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(8);
        QFont bold = font;
        bold.setBold(true);
        QFont large = bold;
        large.setPointSizeF(14);
        // Measured for the writer, not the screen, so that the sizes are in the same 300 dpi units
        // as the page.
        const QFontMetricsF metrics(font, &writer);
        const QFontMetricsF boldMetrics(bold, &writer);
        const QFontMetricsF largeMetrics(large, &writer);

        const QRectF area = writer.pageLayout().paintRectPixels(writer.resolution());
        const double pageWidth = area.width();
        // Two lines are kept free at the foot; the footer's text sits on the lower one.
        const double footer = 2 * metrics.height();
        const double bottom = area.height() - footer;
        const Grid grid(pageWidth, metrics, boldMetrics);
        const double headerHeight = grid.rowHeight(titles(), boldMetrics);

        // The heading, on the first page only.
        QStringList heading{Texts::Handover::site(m_heading.site),
                            Texts::Handover::period(m_heading.period),
                            Texts::Handover::date(m_heading.date)};
        if (!m_heading.madeBy.isEmpty())
            heading.append(m_heading.madeBy);
        // These factors must match the steps the heading is drawn with below: 1.5 title lines,
        // then 1.3 lines for each text, so 3.9 lines for three texts and 5.2 with madeBy.
        const double headingHeight =
            largeMetrics.height() * 1.5 + double(heading.size()) * metrics.height() * 1.3;

        // Pages laid out first, so that every page can say how many there are.
        struct Placed
        {
            int row;
            double top;
            double height;
        };
        // Starting with one empty page, a report without rows still gets its heading, titles,
        // totals and signature lines.
        QList<QList<Placed>> pages(1);
        double y = headingHeight + headerHeight;
        // The most a page can hold below the titles. As a row is not split, a taller one is held
        // to this height and drawRow() clips its text.
        const double tallest = bottom - headerHeight;
        QList<QStringList> texts;
        Texts::Handover::Standings count;
        count.luminaires = int(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i) {
            texts.append(cells(i + 1, m_rows.at(i), m_heading.date));
            const double height = std::min(grid.rowHeight(texts.last(), metrics), tallest);
            // A row that ends exactly at the bottom still fits. With the bottom at 2300, a row 120
            // high at 2200 would end at 2320, so it opens a new page, where it starts right below
            // the titles.
            if (y + height > bottom && !pages.last().isEmpty()) {
                pages.append(QList<Placed>());
                y = headerHeight;
            }
            pages.last().append(Placed{i, y, height});
            y += height;
            // The same function words the check column, so the totals agree with what the rows
            // say.
            switch (standing(m_rows.at(i).luminaire, m_heading.date)) {
            case Standing::Fit:
                ++count.fit;
                break;
            case Standing::Remarks:
                ++count.remarks;
                break;
            case Standing::NotFit:
                ++count.notFit;
                break;
            case Standing::NotChecked:
                ++count.notChecked;
                break;
            case Standing::Overdue:
                ++count.overdue;
                break;
            case Standing::NeverChecked:
                ++count.neverChecked;
                break;
            }
        }
        const QString totals = Texts::Handover::totals(count);
        const QRectF totalsRoom(0, 0, pageWidth, 1e9);
        // One line of space, the totals, then eight lines: two before the signatures and three for
        // each of the two. It must follow the steps taken when they are drawn at the end.
        const double closing = metrics.height() +
                               metrics.boundingRect(totalsRoom, WrapFlags, totals).height() +
                               metrics.height() * 8;
        // The totals and the signatures stay together, on the last table's page if they fit.
        const bool closingPage = y + closing > bottom;
        // Set before any drawing, because drawFooter() prints it on each page.
        m_pages = int(pages.size()) + (closingPage ? 1 : 0);

        QPainter painter;
        if (!painter.begin(&writer)) {
            m_error = Texts::Handover::pdfNotStarted();
            return false;
        }
        const QPen thin(Qt::black, 1);
        // Draws in whatever font the caller has set. The frame is drawn before the clip is set,
        // and restore() lifts the clip again, so one cell's clip does not cut the next cell's
        // frame.
        const auto drawRow = [&](const QStringList &row, double top, double height) {
            painter.setPen(thin);
            for (int c = 0; c < Columns; ++c) {
                const QRectF cell(grid.x[c], top, grid.width[c], height);
                painter.drawRect(cell);
                painter.save();
                painter.setClipRect(cell);
                painter.drawText(grid.textRect(c, top, height), WrapFlags, row.at(c));
                painter.restore();
            }
        };
        const auto drawFooter = [&](int page) {
            painter.setFont(font);
            const QRectF line(0, area.height() - footer, pageWidth, footer);
            painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom,
                             Texts::Handover::title() + QStringLiteral(", ") +
                                 TimeFormat::shownDate(m_heading.date));
            painter.drawText(line, Qt::AlignRight | Qt::AlignBottom,
                             Texts::Handover::pageNumber(page, m_pages));
        };
        for (int page = 0; page < pages.size(); ++page) {
            // The painter begins on a first page of its own, so a new one is asked for only from
            // the second on.
            if (page > 0)
                writer.newPage();
            // The titles stand at the top of a page, or below the heading on the first, which are
            // the offsets the layout pass assumed when it placed the rows.
            double top = 0;
            if (page == 0) {
                painter.setFont(large);
                painter.drawText(QRectF(0, 0, pageWidth, largeMetrics.height()),
                                 Qt::AlignLeft | Qt::AlignTop, Texts::Handover::title());
                painter.setFont(font);
                double line = largeMetrics.height() * 1.5;
                for (const QString &text : std::as_const(heading)) {
                    painter.drawText(QRectF(0, line, pageWidth, metrics.height()),
                                     Qt::AlignLeft | Qt::AlignTop, text);
                    line += metrics.height() * 1.3;
                }
                top = headingHeight;
            }
            painter.setFont(bold);
            drawRow(titles(), top, headerHeight);
            painter.setFont(font);
            for (const Placed &placed : std::as_const(pages.at(page)))
                drawRow(texts.at(placed.row), placed.top, placed.height);
            drawFooter(page + 1);
        }
        // Here y is still the lower edge of the last row placed, so the totals follow the table
        // directly unless they need a page of their own, where they start from the top.
        if (closingPage) {
            writer.newPage();
            y = 0;
            drawFooter(m_pages);
        }
        painter.setFont(font);
        y += metrics.height();
        const QRectF totalsRect(0, y, pageWidth,
                                metrics.boundingRect(totalsRoom, WrapFlags, totals).height());
        painter.drawText(totalsRect, WrapFlags, totals);
        y = totalsRect.bottom() + metrics.height() * 2;
        for (const QString &who : {Texts::Handover::handedOver(), Texts::Handover::received()}) {
            painter.drawText(QRectF(0, y, pageWidth, metrics.height()),
                             Qt::AlignLeft | Qt::AlignTop,
                             who + QStringLiteral(": ") + Texts::Handover::signatureLine());
            y += metrics.height() * 3;
        }
        // Ending the painter completes the PDF, which has to happen while the writer and the file
        // are still there.
        painter.end();
    }
    // Only now does the report take its place at the path; a write that failed earlier also shows
    // up here, and then the target is not replaced.
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}
