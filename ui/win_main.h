#pragma once
// Start-up and shutdown of the program.

#include <string>

#include "ui/application.h"

namespace karuno::ui {

// Start-up from the scan of the collection in `dataDir` (ending with '/')
// to the first paint of the main window. False when a window class or the
// main window or the list cannot be made.
bool StartProgram(Application& app, const std::string& dataDir, int showCommand);
// After the message loop: the bitmaps deleted, the focus given back.
void EndProgram(Application& app);

// The whole program in a running QApplication: keeps to one running copy,
// takes the collection by the rule of collection_home.h (`collectionDir`
// is the folder of --collection, empty when not given), runs the message
// loop and gives the exit code.
int WinMain(int showCommand, const std::string& collectionDir = {});

}  // namespace karuno::ui
