#ifndef LEADINGCOLUMNSVIEW_H
#define LEADINGCOLUMNSVIEW_H

#include <QTableView>

class FixedPart;

// A table whose leading columns stay in sight when it is scrolled sideways: they are shown by a
// second view laid over its left edge, which shares its model, selection, order and rows, while
// the columns after them scroll under it. At a small screen or a large scale the luminaire's serial
// number and place are never scrolled away from the columns read beside them.
class LeadingColumnsView : public QTableView
{
    Q_OBJECT

public:
    explicit LeadingColumnsView(QWidget *parent = nullptr);

    // After the model is set. A cell of a kept column is typed into in the view over it, where it
    // can be seen.
    void keepLeadingColumns(int count);
    int keptColumns() const { return m_kept; }
    // The view over the left edge; null before keepLeadingColumns().
    QTableView *keptView() const;
    // The editors open in either view.
    QList<QWidget *> openEditors() const;

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    using QTableView::edit;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;

private:
    int keptWidth() const;
    void placeKeptView();

    FixedPart *m_keptView = nullptr;
    int m_kept = 0;
};

#endif // LEADINGCOLUMNSVIEW_H
