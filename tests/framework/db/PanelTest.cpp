/*
 * Paints a panel into an image and checks single pixels. For each mix of outer bevel, inner bevel
 * and the visual-styles switch, it checks which colours land on the edges, which rectangle the
 * OnPaint callback receives, and that what the callback draws shows up there. A second test checks
 * that a caption is inked from the top-left corner. The palette's Dark and Light roles get
 * distinct pure colours, so every bevel edge can be told apart by colour alone.
 */
#include "framework/db/TQorPanel.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

const QColor Shadow(200, 0, 0);
const QColor Highlight(0, 200, 0);
const QColor Background(255, 255, 255);
const QColor Drawn(0, 0, 255);

// One painting case: the two bevels and the styles switch go in; the sampled pixels and the
// rectangle handed to OnPaint are what must come out.
struct PanelCase {
    const char* name;
    TQorPanel::TBevelCut outer;
    TQorPanel::TBevelCut inner;
    bool visualStyles;
    // Expected colours at points of a 40 x 20 panel with bevels 2 pixels wide.
    std::vector<std::pair<QPoint, QColor>> pixels;
    QRect paintRect; // what OnPaint is given
};

// Lets gtest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const PanelCase& c, std::ostream* out)
{
    *out << c.name;
}

class PanelPainting : public ::testing::TestWithParam<PanelCase>
{
};

TEST_P(PanelPainting, BevelsThenOnPaintInsideThem)
{
    const PanelCase& c = GetParam();
    TQorPanel panel;
    panel.resize(40, 20);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Dark, Shadow);
    palette.setColor(QPalette::Light, Highlight);
    panel.setPalette(palette);
    panel.setColor(Background);
    panel.setBevelWidth(2);
    panel.setBevelOuter(c.outer);
    panel.setBevelInner(c.inner);
    panel.setVisualStyles(c.visualStyles);
    QRect given;
    // grab() paints synchronously, so the lambda has run before given is compared. It marks the
    // centre of its rectangle so the last check can prove the callback drew inside the bevels.
    panel.OnPaint = [&](TQorPanel* sender, QPainter& canvas, const QRect& rect) {
        EXPECT_EQ(sender, &panel);
        given = rect;
        canvas.fillRect(rect.center().x(), rect.center().y(), 1, 1, Drawn);
    };
    const QImage image = panel.grab().toImage();
    EXPECT_EQ(given, c.paintRect);
    for (const auto& [point, colour] : c.pixels)
        EXPECT_EQ(image.pixelColor(point), colour) << point.x() << "," << point.y();
    // Both centres agree only when the rectangles match: QRect(2, 2, 36, 16) has its centre at
    // ((2+37)/2, (2+17)/2) = (19, 9).
    EXPECT_EQ(image.pixelColor(c.paintRect.center()), Drawn);
}

// Each 2-pixel bevel takes 2 pixels from every side: one bevel leaves QRect(2, 2, 36, 16) of the
// 40 x 20 panel, two leave QRect(4, 4, 32, 12). Raised is Highlight top-left and Shadow
// bottom-right, lowered the reverse, so RaisedOverLowered shows Shadow at (2, 2) where the inner
// bevel starts. With visual styles on, the frame is Shadow all round and 2 pixels wide whatever
// the bevels say. Names stay letters and digits because gtest uses them as test names.
INSTANTIATE_TEST_SUITE_P(Bevels, PanelPainting,
    ::testing::Values(PanelCase {"None", TQorPanel::bvNone, TQorPanel::bvNone, false,
                          {{{0, 0}, Background}, {{39, 19}, Background}}, QRect(0, 0, 40, 20)},
        PanelCase {"Lowered", TQorPanel::bvLowered, TQorPanel::bvNone, false,
            {{{0, 0}, Shadow}, {{1, 1}, Shadow}, {{39, 19}, Highlight}, {{38, 0}, Shadow},
                {{2, 2}, Background}},
            QRect(2, 2, 36, 16)},
        PanelCase {"RaisedOverLowered", TQorPanel::bvRaised, TQorPanel::bvLowered, false,
            {{{0, 0}, Highlight}, {{39, 19}, Shadow}, {{2, 2}, Shadow}, {{37, 17}, Highlight},
                {{4, 4}, Background}},
            QRect(4, 4, 32, 12)},
        PanelCase {"StyledFrameWithoutBevels", TQorPanel::bvNone, TQorPanel::bvNone, true,
            {{{0, 0}, Shadow}, {{39, 19}, Shadow}, {{2, 2}, Background}}, QRect(2, 2, 36, 16)},
        PanelCase {"StyledFrameIgnoresBevels", TQorPanel::bvRaised, TQorPanel::bvRaised, true,
            {{{0, 0}, Shadow}, {{39, 19}, Shadow}, {{2, 2}, Background}}, QRect(2, 2, 36, 16)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QorPanel, CaptionStartsAtTheTopLeftAndShowsAmpersands)
{
    TQorPanel panel;
    panel.resize(120, 30);
    panel.setBevelOuter(TQorPanel::bvNone);
    panel.setColor(Background);
    // The caption is nothing but ampersands, so ink in the corner shows they are drawn rather than
    // all taken as mnemonic markers.
    panel.setCaption(u"&&&"_s);
    const QImage image = panel.grab().toImage();
    // Something is written in the first pixels of the panel, nothing in its far right.
    bool inked = false;
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 16; ++y)
            inked = inked || image.pixelColor(x, y) != Background;
    EXPECT_TRUE(inked);
    // (110, 5) lies far beyond where three characters starting at the left edge reach, so it must
    // stay background.
    EXPECT_EQ(image.pixelColor(110, 5), Background);
    // Setting a caption leaves the size alone; a panel that is never resized has 185 x 41.
    EXPECT_EQ(panel.size(), QSize(120, 30));
    EXPECT_EQ(TQorPanel().size(), QSize(185, 41));
}

} // namespace
