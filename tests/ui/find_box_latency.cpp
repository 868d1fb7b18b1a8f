// The find box's latency as a user meets it (not a test): the real program
// on an X server of its own, words typed into the find box through XTEST
// one key at a time at a typing pace, and for each key the time from the
// key sent to the result list put on the screen, read from the program's
// paint trace (KARUNO_PAINT_TRACE), with the number of rows the list held
// then. bench/find-box-latency.sh runs it.
//
//   karuno_find_box_latency PROGRAM COLLECTION_DIR WORDS_FILE [PAUSE_MS [plain|fuzzy|strong|romaji [ROWS_FILE]]]
//
// With "fuzzy", あいまい検索 is ticked first (Tab to it, Space); with
// "strong", 強 (the box after it); with "romaji", ローマ字 (the third).
// ROWS_FILE gives, a line for each key in typing order, how many rows the
// list must hold after it (krn grep --count of the text typed so far): a
// key's time then runs to the first paint of that list, not of an earlier
// one, and a key whose list never shows is counted as without a painted
// list.
// Prints one line per key (word, key, milliseconds, rows of the list), then
// the count, the median, the 95th percentile, the largest, the rows and the
// program's peak memory.
// Fails when the category's list is empty or every key's list is: a time
// of an empty list says nothing of the search.

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xtest.h>

#include "tests/ui/x_session.h"

namespace karuno::testing {
namespace {

constexpr const char* MainTitle = "KARUNO for Windows";
constexpr int PaintWaitMilliseconds = 5000;
constexpr int KeyboardSettleMilliseconds = 40;

long long MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// One paint of the list: when, and how many rows the list held.
struct ListPaint {
    long long time = -1;  // -1: none came in time
    long long rows = -1;  // -1: the trace did not say
};

// The program's paint trace, line by line.
class PaintTrace {
public:
    explicit PaintTrace(QProcess& process) : process_(process) { process_.setReadChannel(QProcess::StandardError); }

    // The first paint of the list after `after` that names its rows, and
    // with `rows` given, the first that holds that many.
    ListPaint ListPaintAfter(long long after, long long rows = -1) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PaintWaitMilliseconds);
        while (std::chrono::steady_clock::now() < deadline) {
            while (process_.canReadLine()) {
                const std::string line = process_.readLine().toStdString();
                ListPaint paint;
                char className[64] = {};
                const int read = std::sscanf(line.c_str(), "karuno-paint %lld %63s rows=%lld", &paint.time,
                                             className, &paint.rows);
                // A paint without a note shows a surface the list has not
                // painted yet.
                if (read == 3 && std::string(className) == "BoxList" && paint.time > after &&
                    (rows < 0 || paint.rows == rows))
                    return paint;
            }
            process_.waitForReadyRead(20);
        }
        return {};
    }
    void Drain() {
        process_.waitForReadyRead(1);
        process_.readAll();
    }

private:
    QProcess& process_;
};

// A keyboard of the benchmark's own on the server: every character typed
// is put on a spare key first, the spare keys taken in turn, and the key is
// pressed only after the program has had time to read the new keyboard, so
// that the time measured is the find box's and not the keyboard's. A key
// gets another character only long after its last press was handled.
class SpareKeys {
public:
    explicit SpareKeys(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) return;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr);
        if (mapping == nullptr) return;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
        perKeycode_ = mapping->keysyms_per_keycode;
        for (int k = 0; k < count; ++k) {
            bool empty = true;
            for (int c = 0; c < perKeycode_; ++c) empty = empty && keysyms[k * perKeycode_ + c] == 0;
            if (empty) spare_.push_back(static_cast<unsigned char>(setup->min_keycode + k));
        }
        std::free(mapping);
        // The last ones: the test session's own keyboard gives out the first.
        std::reverse(spare_.begin(), spare_.end());
    }
    ~SpareKeys() { xcb_disconnect(connection_); }
    bool Ready() const { return spare_.size() >= 2; }

    // Puts the character on the next spare key; gives the key.
    unsigned char Prepare(char32_t character) {
        const xcb_keysym_t keysym = character < 0x100 ? character : 0x1000000u + character;
        const unsigned char key = spare_[next_++ % spare_.size()];
        const std::vector<xcb_keysym_t> levels(static_cast<std::size_t>(perKeycode_), keysym);
        xcb_change_keyboard_mapping(connection_, 1, key, static_cast<std::uint8_t>(perKeycode_), levels.data());
        Sync();
        return key;
    }
    void Press(unsigned char key) {
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, XCB_NONE);
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, XCB_NONE);
        Sync();
    }

private:
    void Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_connection_t* connection_;
    int perKeycode_ = 0;
    std::vector<unsigned char> spare_;
    std::size_t next_ = 0;
};

std::vector<std::string> Characters(const std::string& utf8) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        characters.push_back(utf8.substr(i, length));
        i += length;
    }
    return characters;
}

// The program's peak resident set so far (VmHWM of /proc/PID/status), in
// MB; -1 when it cannot be read.
double PeakMegabytes(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const std::size_t at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

int Run(const std::string& program, const std::string& collection, const std::string& wordsFile, int pauseMs,
        int optionBox, const std::string& rowsFile) {
    std::vector<long long> expected;
    if (!rowsFile.empty()) {
        std::ifstream rowsIn(rowsFile);
        for (long long rows = 0; rowsIn >> rows;) expected.push_back(rows);
    }
    std::size_t keyNumber = 0;
    std::vector<std::string> words;
    std::ifstream in(wordsFile);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) words.push_back(line);
    if (words.empty()) {
        std::fprintf(stderr, "no words in %s\n", wordsFile.c_str());
        return 2;
    }
    qputenv("KARUNO_PAINT_TRACE", "1");
    XServer x;
    if (!x.Ready()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 2;
    }
    QProcess process;
    // However the run ends, the program goes with it.
    struct EndsWithRun {
        QProcess& process;
        ~EndsWithRun() {
            process.kill();
            process.waitForFinished();
        }
    } ends{process};
    x.Start(process, program, collection);
    PaintTrace trace(process);
    const xcb_window_t main = x.WaitForWindow(MainTitle);
    if (main == 0 || !x.WaitForFocus(main)) {
        std::fprintf(stderr, "the program did not show its window\n");
        return 2;
    }
    long long sent = MonotonicNanoseconds();
    x.Key(KeyReturn);  // the first category, 映画
    const ListPaint opened = trace.ListPaintAfter(sent);
    if (opened.time < 0) {
        std::fprintf(stderr, "the list did not show\n");
        return 2;
    }
    if (opened.rows <= 0) {
        std::fprintf(stderr, "the category's list is empty (rows %lld): no collection in %s?\n", opened.rows,
                     collection.c_str());
        return 2;
    }
    x.Key('f', {KeyControl});
    if (optionBox > 0) {
        // The check boxes follow the text box; ticking one gives the focus
        // back.
        for (int box = 0; box < optionBox; ++box) x.Key(KeyTab);
        x.Key(KeySpace);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::vector<double> latencies;
    std::vector<double> rows;
    int missing = 0;
    SpareKeys keys(x.Name());
    if (!keys.Ready()) {
        std::fprintf(stderr, "no spare keys on the server's keyboard\n");
        return 2;
    }
    for (const std::string& word : words) {
        for (const std::string& character : Characters(word)) {
            const unsigned char key = keys.Prepare(QString::fromStdString(character).toStdU32String().at(0));
            // The program reads the new keyboard before the key comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(KeyboardSettleMilliseconds));
            trace.Drain();
            sent = MonotonicNanoseconds();
            keys.Press(key);
            const long long wanted = keyNumber < expected.size() ? expected[keyNumber] : -1;
            ++keyNumber;
            const ListPaint painted = trace.ListPaintAfter(sent, wanted);
            if (painted.time < 0) {
                ++missing;
                std::printf("%s\t%s\tnone\n", word.c_str(), character.c_str());
            } else {
                const double milliseconds = static_cast<double>(painted.time - sent) / 1e6;
                latencies.push_back(milliseconds);
                rows.push_back(static_cast<double>(painted.rows));
                std::printf("%s\t%s\t%.2f\t%lld\n", word.c_str(), character.c_str(), milliseconds, painted.rows);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        // Esc brings the whole list back before the next word.
        sent = MonotonicNanoseconds();
        x.Key(KeyEscape);
        trace.ListPaintAfter(sent);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    if (latencies.empty()) return 1;
    const double mostRows = *std::max_element(rows.begin(), rows.end());
    std::printf("keys %zu, without a painted list %d; median %.1f ms, 95th percentile %.1f ms, largest %.1f ms; "
                "rows of the category %lld, of the lists median %.0f, largest %.0f; program's peak %.1f MB\n",
                latencies.size() + static_cast<std::size_t>(missing), missing, Percentile(latencies, 0.5),
                Percentile(latencies, 0.95), *std::max_element(latencies.begin(), latencies.end()), opened.rows,
                Percentile(rows, 0.5), mostRows, PeakMegabytes(process.processId()));
    if (mostRows <= 0) {
        std::fprintf(stderr, "every list timed was empty\n");
        return 1;
    }
    return missing == 0 ? 0 : 1;
}

}  // namespace
}  // namespace karuno::testing

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 4) {
        std::fprintf(stderr, "usage: karuno_find_box_latency PROGRAM COLLECTION_DIR WORDS_FILE [PAUSE_MS "
                             "[plain|fuzzy|strong|romaji]]\n");
        return 2;
    }
    const int pause = argc > 4 ? std::atoi(argv[4]) : 120;
    const std::string mode = argc > 5 ? argv[5] : "plain";
    // Which option box is ticked: 0 none, 1 あいまい検索, 2 強, 3 ローマ字.
    const int optionBox = mode == "fuzzy" ? 1 : mode == "strong" ? 2 : mode == "romaji" ? 3 : 0;
    return karuno::testing::Run(argv[1], argv[2], argv[3], pause, optionBox, argc > 6 ? argv[6] : "");
}
