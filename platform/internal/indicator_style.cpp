/*
 * Draws check box and radio button indicators as the underlying style does, then, on a dark
 * palette, strokes an outline over them. IndicatorStyle hands out one shared instance, which the
 * application object owns as its parent.
 */
#include "platform/internal/indicator_style.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace karuno::platform::detail {
namespace {

class OutlinedIndicators : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const bool box = element == PE_IndicatorCheckBox;
        if ((!box && element != PE_IndicatorRadioButton) || !IsDark(option->palette)) return;
        // Half-way from the ground to the text: plain, yet not louder than
        // the caption beside it.
        const QColor ground = option->palette.color(QPalette::Window);
        const QColor text = option->palette.color(QPalette::WindowText);
        QColor outline;
        // The mean of each channel: a ground of 0.2 and text of 1.0 give 0.6.
        outline.setRgbF((ground.redF() + text.redF()) / 2, (ground.greenF() + text.greenF()) / 2,
                        (ground.blueF() + text.blueF()) / 2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, !box);
        painter->setPen(QPen(outline, 1));
        painter->setBrush(Qt::NoBrush);
        // Moved in by half the pen's width, so the stroke stays inside the rectangle: 13 pixels
        // from 0 give edges at 0.5 and 12.5, and the line covers 0 to 13.
        const QRectF edge = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (box) {
            painter->drawRect(edge);
        } else {
            painter->drawEllipse(edge);
        }
        painter->restore();
    }

private:
    static bool IsDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }
};

}  // namespace

QStyle* IndicatorStyle() {
    // Lives as long as the application; made again for a new one.
    static QPointer<QStyle> style;
    // The QPointer turns null when the application deletes its children, so a stale style is not
    // returned.
    if (!style) {
        style = new OutlinedIndicators;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace karuno::platform::detail
