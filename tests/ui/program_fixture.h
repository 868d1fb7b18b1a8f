#pragma once
// The program's windows on a generated collection in a fresh directory,
// with a window system of their own, driven through messages as the user
// and the layer would drive them.

#include <gtest/gtest.h>

#include <QPalette>

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"
#include "tools/generator/collection_generator.h"
#include "ui/application.h"

namespace karuno::testing {

// 映画: data files 0, 1 and 3 (300 records); 音楽: file 2; 料理: none.
generator::GeneratorOptions FixtureCollection();

// `light` turned into a dark colour scheme: dark bases and windows, light
// texts, an orange highlight with black text on it.
QPalette DarkPalette(const QPalette& light);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program on `options` written into the directory; the main
    // window gets a client area of clientWidth x clientHeight.
    void Start(const generator::GeneratorOptions& options = FixtureCollection(), int clientWidth = 800,
               int clientHeight = 600);
    // Gives the main window a client area of that size and lets it repaint.
    void ResizeClient(int clientWidth, int clientHeight);

    platform::MessageResult Command(int id, platform::LongParam longParam = 0);
    void Key(unsigned virtualKey);
    void Scroll(unsigned code, int thumbPosition = 0);
    void ClickList(int x, int y);
    // Lets the message loop paint what is invalid.
    void Settle();
    // Lets the find boxes' searches end and their results be shown.
    void WaitForFindBoxes();

    void OpenCategory(int category);
    void OpenHit(int hit);
    // What typing into MemoEdit leaves: the text, marked as changed.
    void TypeMemo(const std::string& sjis);

    ViewState& View() { return app->engine.view; }
    RecordRef Hit(int hit) const;
    int VisibleRows() const { return app->VisibleRows(); }
    std::string MemoFile(int category) const;
    // The memo stored on disk for (file, slot); nothing when the memo file
    // or its block is missing.
    std::optional<std::string> StoredMemo(int category, int file, int slot) const;

    TempDir dir;
    std::unique_ptr<platform::WindowSystem> windowSystem;
    std::unique_ptr<ui::Application> app;
};

}  // namespace karuno::testing
