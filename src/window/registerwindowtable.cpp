#include "duedelegate.h"
#include "leadingcolumnsview.h"
#include "luminairetablemodel.h"
#include "operationrecord.h"
#include "registerwindow.h"
#include "texts.h"
#include "ui_registerwindow.h"
#include "windowmemory.h"

#include <QHeaderView>
#include <QShortcut>

#include <algorithm>

namespace {

// The widest a serial number can be shown in the font: every one of its sixteen digits the widest
// hex digit. Shorter would elide some luminaire's number.
int widestSerialNumber(const QFontMetrics &metrics)
{
    int digit = 0;
    for (const QChar c : QStringLiteral("0123456789ABCDEF"))
        digit = std::max(digit, metrics.horizontalAdvance(c));
    return 16 * digit + 3 * metrics.horizontalAdvance(QLatin1Char(' '));
}

} // namespace

// The luminaires' table: the serial number and the place kept in sight at the left, the check's
// verdict and date beside them, the rest scrolled to; ordered by a header's click or from the
// keyboard, always by the register itself.
void RegisterWindow::setUpTable()
{
    using Model = LuminaireTableModel;
    LeadingColumnsView *table = ui->tableView_luminaires;
    table->setModel(m_luminaires);
    table->horizontalHeader()->setSortIndicator(Model::SerialNumber, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    // Tab reaches the buttons under the table; the arrows walk the cells.
    table->setTabKeyNavigation(false);
    const QFontMetrics metrics(table->font());
    const int padding = 3 * metrics.averageCharWidth();
    const auto fitting = [this, &metrics, padding](int column) {
        const auto text = [this, column]() -> QString {
            switch (column) {
            case Model::Temperature:
            case Model::FirmwareVersion:
            case Model::NextDue:
                return m_luminaires->headerData(column, Qt::Horizontal).toString();
            case Model::LastOperation:
                return Texts::Operation::title(OperationKind::SerialNumber);
            case Model::LastOutcome:
                return OperationRecord::outcomeText(OperationRecord::Warning);
            case Model::LastVerdict:
                return Texts::Check::verdict(Verdict::FitWithRemarks);
            default:
                return QStringLiteral("00.00.0000 00:00");
            }
        };
        switch (column) {
        case Model::SerialNumber:
            return widestSerialNumber(metrics) + padding;
        case Model::Place:
            return metrics.averageCharWidth() * 24;
        case Model::Note:
            return metrics.averageCharWidth() * 18;
        default:
            return metrics.horizontalAdvance(text()) + padding;
        }
    };
    for (int column = 0; column < Model::ColumnCount; ++column)
        table->setColumnWidth(column, fitting(column));
    WindowMemory::restoreTable(table, memoryKey(), Model::ColumnNameRole);
    // Whatever width was kept: the number is never cut short.
    table->horizontalHeader()->setSectionResizeMode(Model::SerialNumber, QHeaderView::Fixed);
    table->setColumnWidth(Model::SerialNumber, fitting(Model::SerialNumber));
    table->keepLeadingColumns(Model::NamingColumns);

    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(table),
                                    static_cast<QAbstractItemView *>(table->keptView())}) {
        auto *cells = new DueDelegate(view);
        view->setItemDelegate(cells);
        connect(cells, &EnteredTextDelegate::refused, this,
                [this](const QString &why) { tell(Texts::RegisterView::notSaved(why)); });
        // Queued: once the view has let go of the editor.
        connect(
            cells, &QAbstractItemDelegate::closeEditor, this,
            [this] {
                if (m_stale)
                    refresh();
            },
            Qt::QueuedConnection);
    }

    // Shortcuts of the table alone: in the search and in a cell being typed the same keys select
    // words.
    const QString keys = Texts::RegisterView::sortKeysTip();
    table->horizontalHeader()->setToolTip(keys);
    table->keptView()->horizontalHeader()->setToolTip(keys);
    table->setWhatsThis(table->toolTip() + QLatin1Char('\n') + keys);
    const struct
    {
        Qt::Key key;
        int step;
        std::optional<Qt::SortOrder> order;
    } sortKeys[] = {
        {Qt::Key_Right, 1, std::nullopt},
        {Qt::Key_Left, -1, std::nullopt},
        {Qt::Key_Up, 0, Qt::AscendingOrder},
        {Qt::Key_Down, 0, Qt::DescendingOrder},
    };
    for (const auto &sortKey : sortKeys) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | sortKey.key), table);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, step = sortKey.step, order = sortKey.order] { sortFromKeys(step, order); });
    }
}

void RegisterWindow::sortFromKeys(int step, std::optional<Qt::SortOrder> order)
{
    QTableView *table = ui->tableView_luminaires;
    const QHeaderView *header = table->horizontalHeader();
    const int count = LuminaireTableModel::ColumnCount;
    const int column = (header->sortIndicatorSection() + step + count) % count;
    const Qt::SortOrder sorted = order.value_or(header->sortIndicatorOrder());
    // The register orders the rows, as for a header's click; the chosen luminaire stays chosen.
    const QByteArray current = currentSerialNumber();
    table->sortByColumn(column, sorted);
    select(current);
    tell(Texts::RegisterView::sortedBy(m_luminaires->headerData(column, Qt::Horizontal).toString(),
                                       sorted == Qt::AscendingOrder));
}
