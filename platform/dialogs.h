#pragma once
// Modal dialogs built from templates, their controls, and message boxes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"
#include "platform/types.h"

namespace karuno::platform {

// A dialog procedure: true for a message it handled. WM_INITDIALOG comes
// first, before the dialog shows.
using DialogProcedure =
    std::function<bool(WindowHandle dialog, unsigned message, WordParam wordParam, LongParam longParam)>;

// One control of a dialog template, in dialog units (x / 4 and y / 8 of
// the dialog font's average character width and height).
struct DialogControl {
    std::string className;  // "BUTTON", "EDIT" or "STATIC"
    std::string text;       // code page 932; '&' marks the mnemonic; the icon's name with SS_ICON
    int id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    unsigned style = 0;  // WS_*, BS_*, ES_*, SS_*; WS_CHILD | WS_VISIBLE implied
};

// A dialog as plain data.
struct DialogTemplate {
    std::string caption;  // code page 932
    int x = 0;            // dialog units from the owner's client origin
    int y = 0;
    int width = 0;   // of the client area
    int height = 0;
    // WS_POPUP | WS_CAPTION: a caption bar, with a close box only with
    // WS_SYSMENU. Without WS_CAPTION no caption bar, and DS_MODALFRAME a
    // modal frame around the client area.
    unsigned style = 0;
    std::vector<DialogControl> controls;
};

// Shows the dialog modally over `owner`, runs its own message loop (posted
// messages, timers and paints of every window keep coming) and gives the
// value passed to EndDialog, or -1 when the dialog could not be made.
// Enter gives WM_COMMAND 1 (the id of the push button with the focus, if
// one has it; nothing special while a multi-line edit has it), Esc and the
// title bar's close box WM_COMMAND 2. Up, Down, Page Up and Page Down that
// the control with the focus does not use come as WM_KEYDOWN with the
// virtual key and, as the long parameter, that control's handle; a
// procedure that handles one keeps it from Qt's own use. Automatic check boxes and
// radio buttons change state by themselves; a radio group runs from a
// control with WS_GROUP to the next such control.
int DialogBox(const DialogTemplate& dialogTemplate, WindowHandle owner, DialogProcedure procedure);
// The same for a template registered by name (see resources.h); -1 when
// there is none.
int DialogBox(std::string_view templateName, WindowHandle owner, DialogProcedure procedure);
// Ends the dialog's loop once the current message is handled.
bool EndDialog(WindowHandle dialog, int result);

bool SetDlgItemText(WindowHandle dialog, int id, std::string_view text);
std::string GetDlgItemText(WindowHandle dialog, int id);
// The control's text into `buffer` of `size` bytes: at most size - 1 bytes,
// cut on a character boundary (never half a double-byte character), and a
// terminating zero. Gives the bytes copied.
int GetDlgItemText(WindowHandle dialog, int id, char* buffer, int size);
// BST_CHECKED or BST_UNCHECKED.
unsigned IsDlgButtonChecked(WindowHandle dialog, int id);
bool CheckDlgButton(WindowHandle dialog, int id, unsigned check);
MessageResult SendDlgItemMessage(WindowHandle dialog, int id, unsigned message, WordParam wordParam = 0,
                                 LongParam longParam = 0);

// Text and caption in code page 932; `flags` MB_OK or MB_YESNO (or
// MB_OKCANCEL) with an MB_ICON*. Gives IDOK, IDYES, IDNO or IDCANCEL.
int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption, unsigned flags);

// Test hooks, kept by the WindowSystem. While a message box handler is set
// it answers instead of a real message box. A dialog handler runs from
// inside each dialog's loop once WM_INITDIALOG is handled; it may set
// controls and send commands (SendMessage(dialog, WM_COMMAND, 1)) to end
// the dialog. An empty function removes the hook.
using MessageBoxHandler = std::function<int(std::string_view text, std::string_view caption, unsigned flags)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
using DialogHandler = std::function<void(WindowHandle dialog, const DialogTemplate& dialogTemplate)>;
void SetDialogHandler(DialogHandler handler);

}  // namespace karuno::platform
