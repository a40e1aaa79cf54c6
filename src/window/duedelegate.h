#ifndef DUEDELEGATE_H
#define DUEDELEGATE_H

#include <QStyledItemDelegate>

// The next due date as the technician should notice it: overdue (or not passed at the last check)
// in the log's error colour and bold, in the last tenth of its interval in the warning colour.
class DueDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

#endif // DUEDELEGATE_H
