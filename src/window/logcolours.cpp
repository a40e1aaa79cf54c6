/*
 * Chooses the log's page, text and entry colours from a palette and keeps lines already written in
 * step with it. apply() asks forPalette() for a set, puts its page and text into the widget's
 * palette, then has recolour() swap the old entry colours for the new ones in the document. Lines
 * are found by their exact colour, so the set passed as the old one must be the set they were
 * written in. On a dark palette, colours too faint for the page are lightened until luminance()
 * and contrast() show them readable.
 */
#include "logcolours.h"

#include <QList>
#include <QPalette>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Index into m_kinds, whose initialisers must keep this order; -1 means the kind has no colour
// there.
int slot(LogKind kind)
{
    switch (kind) {
    case LogKind::Info:
        return 0;
    case LogKind::Success:
        return 1;
    case LogKind::Warning:
        return 2;
    case LogKind::Error:
        return 3;
    case LogKind::Title:
        break;
    }
    return -1;
}

// WCAG relative luminance, from 0 for black to 1 for white; each channel is made linear before
// weighting.
double luminance(const QColor &c)
{
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Made lighter, its hue kept, as little as it takes to read on the page: the kinds stay apart.
QColor readableOn(const QColor &colour, const QColor &page)
{
    // A little over the limit, so that the colour's rounding to whole values keeps it there.
    constexpr double target = LogColours::ReadableContrast + 0.1;
    // Whole 8-bit RGB values: the log is recoloured by comparing colours, and a copy of it made
    // through HTML keeps only those.
    QColor lighter(colour.rgb());
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    colour.getHslF(&hue, &saturation, &lightness);
    // Lightness rises by 0.02 a step and stops at 1, so on a mid-tone page the result can be white
    // and still miss the target. A colour that already passes is returned unlightened.
    while (LogColours::contrast(lighter, page) < target && lightness < 1) {
        lightness = std::min(1.0f, lightness + 0.02f);
        lighter = QColor(QColor::fromHslF(hue, saturation, lightness).rgb());
    }
    return lighter;
}

} // namespace

LogColours LogColours::light()
{
    LogColours colours;
    colours.m_page = QColor(Qt::white);
    colours.m_text = QColor(Qt::black);
    colours.m_kinds = {QColor(0x66, 0x66, 0x66), QColor(0x1a, 0x7f, 0x37), QColor(0xb3, 0x6b, 0x00),
                       QColor(0xc6, 0x28, 0x28)};
    return colours;
}

bool LogColours::isDark(const QPalette &palette)
{
    // Strictly greater: equal luminances count as light.
    return luminance(palette.color(QPalette::Active, QPalette::Text)) >
           luminance(palette.color(QPalette::Active, QPalette::Base));
}

LogColours LogColours::forPalette(const QPalette &palette)
{
    if (!isDark(palette))
        return light();
    LogColours colours;
    colours.m_dark = true;
    // Set before the other colours, which are measured against it.
    colours.m_page = palette.color(QPalette::Active, QPalette::Base);
    colours.m_text = readableOn(palette.color(QPalette::Active, QPalette::Text), colours.m_page);
    // The light look's hues, lighter: grey, green, amber, red.
    colours.m_kinds = {readableOn(QColor(0xa8, 0xa8, 0xa8), colours.m_page),
                       readableOn(QColor(0x4c, 0xc3, 0x6a), colours.m_page),
                       readableOn(QColor(0xf0, 0xa8, 0x3c), colours.m_page),
                       readableOn(QColor(0xff, 0x7b, 0x72), colours.m_page)};
    return colours;
}

QColor LogColours::kind(LogKind kind) const
{
    const int at = slot(kind);
    // A title has index -1 and must not reach the array.
    return at < 0 ? m_text : m_kinds[at];
}

// Runs from 1 for equal luminances to 21 for black and white, (1 + 0.05) / (0 + 0.05); the order
// of the arguments doesn't matter.
double LogColours::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool LogColours::operator==(const LogColours &other) const
{
    return m_dark == other.m_dark && m_page == other.m_page && m_text == other.m_text &&
           m_kinds == other.m_kinds;
}

void LogColours::recolour(QTextDocument *document, const LogColours &from, const LogColours &to)
{
    struct Change
    {
        int position;
        int length;
        QColor colour;
    };
    // Found first, changed after: a change reshapes the fragments being walked.
    QList<Change> changes;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Text without its own foreground, such as a title, follows the widget's palette.
            if (!format.hasProperty(QTextFormat::ForegroundBrush))
                continue;
            const QColor colour = format.foreground().color();
            for (int k = 0; k < 4; ++k) {
                if (colour == from.m_kinds[k]) {
                    changes.append({fragment.position(), fragment.length(), to.m_kinds[k]});
                    break;
                }
            }
        }
    }
    // Only formats change, not text, so the positions gathered above stay valid throughout.
    QTextCursor cursor(document);
    for (const Change &change : std::as_const(changes)) {
        QTextCharFormat changed;
        changed.setForeground(change.colour);
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        // Merging replaces the foreground alone and keeps the fragment's other formatting.
        cursor.mergeCharFormat(changed);
    }
}

void LogColours::apply(QTextBrowser *log, const QPalette &palette, LogColours &shown)
{
    const LogColours colours = forPalette(palette);
    QPalette page = log->palette();
    // All three groups, so that the log looks the same when its window is inactive or disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        page.setColor(group, QPalette::Base, colours.page());
        page.setColor(group, QPalette::Text, colours.text());
    }
    log->setPalette(page);
    if (colours == shown)
        return;
    recolour(log->document(), shown, colours);
    // Updated only after recolour(), which needs the old set to find the lines.
    shown = colours;
}
