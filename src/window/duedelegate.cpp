/*
 * Marks table rows by how due each luminaire is. The base delegate fills the style option first,
 * then the value under DueRole decides which background, font or text colour is laid over it.
 */
#include "duedelegate.h"
#include "logcolours.h"
#include "luminairetablemodel.h"

#include <QPalette>

namespace {

QColor blended(const QColor &page, const QColor &hue, double share)
{
    // Moves a towards b by share; adding 0.5 makes the truncating cast round to nearest. From 255
    // towards 51 at 0.3 gives 193.8, which becomes 194.
    const auto mix = [share](int a, int b) { return int(a + (b - a) * share + 0.5); };
    return QColor(mix(page.red(), hue.red()), mix(page.green(), hue.green()),
                  mix(page.blue(), hue.blue()));
}

} // namespace

QColor DueDelegate::overdueBackground(const QPalette &palette)
{
    const LogColours colours = LogColours::forPalette(palette);
    // Enough of the hue to tell the row at a glance, little enough that the text keeps reading.
    return blended(palette.color(QPalette::Active, QPalette::Base), colours.kind(LogKind::Error),
                   colours.dark() ? 0.3 : 0.18);
}

void DueDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // Has to come first: what the base sets in the option would otherwise replace the marks.
    EnteredTextDelegate::initStyleOption(option, index);
    using Due = LuminaireTableModel::Due;
    const auto due = Due(index.data(LuminaireTableModel::DueRole).toInt());
    if (due == Due::Overdue) {
        option->backgroundBrush = overdueBackground(option->palette);
        if (index.column() == LuminaireTableModel::NextDue)
            option->font.setBold(true);
    } else if (due == Due::Soon && index.column() == LuminaireTableModel::NextDue) {
        option->palette.setColor(QPalette::Text,
                                 LogColours::forPalette(option->palette).kind(LogKind::Warning));
    }
}
