#pragma once
// How many pixel rows the dark ink of a picture's text covers, for checks
// that a text is shown whole: the same text drawn cut covers fewer.

#include <QImage>

#include <algorithm>

namespace karuno::testing {

// Rows from the topmost to the bottommost dark pixel, leaving out `margin`
// pixels at every edge (a control's border).
inline int InkRows(const QImage& picture, int margin) {
    int top = picture.height();
    int bottom = -1;
    for (int y = margin; y + margin < picture.height(); ++y)
        for (int x = margin + 1; x + margin + 1 < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom - top + 1;
}

}  // namespace karuno::testing
