// The dialogs and the memo box on a screen of a fractional scale (the
// suite's main sets QT_SCALE_FACTOR to 1.25, 1.5 or 1.75): as the window
// shows them, every text box has its border whole on its four sides, and
// its text keeps all of its rows.
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QBackingStore>

#include <cmath>

#include "platform/inspect.h"
#include "tests/support/ink_rows.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"

namespace karuno::testing {
namespace {

using namespace platform;

bool Dark(QRgb pixel) { return qGray(pixel) < 160; }

// Whether one of the device pixel rows (or columns) from `from` to `to` of
// `shot` is dark along most of the stretch [begin, end) across it.
bool LineIn(const QImage& shot, bool rows, int from, int to, int begin, int end) {
    for (int at = from; at <= to; ++at) {
        int dark = 0;
        for (int along = begin; along < end; ++along) {
            const QPoint pixel = rows ? QPoint(along, at) : QPoint(at, along);
            if (shot.rect().contains(pixel) && Dark(shot.pixel(pixel))) ++dark;
        }
        if (dark * 10 >= (end - begin) * 9) return true;
    }
    return false;
}

// The sides of `box` whose border line is missing in `shot`, the window
// as shown, in device pixels.
std::string MissingSides(const QImage& shot, QWidget* box) {
    const double ratio = box->devicePixelRatioF();
    const QPoint origin = box->mapTo(box->window(), QPoint(0, 0));
    const int left = static_cast<int>(std::floor(origin.x() * ratio));
    const int top = static_cast<int>(std::floor(origin.y() * ratio));
    const int right = static_cast<int>(std::ceil((origin.x() + box->width()) * ratio)) - 1;
    const int bottom = static_cast<int>(std::ceil((origin.y() + box->height()) * ratio)) - 1;
    const int inset = 3;  // the corners are left out
    std::string missing;
    if (!LineIn(shot, true, top, top + 1, left + inset, right - inset)) missing += " top";
    if (!LineIn(shot, true, bottom - 1, bottom, left + inset, right - inset)) missing += " bottom";
    if (!LineIn(shot, false, left, left + 1, top + inset, bottom - inset)) missing += " left";
    if (!LineIn(shot, false, right - 1, right, top + inset, bottom - inset)) missing += " right";
    return missing;
}

// The device pixel rows the ink of the box's text covers in `shot`, inside
// its border, and those it covers drawn alone in the box's font.
std::pair<int, int> TextRows(const QImage& shot, QLineEdit* box) {
    const double ratio = box->devicePixelRatioF();
    const QPoint origin = box->mapTo(box->window(), QPoint(0, 0));
    const QRect inside(static_cast<int>(std::ceil(origin.x() * ratio)) + 2,
                       static_cast<int>(std::ceil(origin.y() * ratio)) + 2,
                       static_cast<int>(std::floor(box->width() * ratio)) - 4,
                       static_cast<int>(std::floor(box->height() * ratio)) - 4);
    QImage alone(static_cast<int>(400 * ratio), static_cast<int>(100 * ratio), QImage::Format_RGB32);
    alone.setDevicePixelRatio(ratio);
    alone.fill(Qt::white);
    {
        QPainter painter(&alone);
        painter.setFont(box->font());
        painter.drawText(10, 50, box->text());
    }
    return {InkRows(shot.copy(inside), 0), InkRows(alone, 0)};
}

// The window of `widget` as the screen shows it, in device pixels: the
// image its backing store holds after the repaints.
QImage Shown(QWidget* widget) {
    QApplication::processEvents();
    QBackingStore* store = widget->window()->backingStore();
    const auto* image = store != nullptr ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    return image != nullptr ? image->convertToFormat(QImage::Format_RGB32) : QImage();
}

class FractionalScaleTest : public ProgramTest {};

TEST_F(FractionalScaleTest, TextBoxBordersAndTextAreWhole) {
    Start();
    OpenCategory(0);
    QWidget* list = WidgetOf(app->windows.boxList)->parentWidget();  // the frame around the list's client area
    EXPECT_EQ(MissingSides(Shown(list), list), "") << "list";
    const std::string typed = Sjis("漢gj");
    for (int category = 0; category < CategoryTotal; ++category) {
        SCOPED_TRACE(category);
        app->engine.curCategory = category;
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate& dialogTemplate) {
            for (const DialogControl& control : dialogTemplate.controls)
                if (control.className == "EDIT") SetDlgItemText(dialog, control.id, typed);
            auto* scroll = WidgetOf(dialog)->window()->findChild<QScrollArea*>();
            for (const DialogControl& control : dialogTemplate.controls) {
                if (control.className != "EDIT") continue;
                auto* box = qobject_cast<QLineEdit*>(WidgetOf(GetDlgItem(dialog, control.id)));
                ASSERT_NE(box, nullptr);
                // A dialog larger than the screen scrolls: each box is
                // looked at once in view.
                if (scroll != nullptr) {
                    scroll->ensureWidgetVisible(box);
                    scroll->viewport()->repaint();
                }
                const QImage shot = Shown(WidgetOf(dialog));
                EXPECT_EQ(MissingSides(shot, box), "") << "box " << control.id;
                const auto [shown, whole] = TextRows(shot, box);
                EXPECT_GE(shown, whole) << "text of box " << control.id;
            }
            SendMessage(dialog, WM_COMMAND, IDCANCEL);
        });
        Command(204);
    }
    SetDialogHandler({});

    OpenHit(1);
    TypeMemo(typed);
    QWidget* memo = WidgetOf(app->windows.memoEdit);
    const QImage shot = Shown(memo);
    EXPECT_EQ(MissingSides(shot, memo), "") << "memo box";
    EXPECT_EQ(MissingSides(shot, WidgetOf(app->windows.recordEdit)), "") << "record text";
    const auto [shown, whole] = TextRows(shot, qobject_cast<QLineEdit*>(memo));
    EXPECT_GE(shown, whole) << "text of the memo box";
}

// Every condition dialog fits the screen's height, however few pixels the
// scale leaves it, and each of its controls can be brought into view: a
// dialog taller than the screen scrolls up and down.
TEST_F(FractionalScaleTest, DialogsFitTheScreenAndEveryControlCanBeReached) {
    Start();
    OpenCategory(0);
    for (int category = 0; category < CategoryTotal; ++category) {
        SCOPED_TRACE(category);
        app->engine.curCategory = category;
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate& dialogTemplate) {
            QWidget* shown = WidgetOf(dialog)->window();
            const QRect screen = shown->screen()->availableGeometry();
            EXPECT_LE(shown->frameGeometry().height(), screen.height());
            EXPECT_GE(shown->geometry().top(), screen.top()) << "its top on the screen";
            for (const DialogControl& control : dialogTemplate.controls) {
                QWidget* widget = WidgetOf(GetDlgItem(dialog, control.id));
                if (widget == nullptr || !widget->isVisibleTo(shown)) continue;
                SCOPED_TRACE(control.id);
                auto* scroll = shown->findChild<QScrollArea*>();
                // As Tab brings the control it goes to into view.
                if (scroll != nullptr) scroll->ensureWidgetVisible(widget);
                QApplication::processEvents();
                // What of its height lies in the client area (a box may
                // run a pixel past its bottom) is in the dialog's window,
                // in view where the client area scrolls; and its start
                // (some templates let a box run past the right edge, its
                // caption ending well before).
                QWidget* client = widget->parentWidget();
                const QRect part = widget->geometry() & client->rect();
                QWidget* view = scroll != nullptr ? scroll->viewport() : shown;
                const QRect inView(client->mapTo(view, part.topLeft()), part.size());
                EXPECT_TRUE(inView.top() >= 0 && inView.bottom() < view->height() && inView.left() >= 0 &&
                            inView.left() < view->width())
                    << "in view: " << inView.x() << "," << inView.y() << " " << inView.width() << "x"
                    << inView.height() << " of " << view->width() << "x" << view->height();
            }
            SendMessage(dialog, WM_COMMAND, IDCANCEL);
        });
        Command(204);
    }
    SetDialogHandler({});
}

}  // namespace
}  // namespace karuno::testing
