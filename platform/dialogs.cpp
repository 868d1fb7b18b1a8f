#include "platform/dialogs.h"

#include <QAbstractEventDispatcher>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstring>

#include "platform/internal/qt_text.h"
#include "platform/internal/state.h"
#include "platform/internal/widgets.h"
#include "text/sjis_bytes.h"

namespace karuno::platform {
namespace detail {

MessageResult DialogMessage(WindowRecord& record, unsigned message, WordParam wordParam, LongParam longParam) {
    DialogProcedure procedure = record.dialogProcedure;  // the dialog may end during the call
    if (!procedure) return 0;
    return procedure(record.handle, message, wordParam, longParam) ? 1 : 0;
}

namespace {

// Dialog units: x / 4 and y / 8 of the dialog font's average character
// width and height.
struct DialogUnits {
    int baseX = 1;
    int baseY = 1;
    int X(int units) const { return units * baseX / 4; }
    int Y(int units) const { return units * baseY / 8; }
};

DialogUnits UnitsOf(FontHandle font) {
    State& state = CurrentState();
    const FontRecord& record = state.fonts.at(font.value);
    return DialogUnits{record.metrics.averageCharWidth, record.metrics.height};
}

// Where a dialog of `size` goes: `wanted` when it lies wholly on the
// screen, else centred over the owner's frame and kept on the screen.
QPoint DialogPosition(const QRect& ownerFrame, QPoint wanted, QSize size, const QRect& screen) {
    if (screen.isEmpty() || screen.contains(QRect(wanted, size))) return wanted;
    QPoint centred = ownerFrame.center() - QPoint(size.width() / 2, size.height() / 2);
    // Kept on the screen, its top left corner first.
    centred.setX(std::max(screen.left(), std::min(centred.x(), screen.right() + 1 - size.width())));
    centred.setY(std::max(screen.top(), std::min(centred.y(), screen.bottom() + 1 - size.height())));
    return centred;
}

// The template's position from the owner's client origin; centred over the
// owner where that position would not lie wholly on the owner's screen
// (the window system would move it), centred on the screen without an
// owner. Window systems that place windows themselves (Wayland) centre a
// dialog over the owner it is transient for.
QPoint DialogOrigin(WindowHandle owner, const DialogUnits& units, const DialogTemplate& dialogTemplate,
                    QSize size) {
    WindowRecord* ownerRecord = FindWindowRecord(owner);
    if (ownerRecord != nullptr && ownerRecord->client && ownerRecord->client->isVisible()) {
        QWidget* top = ownerRecord->client->window();
        QScreen* screen = top->screen();
        QPoint wanted =
            ownerRecord->client->mapToGlobal(QPoint(units.X(dialogTemplate.x), units.Y(dialogTemplate.y)));
        return DialogPosition(top->frameGeometry(), wanted, size,
                              screen != nullptr ? screen->availableGeometry() : QRect());
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    QRect available = screen->availableGeometry();
    return available.center() - QPoint(size.width() / 2, size.height() / 2);
}

// The longest start of `text` of at most `limit` bytes that ends on a
// character boundary: a lead byte is never kept without its trail byte.
std::size_t CharacterCut(std::string_view text, std::size_t limit) {
    std::size_t length = 0;
    while (length < text.size()) {
        const std::size_t step = Cp932CharacterSize(text, length);
        if (length + step > limit) break;
        length += step;
    }
    return length;
}

// A check box or radio button whose caption needs more than the
// template's width takes the free room to its right, as far as the caption
// needs and no other control or the dialog's edge stands, so that the
// caption is not cut.
void WidenCaptionsIntoFreeRoom(const WindowRecord& dialog) {
    QWidget* client = dialog.client;
    for (WindowHandle child : dialog.children) {
        WindowRecord* record = FindWindowRecord(child);
        if (record == nullptr || !record->widget) continue;
        if (record->kind != WindowKind::CheckBox && record->kind != WindowKind::RadioButton) continue;
        QWidget* box = record->widget;
        const int needed = box->sizeHint().width();
        if (needed <= box->width()) continue;
        QRect wider(box->pos(), QSize(std::min(needed, client->width() - box->x()), box->height()));
        for (WindowHandle other : dialog.children) {
            WindowRecord* sibling = FindWindowRecord(other);
            if (other == child || sibling == nullptr || !sibling->widget) continue;
            const QRect taken = sibling->widget->geometry();
            if (taken.intersects(wider)) wider.setRight(std::max(box->geometry().right(), taken.left() - 1));
        }
        if (wider.width() > box->width()) box->resize(wider.size());
    }
}

// A text box is announced by its label, the static text just before it
// (as a reader sees it: "題名：" names the box right of it), without the
// closing colon; the label also becomes the box's buddy, which assistive
// technology reports as the labelling relation.
void NameEditsByTheirLabels(const WindowRecord& dialog) {
    const WindowRecord* previous = nullptr;
    for (WindowHandle child : dialog.children) {
        const WindowRecord* record = FindWindowRecord(child);
        if (record == nullptr) continue;
        const bool isEdit = record->kind == WindowKind::SingleLineEdit || record->kind == WindowKind::MultiLineEdit;
        auto* label = previous != nullptr && previous->kind == WindowKind::Static
                          ? qobject_cast<QLabel*>(previous->widget.data())
                          : nullptr;
        if (isEdit && label != nullptr && record->widget && record->widget->accessibleName().isEmpty()) {
            QString name = label->text().trimmed();
            while (name.endsWith(u'：') || name.endsWith(u':')) name.chop(1);
            record->widget->setAccessibleName(name.trimmed());
            label->setBuddy(record->widget);
        }
        previous = record;
    }
}

int AnswerOf(QMessageBox::StandardButton button, unsigned flags) {
    switch (button) {
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        case QMessageBox::Ok: return IDOK;
        case QMessageBox::Cancel: return IDCANCEL;
        default: break;
    }
    switch (flags & MB_BUTTONMASK) {
        case MB_YESNO: return IDNO;
        case MB_OKCANCEL: return IDCANCEL;
        default: return IDOK;
    }
}

}  // namespace
}  // namespace detail

using namespace detail;

int DialogBox(const DialogTemplate& dialogTemplate, WindowHandle owner, DialogProcedure procedure) {
    State& state = CurrentState();
    QWidget* ownerWidget = TopLevelWidget(owner);
    WindowRecord& record = AddWindowRecord(WindowKind::Dialog, {});
    WindowHandle dialog = record.handle;
    record.parent = owner;  // owned, but not one of the owner's children
    record.className = "#dialog";
    record.style = dialogTemplate.style;
    record.title = dialogTemplate.caption;
    record.dialogProcedure = std::move(procedure);
    record.font = state.systemFont;
    QPointer<DialogWidget> widget = new DialogWidget(dialog, ownerWidget, dialogTemplate.style);
    record.widget = widget.data();
    record.client = widget->Client();
    widget->setWindowTitle(FromCp932(dialogTemplate.caption));
    widget->setWindowModality(Qt::ApplicationModal);
    widget->setFont(FontOf(state.systemFont));
    widget->setSizeGripEnabled(false);

    DialogUnits units = UnitsOf(state.systemFont);
    widget->SetClientSize(QSize(units.X(dialogTemplate.width), units.Y(dialogTemplate.height)));
    const QSize size = widget->size();
    for (const DialogControl& control : dialogTemplate.controls) {
        WindowRecord* parent = FindWindowRecord(dialog);
        if (parent == nullptr) break;
        CreateControl(control.className, control.text, control.style | WS_CHILD | WS_VISIBLE, units.X(control.x),
                      units.Y(control.y), units.X(control.width), units.Y(control.height), *parent, control.id);
    }
    if (WindowRecord* built = FindWindowRecord(dialog)) {
        WidenCaptionsIntoFreeRoom(*built);
        NameEditsByTheirLabels(*built);
    }
    widget->move(DialogOrigin(owner, units, dialogTemplate, size));

    WindowHandle firstTabStop;
    for (WindowHandle child : record.children) {
        WindowRecord* control = FindWindowRecord(child);
        if (control != nullptr && (control->style & WS_TABSTOP) != 0 && (control->style & WS_DISABLED) == 0) {
            firstTabStop = child;
            break;
        }
    }
    auto ended = [dialog] {
        WindowRecord* running = FindWindowRecord(dialog);
        return running == nullptr || running->dialogEnded;
    };
    if (SendMessage(dialog, WM_INITDIALOG, firstTabStop.value, 0) != 0 && !ended()) SetFocus(firstTabStop);
    if (!ended() && widget) {
        widget->show();
        RaiseWindow(*widget);
        if (firstTabStop && GetFocus() != firstTabStop && !GetFocus()) SetFocus(firstTabStop);
    }
    if (!ended() && state.dialogHandler) {
        DialogHandler handler = state.dialogHandler;
        handler(dialog, dialogTemplate);
    }
    while (!ended()) {
        Message message;
        if (NextMessage(message, ended) != Wait::Message) break;
        TranslateMessage(message);
        DispatchMessage(message);
    }
    WindowRecord* finished = FindWindowRecord(dialog);
    int result = finished != nullptr && finished->dialogEnded ? finished->dialogResult : 0;
    DestroyWindow(dialog);
    delete widget.data();
    if (ownerWidget != nullptr) ownerWidget->activateWindow();
    return result;
}

int DialogBox(std::string_view templateName, WindowHandle owner, DialogProcedure procedure) {
    State& state = CurrentState();
    auto found = state.dialogResources.find(templateName);
    if (found == state.dialogResources.end()) return -1;
    DialogTemplate dialogTemplate = found->second;
    return DialogBox(dialogTemplate, owner, std::move(procedure));
}

bool EndDialog(WindowHandle dialog, int result) {
    WindowRecord* record = FindWindowRecord(dialog);
    if (record == nullptr || record->kind != WindowKind::Dialog) return false;
    record->dialogEnded = true;
    record->dialogResult = result;
    if (record->widget) record->widget->hide();
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
    return true;
}

bool SetDlgItemText(WindowHandle dialog, int id, std::string_view text) {
    WindowHandle item = GetDlgItem(dialog, id);
    return item && SetWindowText(item, text);
}

std::string GetDlgItemText(WindowHandle dialog, int id) { return GetWindowText(GetDlgItem(dialog, id)); }

int GetDlgItemText(WindowHandle dialog, int id, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    const std::string text = GetDlgItemText(dialog, id);
    const std::size_t length = CharacterCut(text, static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

unsigned IsDlgButtonChecked(WindowHandle dialog, int id) {
    return static_cast<unsigned>(SendMessage(GetDlgItem(dialog, id), BM_GETCHECK));
}

bool CheckDlgButton(WindowHandle dialog, int id, unsigned check) {
    WindowHandle item = GetDlgItem(dialog, id);
    if (!item) return false;
    SendMessage(item, BM_SETCHECK, check);
    return true;
}

MessageResult SendDlgItemMessage(WindowHandle dialog, int id, unsigned message, WordParam wordParam,
                                 LongParam longParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wordParam, longParam);
}

int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption, unsigned flags) {
    State& state = CurrentState();
    if (state.messageBoxHandler) {
        MessageBoxHandler handler = state.messageBoxHandler;
        return handler(text, caption, flags);
    }
    QMessageBox box(TopLevelWidget(owner));
    // A caption and a close box only, as the modal dialogs: no minimise or
    // maximise button on any window system.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box.setWindowTitle(FromCp932(caption));
    box.setText(FromCp932(text));
    box.setTextFormat(Qt::PlainText);
    switch (flags & MB_ICONMASK) {
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    switch (flags & MB_BUTTONMASK) {
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
            box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
            box.setDefaultButton(QMessageBox::Ok);
            break;
        default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    box.exec();
    // The keyboard goes back to the owner, as after a dialog, also where
    // no window manager hands it on.
    if (QWidget* ownerWidget = TopLevelWidget(owner)) ownerWidget->activateWindow();
    return AnswerOf(box.standardButton(box.clickedButton()), flags);
}

void SetMessageBoxHandler(MessageBoxHandler handler) { CurrentState().messageBoxHandler = std::move(handler); }

void SetDialogHandler(DialogHandler handler) { CurrentState().dialogHandler = std::move(handler); }

}  // namespace karuno::platform
