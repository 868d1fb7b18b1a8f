#pragma once
// The engine's only window on the user: message boxes, the status line (and
// the main window's synchronous repaint that carries it) and the wait cursor. The windows
// implement it; engine tests use a recording stand-in.

#include <string_view>

namespace karuno {

enum class MessageIcon { Exclamation, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };
// What a message box stands over: the program as a whole, or the work whose
// progress is being shown (the index build), so that the message appears
// where the user is looking.
enum class MessageOwner { MainWindow, Progress };

class UserInterface {
public:
    virtual ~UserInterface() = default;
    // Texts and caption are Shift-JIS bytes.
    virtual MessageAnswer ShowMessageBox(std::string_view text, std::string_view caption,
                                         MessageIcon icon, MessageButtons buttons,
                                         MessageOwner owner) = 0;
    // Invalidates the left part of the status line and paints it at once.
    virtual void RepaintStatusLine() = 0;
    // Invalidates the main window's whole client area (with or without
    // erasing) and paints the main window at once, never its children.
    virtual void RepaintMainWindow(bool erase) = 0;
    virtual void ShowWaitCursor() = 0;
    // What the next message box is about, where the engine knows more than
    // its message tells: a lock file and what is wrong with it. krn prints
    // it with the message; the windows show the message alone.
    virtual void NoteProblem(std::string_view) {}
};

}  // namespace karuno
