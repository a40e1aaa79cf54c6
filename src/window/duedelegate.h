#ifndef DUEDELEGATE_H
#define DUEDELEGATE_H

#include "enteredtextdelegate.h"

#include <QColor>

class QPalette;

// The register's rows as the technician should notice them: a luminaire overdue or not passed at
// its last check marked across its whole row, its next due date in bold; one in the last tenth of
// its interval with its date in the warning colour. The marks follow the palette, light or dark.
class DueDelegate : public EnteredTextDelegate
{
    Q_OBJECT

public:
    using EnteredTextDelegate::EnteredTextDelegate;

    // The marked row's background: the log's error hue, faint on the palette's page, under the
    // palette's own text.
    static QColor overdueBackground(const QPalette &palette);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

#endif // DUEDELEGATE_H
