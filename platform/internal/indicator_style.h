#pragma once
// The look of check boxes' and radio buttons' indicators in any palette.

class QStyle;

namespace karuno::platform::detail {

// The application's style, except that the square of a check box and the
// circle of a radio button get an outline in the text's colour where the
// palette is dark: styles draw it a shade darker than the window's ground,
// which a dark ground swallows. One style for the whole run.
QStyle* IndicatorStyle();

}  // namespace karuno::platform::detail
