#pragma once
// The basic values that cross the windowing layer: typed handles, message
// parameters, rectangles and colours.

#include <cstdint>

namespace karuno::platform {

// A handle names an object of the layer by number; the default handle names
// nothing. A handle of a destroyed object names nothing as well: every call
// given one fails quietly.
template <typename Tag>
struct Handle {
    std::uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(Handle, Handle) = default;
};

using WindowHandle = Handle<struct WindowTag>;
using DeviceContext = Handle<struct DeviceContextTag>;
using FontHandle = Handle<struct FontTag>;
using BrushHandle = Handle<struct BrushTag>;
using BitmapHandle = Handle<struct BitmapTag>;
using MenuHandle = Handle<struct MenuTag>;
using IconHandle = Handle<struct IconTag>;
using CursorHandle = Handle<struct CursorTag>;

// Message parameters and results.
using WordParam = std::uintptr_t;
using LongParam = std::intptr_t;
using MessageResult = std::intptr_t;

constexpr LongParam MakeLong(unsigned low, unsigned high) {
    return static_cast<LongParam>((static_cast<std::uint32_t>(high & 0xFFFFu) << 16) | (low & 0xFFFFu));
}
constexpr unsigned LowWord(std::intptr_t value) { return static_cast<unsigned>(value) & 0xFFFFu; }
constexpr unsigned HighWord(std::intptr_t value) { return (static_cast<unsigned>(value) >> 16) & 0xFFFFu; }

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom lie just outside the rectangle.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// 0x00BBGGRR.
using Color = std::uint32_t;
constexpr Color Rgb(unsigned red, unsigned green, unsigned blue) {
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}
constexpr unsigned RedOf(Color color) { return color & 0xFFu; }
constexpr unsigned GreenOf(Color color) { return (color >> 8) & 0xFFu; }
constexpr unsigned BlueOf(Color color) { return (color >> 16) & 0xFFu; }

// One message as the queue holds it.
struct Message {
    WindowHandle window;
    unsigned message = 0;
    WordParam wordParam = 0;
    LongParam longParam = 0;
};

}  // namespace karuno::platform
