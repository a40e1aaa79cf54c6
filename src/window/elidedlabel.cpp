/*
 * Paints a QLabel's text cut to the room it has and offers the whole text as a tooltip while it is
 * cut. The text itself stays as set: the shortened string is made afresh at each paint, and
 * isElided() measures the full text against the same contents width.
 */
#include "elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

QSize ElidedLabel::sizeHint() const
{
    QSize size = QLabel::sizeHint();
    // A short text keeps its own width; only one wider than 28 average characters is capped.
    size.setWidth(qMin(size.width(), fontMetrics().averageCharWidth() * WidestChars));
    return size;
}

QSize ElidedLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    const int margins = contentsMargins().left() + contentsMargins().right();
    size.setWidth(
        qMin(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins));
    return size;
}

bool ElidedLabel::isElided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

bool ElidedLabel::event(QEvent *event)
{
    // A text shown whole falls through to QLabel, which handles its tooltip as usual.
    if (event->type() == QEvent::ToolTip && isElided()) {
        const QString more = toolTip();
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                           more.isEmpty() ? text() : text() + QLatin1Char('\n') + more, this);
        return true;
    }
    return QLabel::event(event);
}
