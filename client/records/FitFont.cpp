/*
 * Shrinks a form's font until every caption fits its control. fitFontToLayout() tries smaller
 * sizes half a point at a time, and captionsFit() measures each label and button caption in the
 * candidate font against its control's width.
 */
#include "client/records/FitFont.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QWidget>

namespace
{

constexpr qreal SmallestPointSize = 7.0;

bool captionsFit(const QWidget* form, const QFont& font)
{
    const QFontMetrics metrics(font);
    for (const QLabel* label : form->findChildren<QLabel*>()) {
        // Word-wrapped labels and empty ones are skipped.
        if (!label->wordWrap() && !label->text().isEmpty()
            && metrics.horizontalAdvance(label->text()) > label->width())
            return false;
    }
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty())
            continue;
        // A button's caption has its width less 8 pixels. A check box's has its width less the
        // indicator, the label spacing and 2 pixels.
        int room = button->width() - 8;
        if (qobject_cast<const QCheckBox*>(button))
            room = button->width() - button->style()->pixelMetric(QStyle::PM_IndicatorWidth)
                - button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) - 2;
        // The & that marks a shortcut is not drawn, so it is removed before measuring.
        if (metrics.horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) > room)
            return false;
    }
    return true;
}

} // namespace

void fitFontToLayout(QWidget* form)
{
    QFont font = form->font();
    // A font sized in pixels has no point size, so it is left as it is.
    if (font.pointSizeF() <= 0)
        return;
    // Starting at 9 points, the sizes tried are 8.5, 8, 7.5 and 7, and none lower.
    while (!captionsFit(form, font) && font.pointSizeF() - 0.5 >= SmallestPointSize)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    // The form's font is set only when a smaller size was taken.
    if (font != form->font())
        form->setFont(font);
}
