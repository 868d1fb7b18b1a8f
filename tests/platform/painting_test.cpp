// Painting: when WM_PAINT reaches a procedure, what BeginPaint gives,
// ScrollWindow, and the scroll bar of a WS_VSCROLL window.

#include <QApplication>
#include <QScrollBar>

#include "tests/platform/fixture.h"

namespace karuno::platform::testing {
namespace {

using PaintingTest = PlatformTest;

// Follows invalid areas from the calls that create them to the WM_PAINT that clears them, and
// checks the scroll bar's requests. The tests empty the queue first, then invalidate, scroll or
// operate the bar, and look at the recorded messages, the update rectangle or the pixels on the
// window's surface. UpdateWindow delivers a paint at once, while DispatchPendingMessages delivers
// those left waiting. Reactions installed for WM_PAINT call BeginPaint and EndPaint themselves,
// which is what makes the area valid again.
QRgb Pixel(WindowHandle window, int x, int y) { return SurfaceOf(window).pixel(x, y) & 0xFFFFFFu; }

// Brings a platform colour into the form Pixel returns, without alpha, so the two compare
// directly.
QRgb AsPixel(Color color) { return qRgb(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)), static_cast<int>(BlueOf(color))) & 0xFFFFFFu; }

TEST_F(PaintingTest, UpdateWindowPaintsAtOnceOnlyWhatIsInvalid) {
    WindowHandle parent = TopLevel();
    WindowHandle child = Child(parent, 0, 0, 100, 60);
    DispatchPendingMessages();
    // Creation brings messages of its own, so the record is emptied to leave only what the test
    // causes.
    received.clear();

    UpdateWindow(child);
    EXPECT_TRUE(Messages(child, WM_PAINT).empty()) << "nothing invalid, nothing painted";

    std::vector<PaintStruct> paints;
    // Every WM_PAINT leaves its PaintStruct in the list, so the list's size counts the paints and
    // its entries show what BeginPaint reported.
    reactions[WM_PAINT] = [&](WindowHandle window, WordParam, LongParam) {
        PaintStruct paint;
        BeginPaint(window, paint);
        paints.push_back(paint);
        EndPaint(window, paint);
        return std::optional<MessageResult>(0);
    };
    Rect band{0, 20, 100, 30};
    InvalidateRect(child, &band, false);
    UpdateWindow(child);
    ASSERT_EQ(paints.size(), 1u);
    // The reported area is the band alone, not the 100 by 60 client, and erase is false because
    // the invalidation asked for none.
    EXPECT_EQ(paints[0].paint, band);
    EXPECT_FALSE(paints[0].erase);
    UpdateWindow(child);
    EXPECT_EQ(paints.size(), 1u) << "BeginPaint validated the window";

    // Neither the direct update nor the queue may paint a hidden window. Showing it again brings
    // exactly one paint, with erase set.
    ShowWindow(child, SW_HIDE);
    InvalidateRect(child, nullptr, true);
    UpdateWindow(child);
    DispatchPendingMessages();
    EXPECT_EQ(paints.size(), 1u) << "a hidden window is not painted";
    ShowWindow(child, SW_SHOW);
    DispatchPendingMessages();
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_TRUE(paints[1].erase);
}

TEST_F(PaintingTest, EraseFillsTheInvalidPartWithTheClassBackgroundOnly) {
    WindowHandle parent = TopLevel();
    WindowHandle child = Child(parent, 0, 0, 40, 40);
    DispatchPendingMessages();
    DeviceContext dc = GetDC(child);
    // Black differs from the class background, so the pixels that the erase reached can be told
    // from those it left alone.
    FillRect(dc, Rect{0, 0, 40, 40}, GetStockObject(BLACK_BRUSH));
    ReleaseDC(child, dc);
    Rect corner{0, 0, 10, 10};
    InvalidateRect(child, &corner, true);
    UpdateWindow(child);  // the default procedure begins and ends the paint
    EXPECT_EQ(Pixel(child, 5, 5), AsPixel(GetSysColor(COLOR_WINDOW)));
    // This point lies outside the 10 by 10 corner and must keep its black.
    EXPECT_EQ(Pixel(child, 15, 15), 0u);
}

TEST_F(PaintingTest, WmPaintNeverComesFromQtPaintingNorFromAnotherWindowsPaint) {
    WindowHandle parent = TopLevel();
    WindowHandle list = Child(parent, 0, 0, 100, 100, 0, 47);
    DispatchPendingMessages();
    bool parentPainting = false;
    bool listPaintedInsideParent = false;
    reactions[WM_PAINT] = [&](WindowHandle window, WordParam, LongParam) {
        PaintStruct paint;
        BeginPaint(window, paint);
        // The flag is up only while the parent lays out its children, so this catches a list paint
        // nested in the parent's.
        if (window == list && parentPainting) listPaintedInsideParent = true;
        if (window == parent) {
            // The main window lays out its children while it paints.
            parentPainting = true;
            MoveWindow(list, 0, 0, 120, 90, true);
            // BeginPaint has already validated the parent, so this inner call must not send a
            // second WM_PAINT. If it did, the reaction would enter itself again.
            UpdateWindow(parent);
            parentPainting = false;
        }
        EndPaint(window, paint);
        return std::optional<MessageResult>(0);
    };
    received.clear();
    InvalidateRect(parent, nullptr, true);
    InvalidateRect(list, nullptr, true);
    // Qt's repaint() runs the paint events at once. Both windows are invalid at this point, yet
    // neither procedure may hear of it.
    for (QWidget* widget : QApplication::allWidgets()) widget->repaint();
    EXPECT_TRUE(Messages(parent, WM_PAINT).empty());
    EXPECT_TRUE(Messages(list, WM_PAINT).empty());

    UpdateWindow(parent);
    EXPECT_EQ(Messages(parent, WM_PAINT).size(), 1u);
    // The list is still invalid after the parent's paint. Its own WM_PAINT comes only when the
    // queue is run below.
    EXPECT_TRUE(Messages(list, WM_PAINT).empty());
    DispatchPendingMessages();
    EXPECT_EQ(Messages(list, WM_PAINT).size(), 1u);
    EXPECT_FALSE(listPaintedInsideParent);
}

TEST_F(PaintingTest, ScrollWindowMovesTheContentsAndInvalidatesTheUncoveredBand) {
    WindowHandle parent = TopLevel();
    WindowHandle child = Child(parent, 0, 0, 60, 100);
    DispatchPendingMessages();
    DeviceContext dc = GetDC(child);
    FillRect(dc, Rect{0, 0, 60, 100}, GetStockObject(WHITE_BRUSH));
    FillRect(dc, Rect{0, 20, 60, 30}, GetStockObject(BLACK_BRUSH));
    ReleaseDC(child, dc);
    // Starting with nothing invalid makes the update rectangle after the scroll hold the uncovered
    // band alone.
    ValidateRect(child, nullptr);

    // The black rows 20 to 29 move up by 16 to rows 4 to 13, so rows 3 and 14 are white. At the
    // bottom 100 - 16 = 84 is where the uncovered band starts.
    ASSERT_TRUE(ScrollWindow(child, 0, -16));
    EXPECT_EQ(Pixel(child, 30, 3), 0xFFFFFFu);
    EXPECT_EQ(Pixel(child, 30, 4), 0u) << "row 20 moved up to row 4";
    EXPECT_EQ(Pixel(child, 30, 13), 0u);
    EXPECT_EQ(Pixel(child, 30, 14), 0xFFFFFFu);
    EXPECT_EQ(GetUpdateRect(child), (Rect{0, 84, 60, 100}));

    ValidateRect(child, nullptr);
    ASSERT_TRUE(ScrollWindow(child, 0, 30));
    // A positive distance moves the contents down, so the uncovered rows are the top 30.
    EXPECT_EQ(GetUpdateRect(child), (Rect{0, 0, 60, 30}));
}

TEST_F(PaintingTest, ScrollBarActionsArriveAsRequestsAndTheThumbStaysWhereTheProgramPutsIt) {
    WindowHandle parent = TopLevel();
    WindowHandle list = Child(parent, 0, 0, 100, 100, WS_VSCROLL);
    DispatchPendingMessages();
    ASSERT_TRUE(SetScrollRange(list, SB_VERT, 0, 20, true));
    // The call returns the position before the change, here 0, and not the clamped new one.
    EXPECT_EQ(SetScrollPos(list, SB_VERT, 25, true), 0);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 20) << "clamped to the range";
    // Position 3 lies off both ends of the range 0 to 20, so each action below would move the bar
    // if it were not held in place.
    SetScrollPos(list, SB_VERT, 3, true);
    // The bar is looked up from the client widget's parent, as it sits beside the client and not
    // inside it.
    auto* bar = WidgetOf(list)->parentWidget()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetClientRect(list).Width(), 100 - bar->width()) << "the bar takes its width from the client";

    struct Case {
        QAbstractSlider::SliderAction action;
        unsigned code;
    };
    const Case cases[] = {
        {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},   {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
        {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},     {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
        {QAbstractSlider::SliderToMinimum, SB_TOP},          {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
    };
    for (const Case& c : cases) {
        received.clear();
        bar->triggerAction(c.action);
        auto requests = Messages(list, WM_VSCROLL);
        // One action gives two messages: the request itself, then SB_ENDSCROLL to close it.
        ASSERT_EQ(requests.size(), 2u) << c.code;
        EXPECT_EQ(requests[0].wordParam, c.code);
        EXPECT_EQ(requests[1].wordParam, SB_ENDSCROLL);
        EXPECT_EQ(bar->value(), 3) << "the program did not move it";
    }

    received.clear();
    // Pressing, moving and releasing the slider stands for a drag. The move gives SB_THUMBTRACK,
    // the release SB_THUMBPOSITION and SB_ENDSCROLL, with the position in the low word of
    // longParam.
    bar->setSliderDown(true);
    bar->setSliderPosition(12);
    bar->setSliderDown(false);
    auto requests = Messages(list, WM_VSCROLL);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].wordParam, SB_THUMBTRACK);
    EXPECT_EQ(LowWord(requests[0].longParam), 12u);
    EXPECT_EQ(requests[1].wordParam, SB_THUMBPOSITION);
    EXPECT_EQ(LowWord(requests[1].longParam), 12u);
    EXPECT_EQ(requests[2].wordParam, SB_ENDSCROLL);
    // Even after a drag to 12 the bar returns to 3, because only SetScrollPos moves it for good.
    EXPECT_EQ(bar->value(), 3);

    // A range whose ends are equal leaves nothing to scroll, which disables the bar.
    SetScrollRange(list, SB_VERT, 0, 0, true);
    EXPECT_FALSE(bar->isEnabled());
}

}  // namespace
}  // namespace karuno::platform::testing
