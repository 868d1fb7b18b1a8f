// Drawing: the fixed font's cells, text with opaque background, bitmaps
// through memory contexts.

#include "tests/platform/fixture.h"
#include "tests/support/sjis.h"

namespace karuno::platform::testing {
namespace {

using karuno::testing::Sjis;

// Checks drawing by putting text, fills and bitmaps on a 200 by 40 child window and reading the
// pixels back from that window's surface. The fixture opens a device context, selects the fixed
// font, takes its metrics and paints the area white, so each test starts from the same ground and
// works out positions in character cells. Bitmaps go the longer way round: registered under a
// name, loaded to a handle, selected into a memory context and copied to the window. Pixel
// comparisons drop the alpha byte first.
class GdiTest : public PlatformTest {
protected:
    void SetUp() override {
        window = Child(TopLevel(), 0, 0, 200, 40);
        // Whatever creating the windows left in the queue is handled here, before the test's own
        // drawing begins.
        DispatchPendingMessages();
        dc = GetDC(window);
        // The font has to be selected before the metrics are read, because they describe the font
        // the context holds at that moment.
        SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
        metrics = GetTextMetrics(dc);
        // The tests rely on this white ground: a pixel that still reads 0xFFFFFF was not touched.
        FillRect(dc, Rect{0, 0, 200, 40}, GetStockObject(WHITE_BRUSH));
    }
    void TearDown() override { ReleaseDC(window, dc); }

    // Whether any pixel of columns [from, to) of the first text line differs
    // from `color`.
    bool Inked(int from, int to, QRgb color) const {
        // One snapshot serves the whole scan. `color` must come without its alpha byte, since the
        // pixels are masked before they are compared.
        QImage surface = SurfaceOf(window);
        for (int y = 0; y < metrics.height; ++y) {
            for (int x = from; x < to; ++x) {
                if ((surface.pixel(x, y) & 0xFFFFFFu) != color) return true;
            }
        }
        return false;
    }

    WindowHandle window;
    DeviceContext dc;
    TextMetrics metrics;
};

TEST_F(GdiTest, TheFixedFontGivesEveryByteOneCell) {
    int cell = metrics.averageCharWidth;
    ASSERT_GT(cell, 0);
    EXPECT_GT(metrics.height, cell);
    EXPECT_EQ(GetTextExtent(dc, "ABCD").width, 4 * cell);
    // Two kanji are two bytes each in Shift-JIS, so four cells. The half-width kana below are one
    // byte each, the voicing mark included, so five cells.
    EXPECT_EQ(GetTextExtent(dc, Sjis("日本")).width, 4 * cell);
    EXPECT_EQ(GetTextExtent(dc, Sjis("ｶﾞｯｺｳ")).width, 5 * cell);
}

TEST_F(GdiTest, TextIsDrawnInItsCellsOnAnOpaqueBackground) {
    int cell = metrics.averageCharWidth;
    SetBkColor(dc, Rgb(0, 0, 128));
    SetTextColor(dc, Rgb(255, 255, 255));
    // "日" then a lone lead byte cut off at the end: the glyph fills its two
    // cells, the cut byte shows as background.
    std::string text = Sjis("日") + std::string(1, '\x93');
    ASSERT_TRUE(TextOut(dc, 0, 0, text));
    QRgb navy = qRgb(0, 0, 128) & 0xFFFFFFu;
    // With three bytes of text the cut byte owns the third cell, columns 2 * cell up to 3 * cell,
    // and this pixel lies just inside it.
    EXPECT_EQ(SurfaceOf(window).pixel(2 * cell + 1, 1) & 0xFFFFFFu, navy);
    EXPECT_TRUE(Inked(0, 2 * cell, navy)) << "the glyph shows";
    EXPECT_FALSE(Inked(2 * cell, 3 * cell, navy)) << "the cut lead byte shows as nothing";
    // The fourth cell is compared with white, not navy, because the background must stop where the
    // text's three cells end.
    EXPECT_FALSE(Inked(3 * cell, 4 * cell, 0xFFFFFFu)) << "nothing past the text is touched";

    SetBkMode(dc, TRANSPARENT);
    FillRect(dc, Rect{0, 0, 200, 40}, GetStockObject(WHITE_BRUSH));
    SetTextColor(dc, Rgb(0, 0, 0));
    TextOut(dc, 0, 0, "A");
    // The background colour is still navy here, so an opaque "A" would turn the corner navy. In
    // transparent mode the corner, which the glyph leaves free, stays white.
    EXPECT_EQ(SurfaceOf(window).pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(GdiTest, BitmapsAreCopiedAndAndedThroughMemoryContexts) {
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(qRgb(255, 255, 0));
    // One blue pixel in a yellow picture fixes the origin, so a shifted or mirrored copy would
    // show.
    picture.setPixel(0, 0, qRgb(0, 0, 255));
    RegisterBitmapResource("TILE", picture);
    EXPECT_FALSE(LoadBitmap("NONE"));
    BitmapHandle tile = LoadBitmap("TILE");
    ASSERT_TRUE(tile);
    BitmapInfo info;
    ASSERT_TRUE(GetObject(tile, info));
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 2);

    DeviceContext memory = CreateCompatibleDC(dc);
    // The bitmap selected before is kept, as putting it back is what later frees `tile` for
    // deletion.
    BitmapHandle previous = SelectObject(memory, tile);
    // Cyan under the copies makes SRCAND tell the channels apart: 0x0000FF & 0x00FFFF leaves blue,
    // while 0xFFFF00 & 0x00FFFF leaves green.
    FillRect(dc, Rect{0, 0, 200, 40}, CreateSolidBrush(Rgb(0, 255, 255)));
    ASSERT_TRUE(BitBlt(dc, 10, 10, 4, 2, memory, 0, 0, SRCCOPY));
    ASSERT_TRUE(BitBlt(dc, 20, 10, 4, 2, memory, 0, 0, SRCAND));
    // Doubling 4 x 2 to 8 x 4 turns the blue pixel into columns 30 and 31, rows 10 and 11, so
    // column 32 is the first yellow one.
    ASSERT_TRUE(StretchBlt(dc, 30, 10, 8, 4, memory, 0, 0, 4, 2, SRCCOPY));
    QImage surface = SurfaceOf(window);
    auto at = [&](int x, int y) { return surface.pixel(x, y) & 0xFFFFFFu; };
    EXPECT_EQ(at(10, 10), 0x0000FFu);
    EXPECT_EQ(at(11, 10), 0xFFFF00u);
    EXPECT_EQ(at(14, 10), 0x00FFFFu) << "nothing past the copy";
    EXPECT_EQ(at(20, 10), 0x0000FFu) << "blue AND cyan";
    EXPECT_EQ(at(21, 10), 0x00FF00u) << "yellow AND cyan";
    EXPECT_EQ(at(31, 11), 0x0000FFu) << "the first pixel stretched to 2 x 2";
    EXPECT_EQ(at(32, 10), 0xFFFF00u);

    // Deleting fails while the memory context holds the bitmap. Once the previous one is selected
    // back, the same call succeeds.
    EXPECT_FALSE(DeleteObject(tile)) << "still selected";
    SelectObject(memory, previous);
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(tile));
}

// A 16-colour BMP file of 3 x 2 pixels: bottom row first, each row padded
// to four bytes, two pixels per byte.
std::vector<std::uint8_t> SixteenColourBmp() {
    std::vector<std::uint8_t> file;
    // BMP numbers are little-endian: the low byte goes first here, and put32 sends the low half
    // first for the same reason.
    auto put16 = [&](unsigned value) {
        file.push_back(static_cast<std::uint8_t>(value));
        file.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    auto put32 = [&](unsigned value) {
        put16(value & 0xFFFFu);
        put16(value >> 16);
    };
    // The pixels follow the 14-byte file header, the 40-byte info header and 16 palette entries of
    // 4 bytes, so they start at 118 and the file is 126 bytes long.
    const unsigned pixelsAt = 14 + 40 + 16 * 4;
    file.push_back('B');
    file.push_back('M');
    put32(pixelsAt + 2 * 4);
    put32(0);
    put32(pixelsAt);
    put32(40);
    put32(3);
    put32(2);
    put16(1);
    put16(4);
    put32(0);
    put32(2 * 4);
    put32(2835);
    put32(2835);
    put32(16);
    put32(0);
    for (unsigned i = 0; i < 16; ++i) {
        // Blue, green, red, reserved: colour 1 is red, 2 is green, the rest black.
        file.push_back(0);
        file.push_back(i == 2 ? 255 : 0);
        file.push_back(i == 1 ? 255 : 0);
        file.push_back(0);
    }
    // Three pixels of four bits fill a byte and a half, high half first. The rest of the second
    // byte is unused and two zero bytes complete the row.
    for (std::uint8_t byte : {0x22, 0x20, 0x00, 0x00}) file.push_back(byte);  // bottom row: green green green
    for (std::uint8_t byte : {0x12, 0x10, 0x00, 0x00}) file.push_back(byte);  // top row: red green red
    return file;
}

TEST_F(GdiTest, SixteenColourBitmapResourcesLoad) {
    std::vector<std::uint8_t> bmp = SixteenColourBmp();
    ASSERT_TRUE(RegisterBitmapResource("GI_TEST", bmp));
    BitmapHandle bitmap = LoadBitmap("GI_TEST");
    ASSERT_TRUE(bitmap);
    DeviceContext memory = CreateCompatibleDC(dc);
    SelectObject(memory, bitmap);
    BitBlt(dc, 0, 0, 3, 2, memory, 0, 0, SRCCOPY);
    DeleteDC(memory);
    QImage surface = SurfaceOf(window);
    // Red at the top left shows that the rows were turned over: read in file order, the green
    // bottom row would come first.
    EXPECT_EQ(surface.pixel(0, 0) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(surface.pixel(1, 0) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(surface.pixel(2, 0) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(surface.pixel(1, 1) & 0xFFFFFFu, 0x00FF00u);

    // Twenty bytes end inside the info header, so registering must fail and leave nothing to load
    // under that name.
    std::vector<std::uint8_t> cut(bmp.begin(), bmp.begin() + 20);
    EXPECT_FALSE(RegisterBitmapResource("GI_CUT", cut));
    EXPECT_FALSE(LoadBitmap("GI_CUT"));
}

TEST_F(GdiTest, DrawTextMeasuresAndPlacesLines) {
    Rect rect{0, 0, 100, 0};
    // DT_CALCRECT measures and writes the result into the rectangle: the longer line, "cdef",
    // gives four cells of width and the two lines give the height.
    int height = DrawText(dc, "ab\r\ncdef", rect, DT_CALCRECT);
    EXPECT_EQ(height, 2 * metrics.height);
    EXPECT_EQ(rect, (Rect{0, 0, 4 * metrics.averageCharWidth, 2 * metrics.height}));

    SetBkColor(dc, Rgb(255, 0, 0));
    Rect line{0, 0, 100, metrics.height};
    // A doubled ampersand stands for one, so the text takes two cells and starts at 100 - 2 *
    // cell. With 8-pixel cells column 84 would be red and column 83 still white.
    DrawText(dc, "&&x", line, DT_RIGHT | DT_SINGLELINE);
    int width = 2 * metrics.averageCharWidth;  // "&x"
    EXPECT_EQ(SurfaceOf(window).pixel(100 - width, 0) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(SurfaceOf(window).pixel(100 - width - 1, 0) & 0xFFFFFFu, 0xFFFFFFu);
}

}  // namespace
}  // namespace karuno::platform::testing
