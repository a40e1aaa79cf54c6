#include "leadingcolumnsview.h"

#include <QHeaderView>
#include <QScrollBar>

// The view over the left edge. It never takes the keyboard itself: the table underneath walks the
// cells, and hands it a kept cell to type into.
class FixedPart : public QTableView
{
public:
    FixedPart(LeadingColumnsView *table)
        : QTableView(table)
        , m_table(table)
    {}

    bool editFrom(const QModelIndex &index, EditTrigger trigger, QEvent *event)
    {
        return QTableView::edit(index, trigger, event);
    }

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        const bool hadFocus = editor->hasFocus();
        // Tab in a kept cell's editor saves it as Enter does: the next cell is the table's to
        // choose, and the keyboard goes back there.
        if (hint == QAbstractItemDelegate::EditNextItem ||
            hint == QAbstractItemDelegate::EditPreviousItem)
            hint = QAbstractItemDelegate::NoHint;
        QTableView::closeEditor(editor, hint);
        if (hadFocus)
            m_table->setFocus(Qt::OtherFocusReason);
    }

private:
    LeadingColumnsView *m_table;
};

LeadingColumnsView::LeadingColumnsView(QWidget *parent)
    : QTableView(parent)
{
    // By pixels, so that a column scrolled under the kept ones is never left half in sight, and
    // both views stand at the same row.
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
}

QTableView *LeadingColumnsView::keptView() const
{
    return m_keptView;
}

void LeadingColumnsView::keepLeadingColumns(int count)
{
    m_kept = count;
    if (!m_keptView) {
        m_keptView = new FixedPart(this);
        m_keptView->setObjectName(objectName() + QStringLiteral("_kept"));
        m_keptView->setFocusPolicy(Qt::NoFocus);
        m_keptView->setFrameShape(QFrame::NoFrame);
        m_keptView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_keptView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_keptView->setVerticalScrollMode(ScrollPerPixel);
        m_keptView->verticalHeader()->hide();
        m_keptView->setModel(model());
        m_keptView->setSelectionModel(selectionModel());
        for (const auto &[mine, theirs] :
             {std::pair{verticalScrollBar(), m_keptView->verticalScrollBar()},
              std::pair{m_keptView->verticalScrollBar(), verticalScrollBar()}})
            connect(mine, &QScrollBar::valueChanged, theirs, &QScrollBar::setValue);
        // A width set in either header is the column's in both.
        for (const auto &[mine, theirs] :
             {std::pair{horizontalHeader(), m_keptView->horizontalHeader()},
              std::pair{m_keptView->horizontalHeader(), horizontalHeader()}})
            connect(mine, &QHeaderView::sectionResized, this,
                    [this, theirs](int column, int, int width) {
                        if (column < m_kept && theirs->sectionSize(column) != width)
                            theirs->resizeSection(column, width);
                        placeKeptView();
                    });
        connect(verticalHeader(), &QHeaderView::sectionResized, m_keptView,
                [this](int row, int, int height) { m_keptView->setRowHeight(row, height); });
        // The order is the table's, whichever header shows it and is clicked.
        QHeaderView *keptHeader = m_keptView->horizontalHeader();
        keptHeader->setSectionsClickable(true);
        keptHeader->setSortIndicatorShown(true);
        connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, keptHeader,
                &QHeaderView::setSortIndicator);
        connect(keptHeader, &QHeaderView::sectionClicked, this, [this](int column) {
            const QHeaderView *header = horizontalHeader();
            const bool again = header->sortIndicatorSection() == column &&
                               header->sortIndicatorOrder() == Qt::AscendingOrder;
            sortByColumn(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
        });
        viewport()->stackUnder(m_keptView);
    }
    m_keptView->setSelectionBehavior(selectionBehavior());
    m_keptView->setSelectionMode(selectionMode());
    m_keptView->setEditTriggers(editTriggers());
    m_keptView->setAlternatingRowColors(alternatingRowColors());
    m_keptView->setWordWrap(wordWrap());
    m_keptView->setToolTip(toolTip());
    m_keptView->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_keptView->horizontalHeader()->setSortIndicator(horizontalHeader()->sortIndicatorSection(),
                                                     horizontalHeader()->sortIndicatorOrder());
    m_keptView->horizontalHeader()->setToolTip(horizontalHeader()->toolTip());
    for (int column = 0; column < horizontalHeader()->count(); ++column) {
        m_keptView->setColumnHidden(column, column >= m_kept);
        if (column < m_kept) {
            m_keptView->setColumnWidth(column, columnWidth(column));
            m_keptView->horizontalHeader()->setSectionResizeMode(
                column, horizontalHeader()->sectionResizeMode(column));
        }
    }
    m_keptView->show();
    placeKeptView();
}

QList<QWidget *> LeadingColumnsView::openEditors() const
{
    QList<QWidget *> open;
    // The views' editors are the only widgets on their viewports; one let go of is hidden until
    // it is deleted.
    for (const QAbstractItemView *view : {static_cast<const QAbstractItemView *>(this),
                                          static_cast<const QAbstractItemView *>(m_keptView)}) {
        if (!view)
            continue;
        const QList<QWidget *> editors =
            view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *editor : editors) {
            if (!editor->isHidden())
                open.append(editor);
        }
    }
    return open;
}

int LeadingColumnsView::keptWidth() const
{
    int width = 0;
    for (int column = 0; column < m_kept; ++column)
        width += columnWidth(column);
    return width;
}

void LeadingColumnsView::placeKeptView()
{
    if (!m_keptView)
        return;
    const int left = frameWidth() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
    m_keptView->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_keptView->setGeometry(left, frameWidth(), std::min(keptWidth(), viewport()->width()),
                            horizontalHeader()->height() + viewport()->height());
}

void LeadingColumnsView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QScrollBar *sideways = horizontalScrollBar();
    const int across = sideways->value();
    QTableView::scrollTo(index, hint);
    if (!m_keptView || !index.isValid())
        return;
    // A kept column is in sight as it is: only the row is scrolled to.
    if (index.column() < m_kept) {
        sideways->setValue(across);
        return;
    }
    // A column scrolled to under the kept ones is brought out from under them.
    const int hidden = keptWidth() - visualRect(index).left();
    if (hidden > 0)
        sideways->setValue(sideways->value() - hidden);
}

bool LeadingColumnsView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (m_keptView && index.isValid() && index.column() < m_kept)
        return m_keptView->editFrom(index, trigger, event);
    return QTableView::edit(index, trigger, event);
}

void LeadingColumnsView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeKeptView();
}

void LeadingColumnsView::updateGeometries()
{
    QTableView::updateGeometries();
    placeKeptView();
}
