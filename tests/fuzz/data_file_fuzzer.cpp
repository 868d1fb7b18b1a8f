// A data file of arbitrary bytes read every way the program reads one: the
// offsets, every slot through the record window with and without
// end-records, ExtractLine of every field line, the list row and the record
// text of every slot. Nothing may read outside a buffer or break the limits
// of what each reader gives.
//
// Input: one byte choosing the category, then the file.
#include <cstring>
#include <filesystem>

#include "browse/engine.h"
#include "search/hit_list.h"
#include "tests/fuzz/fuzz_input.h"
#include "views/record_text.h"
#include "views/row_text.h"

namespace karuno {
namespace {

void PassOverEveryRecord(Engine& engine, int category, bool endRecords) {
    RecordWindow window;
    BeginRecordWindow(window, engine.collection, category, 0, endRecords);
    const char* bufferEnd = window.buffer.data() + window.buffer.size();
    for (int slot = 0; slot < SlotsPerFile; ++slot) {
        const std::span<char> text = RecordInWindow(window, slot);
        FUZZ_REQUIRE(text.size() <= static_cast<std::size_t>(WindowSize));
        FUZZ_REQUIRE(text.data() >= window.buffer.data() && text.data() + text.size() < bufferEnd);
        FUZZ_REQUIRE(text.data()[text.size()] == '\0');  // the data read is always followed by a NUL
        for (int line = 0; line <= Categories[category].fieldCount; ++line) {
            char extracted[ExtractedLineMax + 1];
            ExtractLine(extracted, text, line);
            FUZZ_REQUIRE(std::strlen(extracted) <= static_cast<std::size_t>(ExtractedLineMax));
        }
    }
    EndRecordWindow(window);
}

void ComposeEveryRowAndRecord(Engine& engine, int category) {
    for (int slot = 0; slot < SlotsPerFile; ++slot) AppendHit(engine.hits, 0, slot);
    constexpr int Columns = 80;
    for (int hit = 1; hit <= SlotsPerFile; ++hit) {
        const RowText row =
            HitRowText(engine.openData, engine.collection, category, hit, HitRecord(engine.hits, hit), Columns);
        FUZZ_REQUIRE(row.left.size() == Columns);
    }
    for (int slot = 0; slot < SlotsPerFile; ++slot) {
        OpenDataFile(engine.openData, engine.collection, category, 0);
        if (!SeekRecordText(engine.openData, slot)) continue;
        const std::string text = ComposeRecordText(category, engine.openData.dataStream);
        FUZZ_REQUIRE(text.size() < static_cast<std::size_t>(RecordBufferSize));
    }
    CloseDataFile(engine.openData);
}

}  // namespace
}  // namespace karuno

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace karuno;
    fuzzing::FuzzInput input(data, size);
    const int category = input.Byte() % CategoryTotal;
    const std::string& dir = fuzzing::Scratch().path();
    testing::WriteFileBytes(DataFilePath(dir, category, 0), input.Rest());

    Engine engine;
    StartEngine(engine, dir);
    engine.curCategory = category;
    PassOverEveryRecord(engine, category, false);
    PassOverEveryRecord(engine, category, true);
    ComposeEveryRowAndRecord(engine, category);
    std::filesystem::remove(DataFilePath(dir, category, 0));
    return 0;
}
