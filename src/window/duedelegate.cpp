#include "duedelegate.h"
#include "luminairetablemodel.h"

void DueDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    using Due = LuminaireTableModel::Due;
    const auto due = Due(index.data(LuminaireTableModel::DueRole).toInt());
    // The log's colours for an error and a warning, which read on light and dark backgrounds.
    if (due == Due::Overdue) {
        option->palette.setColor(QPalette::Text, QColor(0xc6, 0x28, 0x28));
        option->font.setBold(true);
    } else if (due == Due::Soon) {
        option->palette.setColor(QPalette::Text, QColor(0xb3, 0x6b, 0x00));
    }
}
