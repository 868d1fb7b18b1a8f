#pragma once
// Message numbers, notification codes, window and control styles, keys and
// the other constants that window procedures and their callers share.
// Parameters of each message are given beside it.

#include "platform/types.h"

namespace karuno::platform {

// --- Window messages ------------------------------------------------------
// longParam: const CreateStruct*. Return -1 to make the creation fail.
inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_DESTROY = 0x0002;
// longParam: MakeLong(new client width, new client height).
inline constexpr unsigned WM_SIZE = 0x0005;
// Sent to a window of a registered class as it gets or loses the focus.
inline constexpr unsigned WM_SETFOCUS = 0x0007;
inline constexpr unsigned WM_KILLFOCUS = 0x0008;
inline constexpr unsigned WM_PAINT = 0x000F;
// Default handling destroys the window.
inline constexpr unsigned WM_CLOSE = 0x0010;
// wordParam: FontHandle::value; longParam: nonzero to redraw. For controls.
inline constexpr unsigned WM_SETFONT = 0x0030;
// Result: FontHandle::value of the control's font.
inline constexpr unsigned WM_GETFONT = 0x0031;
// wordParam: the control id; longParam: DrawItem* (valid during the call).
inline constexpr unsigned WM_DRAWITEM = 0x002B;
// wordParam: virtual key (VK_*); longParam: repeat count in the low word.
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
// wordParam: command id; longParam: data of the sender, or
// MakeLong(0, notification code) from a control.
inline constexpr unsigned WM_COMMAND = 0x0111;
// wordParam: SC_* code.
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
// wordParam: the timer id.
inline constexpr unsigned WM_TIMER = 0x0113;
// wordParam: SB_* code; longParam: the thumb position in the low word for
// SB_THUMBTRACK and SB_THUMBPOSITION.
inline constexpr unsigned WM_VSCROLL = 0x0115;
// Sent to a dialog procedure before the dialog is shown; return true.
inline constexpr unsigned WM_INITDIALOG = 0x0110;
// longParam: MakeLong(x, y) in client coordinates; wordParam: MK_* keys.
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
// The wheel turned over the window or its scroll bar. wordParam:
// MakeLong(MK_* keys, delta) with delta a signed 16-bit number, WHEEL_DELTA
// per notch away from the user (up); high-resolution wheels and touchpads
// send parts of a notch. longParam: MakeLong(x, y) in client coordinates.
inline constexpr unsigned WM_MOUSEWHEEL = 0x020A;
inline constexpr int WHEEL_DELTA = 120;
// To an edit control: put the selection on the clipboard as text.
inline constexpr unsigned WM_COPY = 0x0301;
// First number free for the program's own messages.
inline constexpr unsigned WM_USER = 0x0400;

// --- Edit control messages ------------------------------------------------
// wordParam: nonzero keeps the caret where it is; longParam:
// MakeLong(start, end) in bytes; start 0xFFFF (-1) removes the selection,
// an end past the text means the end of the text.
inline constexpr unsigned EM_SETSEL = 0x00B1;
// Result: MakeLong(start, end) of the selection in bytes.
inline constexpr unsigned EM_GETSEL = 0x00B0;
// Result: nonzero when the user changed the text since it was last set.
inline constexpr unsigned EM_GETMODIFY = 0x00B8;
// wordParam: the new modified state.
inline constexpr unsigned EM_SETMODIFY = 0x00B9;
// Takes back the user's last change of the text, as Ctrl+Z in the box does.
inline constexpr unsigned EM_UNDO = 0x00C7;
// Result: nonzero when the box holds a change of the user's that EM_UNDO
// would take back.
inline constexpr unsigned EM_CANUNDO = 0x00C6;
// wordParam: the most bytes of text the user may enter (0: no limit).
inline constexpr unsigned EM_LIMITTEXT = 0x00C5;
// For a single-line edit: longParam: const char* (code page 932), the
// grey text it shows while it is empty (a placeholder).
inline constexpr unsigned EM_SETCUEBANNER = 0x1501;
// The layer's own, for a multi-line edit: marks, stretches of its text
// shown in a pale highlight colour, apart from the selection.
// Setting the text removes them. wordParam: how many; longParam: const
// EditMark* to that many (read during the call); 0 marks none.
inline constexpr unsigned EM_SETMARKS = 0x00E0;
// wordParam: the index of a mark. It becomes the current mark (in the
// palette's highlight colours, underlined), the caret goes to its start without a selection, and the text
// scrolls to show it when it is out of view. Result: the number of marks.
inline constexpr unsigned EM_SHOWMARK = 0x00E1;

// --- Button messages ------------------------------------------------------
// Result: BST_CHECKED or BST_UNCHECKED.
inline constexpr unsigned BM_GETCHECK = 0x00F0;
// wordParam: BST_CHECKED or BST_UNCHECKED.
inline constexpr unsigned BM_SETCHECK = 0x00F1;
inline constexpr unsigned BST_UNCHECKED = 0;
inline constexpr unsigned BST_CHECKED = 1;

// --- Notification codes (high word of WM_COMMAND's longParam) -------------
inline constexpr unsigned BN_CLICKED = 0;
inline constexpr unsigned EN_CHANGE = 0x0300;

// --- WM_SYSCOMMAND codes --------------------------------------------------
// The user asks to close the window (title bar, Alt+F4). Default handling
// sends WM_CLOSE.
inline constexpr unsigned SC_CLOSE = 0xF060;

// --- Scroll requests (WM_VSCROLL wordParam) -------------------------------
inline constexpr unsigned SB_LINEUP = 0;
inline constexpr unsigned SB_LINEDOWN = 1;
inline constexpr unsigned SB_PAGEUP = 2;
inline constexpr unsigned SB_PAGEDOWN = 3;
inline constexpr unsigned SB_THUMBPOSITION = 4;
inline constexpr unsigned SB_THUMBTRACK = 5;
inline constexpr unsigned SB_TOP = 6;
inline constexpr unsigned SB_BOTTOM = 7;
inline constexpr unsigned SB_ENDSCROLL = 8;
// Which bar SetScrollRange and SetScrollPos act on.
inline constexpr int SB_VERT = 1;

// --- Window styles --------------------------------------------------------
inline constexpr unsigned WS_OVERLAPPED = 0x00000000u;
inline constexpr unsigned WS_POPUP = 0x80000000u;
inline constexpr unsigned WS_CHILD = 0x40000000u;
inline constexpr unsigned WS_VISIBLE = 0x10000000u;
inline constexpr unsigned WS_DISABLED = 0x08000000u;
inline constexpr unsigned WS_CAPTION = 0x00C00000u;  // WS_BORDER | WS_DLGFRAME
inline constexpr unsigned WS_BORDER = 0x00800000u;
inline constexpr unsigned WS_DLGFRAME = 0x00400000u;
inline constexpr unsigned WS_VSCROLL = 0x00200000u;
inline constexpr unsigned WS_SYSMENU = 0x00080000u;
inline constexpr unsigned WS_THICKFRAME = 0x00040000u;
// A dialog control that starts a group (of radio buttons, for one).
inline constexpr unsigned WS_GROUP = 0x00020000u;
inline constexpr unsigned WS_TABSTOP = 0x00010000u;
inline constexpr unsigned WS_MINIMIZEBOX = 0x00020000u;
inline constexpr unsigned WS_MAXIMIZEBOX = 0x00010000u;
inline constexpr unsigned WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Dialog styles: the thick double frame of a modal dialog.
inline constexpr unsigned DS_MODALFRAME = 0x0080u;

// Class styles: repaint all of the window when its width or height changes.
inline constexpr unsigned CS_VREDRAW = 0x0001;
inline constexpr unsigned CS_HREDRAW = 0x0002;

// Let the system choose a top-level window's position or size.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// --- "BUTTON" styles (the low four bits choose the kind) ------------------
inline constexpr unsigned BS_PUSHBUTTON = 0x0;
inline constexpr unsigned BS_DEFPUSHBUTTON = 0x1;
inline constexpr unsigned BS_CHECKBOX = 0x2;
inline constexpr unsigned BS_AUTOCHECKBOX = 0x3;
inline constexpr unsigned BS_RADIOBUTTON = 0x4;
inline constexpr unsigned BS_GROUPBOX = 0x7;
inline constexpr unsigned BS_AUTORADIOBUTTON = 0x9;
// The parent draws the button on WM_DRAWITEM.
inline constexpr unsigned BS_OWNERDRAW = 0xB;
inline constexpr unsigned BS_KINDMASK = 0xF;

// --- "EDIT" styles --------------------------------------------------------
inline constexpr unsigned ES_LEFT = 0x0000;
inline constexpr unsigned ES_MULTILINE = 0x0004;
inline constexpr unsigned ES_AUTOVSCROLL = 0x0040;
inline constexpr unsigned ES_AUTOHSCROLL = 0x0080;
inline constexpr unsigned ES_READONLY = 0x0800;
// A single-line edit that takes only what a number or a date is written
// with: the digits 0-9 and the marks "/", "." and "-"; anything else typed,
// pasted or composed is refused with a note.
inline constexpr unsigned ES_NUMBER = 0x2000;

// --- "STATIC" styles ------------------------------------------------------
inline constexpr unsigned SS_LEFT = 0x0;
inline constexpr unsigned SS_CENTER = 0x1;
inline constexpr unsigned SS_RIGHT = 0x2;
// The control's text names an icon resource, shown at its own size.
inline constexpr unsigned SS_ICON = 0x3;
inline constexpr unsigned SS_TYPEMASK = 0xF;

// --- ShowWindow -----------------------------------------------------------
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// --- Owner drawing --------------------------------------------------------
inline constexpr unsigned ODT_BUTTON = 4;
inline constexpr unsigned ODA_DRAWENTIRE = 0x1;
inline constexpr unsigned ODA_SELECT = 0x2;
inline constexpr unsigned ODA_FOCUS = 0x4;
// Item state bits.
inline constexpr unsigned ODS_SELECTED = 0x0001;
inline constexpr unsigned ODS_DISABLED = 0x0004;
inline constexpr unsigned ODS_FOCUS = 0x0010;

// What WM_DRAWITEM points at. The context draws into the button's own
// surface; `itemRect` is the whole button.
struct DrawItem {
    unsigned controlType = ODT_BUTTON;
    unsigned controlId = 0;
    unsigned itemAction = ODA_DRAWENTIRE;
    unsigned itemState = 0;
    WindowHandle item;
    DeviceContext dc;
    Rect itemRect;
};

// One mark of EM_SETMARKS: bytes [start, end) of the edit's text, a line
// end counting as CR LF.
struct EditMark {
    unsigned start = 0;
    unsigned end = 0;
};

// What WM_CREATE points at. Texts are code page 932 bytes.
struct CreateStruct {
    const char* className = "";
    const char* title = "";
    unsigned style = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    WindowHandle parent;
    int id = 0;
};

// --- Virtual keys ---------------------------------------------------------
inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_SHIFT = 0x10;
inline constexpr unsigned VK_CONTROL = 0x11;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_SPACE = 0x20;
inline constexpr unsigned VK_PRIOR = 0x21;  // Page Up
inline constexpr unsigned VK_NEXT = 0x22;   // Page Down
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_INSERT = 0x2D;
inline constexpr unsigned VK_DELETE = 0x2E;
// Letters and digits are their ASCII capitals and digits ('A', '0').
inline constexpr unsigned VK_F1 = 0x70;  // F2..F12 follow

// Mouse-key state bits of the mouse messages' wordParam.
inline constexpr unsigned MK_LBUTTON = 0x0001;
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;

// --- Message boxes --------------------------------------------------------
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_BUTTONMASK = 0x0F;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// --- Menus ----------------------------------------------------------------
inline constexpr unsigned MF_ENABLED = 0x0000;
inline constexpr unsigned MF_GRAYED = 0x0001;
inline constexpr unsigned MF_DISABLED = 0x0002;
inline constexpr unsigned MF_BYCOMMAND = 0x0000;
inline constexpr unsigned MF_BYPOSITION = 0x0400;

// --- Help -----------------------------------------------------------------
inline constexpr unsigned HELP_QUIT = 0x0002;
inline constexpr unsigned HELP_INDEX = 0x0003;

}  // namespace karuno::platform
