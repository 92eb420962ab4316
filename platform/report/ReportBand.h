#pragma once

#include <QList>
#include <QString>

// The pieces of a report band. Every measure is in millimetres from the band's top left corner.

// A text box: a fixed text, or the value of a field of the current row (detail bands). The text
// wraps within the box's width (between words, inside a word only when a word is wider than the
// box) and the box grows downwards until the whole text fits: nothing is ever cut off.
struct ReportText {
    QString text; // shown when field is empty
    QString field;
    double left = 0;
    double top = 0;
    double width = 0; // 0: as wide as the text, up to the band's right edge
    double height = 0; // the height the text is given before the box grows
};

// A horizontal rule drawn across the middle of its box.
struct ReportRule {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double penWidth = 0.5;
};

struct ReportBand {
    double height = 0; // grows by what its texts need beyond their boxes
    QList<ReportText> texts;
    QList<ReportRule> rules;
};
