/*
 * Turns one request into one complete response, either a built-in file or an HTML page. Respond
 * checks the parameters, picks the page by the path and hands on the data folder; the title, list
 * and record pages each start an engine of their own, prepare the query, write through an Html and
 * let ReadWatch add its notes before the page is ended. Faulty parameters and unknown paths end in
 * ProblemPage, while a query that cannot run is reported on the page asked for. Requests share the
 * romaji dictionary, which SharedRomaji opens under a lock.
 */
#include "tools/serve/site.h"

#include <algorithm>
#include <array>
#include <optional>
#include <thread>

#include "collection/read_failures.h"
#include "collection/user_interface.h"
#include "browse/engine.h"
#include "matching/romaji_words.h"
#include "search/record_matcher.h"
#include "search/romaji_terms.h"
#include "browse/searches.h"
#include "text/cp932.h"
#include "text/sjis_bytes.h"
#include "tools/serve/page_parts.h"
#include "tools/serve/served_files.h"
#include "views/category_caption.h"
#include "views/query_message.h"
#include "views/record_matches.h"
#include "views/record_text.h"
#include "views/row_text.h"
#include "views/status_line.h"

namespace karuno::serve {

namespace {

constexpr int RowColumns = 200;  // wide enough that no row is cut for width
// The highest page ReadParams lets through. At 50 hits a page the first hit number is then at most
// 999 * 50 + 1 = 49951, so the arithmetic in ListPage stays far inside an int.
constexpr int MaxPage = 1000;

// The engine's messages (a file that cannot be read) kept for the page;
// nothing else of a window applies here.
class PageUi final : public UserInterface {
public:
    // Nobody sits at a window here, so the call answers at once with Ok, whatever buttons were
    // asked for, and the text is copied for ReadWatch to show later.
    MessageAnswer ShowMessageBox(std::string_view text, std::string_view, MessageIcon, MessageButtons,
                                 MessageOwner) override {
        messages.emplace_back(text);
        return MessageAnswer::Ok;
    }
    void RepaintStatusLine() override {}
    void RepaintMainWindow(bool) override {}
    void ShowWaitCursor() override {}

    std::vector<std::string> messages;  // Shift-JIS
};

// Comes after EndPage, since it takes the finished text out of `html`.
PageResponse HtmlPage(int status, Html& html) { return {status, "text/html; charset=utf-8", html.Take()}; }

// A page that only says what is wrong, with the search form to go on from.
PageResponse ProblemPage(int status, std::string_view utf8, const SearchParams& search = {}) {
    Html html;
    // The form sends to the title page, so a new search from here starts over all categories.
    BeginPage(html, "", Url("/"), search);
    BeginResults(html, true);
    Notice(html, utf8);
    EndPage(html);
    return HtmlPage(status, html);
}

// Compares the whole prefix exactly, upper and lower case included. The number returned is the
// index into Categories that the other functions take as `category`.
std::optional<int> CategoryOfPrefix(std::string_view prefix) {
    for (int c = 0; c < CategoryTotal; ++c)
        if (prefix == Categories[c].prefix) return c;
    return std::nullopt;
}

// Null means the parameter was not given, which differs from given but empty. The pointer leads
// into `request` and lasts no longer than it.
const std::string* FirstParam(const PageRequest& request, const std::string& name) {
    const auto found = request.params.find(name);
    return found == request.params.end() ? nullptr : &found->second;
}

// A request's parameters, or what is wrong with them.
struct Params {
    SearchParams search;
    int page = 1;
    // Counts only without a query: FillList runs the query first, and the addresses leave the
    // order out when there is one.
    bool oldest = false;
    // When set, the other fields may be unread or out of range, so Respond looks at this before it
    // uses them.
    std::optional<std::string> problem;  // UTF-8
};

// Only an overlong query stops the reading. After any other problem the remaining parameters are
// still read, and a later message replaces an earlier one: with fold=x and p=0 the page speaks of
// p.
Params ReadParams(const PageRequest& request) {
    Params params;
    if (const std::string* q = FirstParam(request, "q")) {
        // Measured on the UTF-8 bytes before any conversion or parsing: 256 bytes pass, 257 do
        // not.
        if (q->size() > MaxQueryBytes) {
            params.problem = "検索語が長すぎます (" + std::to_string(MaxQueryBytes) + " バイトまで)。";
            return params;
        }
        params.search.query = *q;
    }
    if (const std::string* fold = FirstParam(request, "fold")) {
        if (*fold == "plain")
            params.search.level = FoldLevel::Stripped;
        else if (*fold == "strong")
            params.search.level = FoldLevel::Strong;
        else if (*fold != "fuzzy")
            params.problem = "fold は plain, fuzzy, strong のどれかです。";
    }
    if (const std::string* p = FirstParam(request, "p")) {
        // The limit of four digits also keeps std::stoi from throwing, as neither an empty string
        // nor a number too large for an int reaches it.
        const bool digits = !p->empty() && p->size() <= 4 &&
                            std::all_of(p->begin(), p->end(), [](char c) { return c >= '0' && c <= '9'; });
        // Anything but digits becomes 0, which the range check below refuses together with a real
        // 0. "0007" is page 7, "12345" is refused for its length.
        params.page = digits ? std::stoi(*p) : 0;
        if (params.page < 1 || params.page > MaxPage)
            params.problem = "p は 1 から " + std::to_string(MaxPage) + " までのページ番号です。";
    }
    if (const std::string* romaji = FirstParam(request, "romaji")) {
        params.search.romaji = *romaji == "1";
        if (*romaji != "1") params.problem = "romaji は 1 だけです。";
    }
    if (const std::string* order = FirstParam(request, "order")) {
        params.oldest = *order == "old";
        if (*order != "old" && *order != "new") params.problem = "order は new か old です。";
    }
    return params;
}

// The query of the search, made ready for `category` (-1: every category),
// or the message for what is wrong with it. An empty query is none.
struct PreparedSearch {
    // Empty together with `sjisProblem` when nothing was searched for; the pages then show plain
    // counts or the whole category.
    std::optional<WholeTextQuery> query;
    std::string sjisQuery;
    std::optional<std::string> sjisProblem;
    // The status of the page when `sjisProblem` is set, and without meaning otherwise: 400 for a
    // fault in the query, 503 when the romaji dictionary cannot be had.
    int problemStatus = 400;
};

// Works in a fixed order: convert to Shift-JIS, parse, check against the category and fold level,
// and only then add the romaji readings. Each step needs the result of the one before, and the
// first failure ends it with a message and no query.
PreparedSearch Prepare(const SearchParams& search, int category, SharedRomaji& romaji) {
    PreparedSearch prepared;
    const std::optional<std::string> sjis = Utf8ToCp932(search.query);
    if (!sjis) {
        // Messages are kept in Shift-JIS like those of QueryErrorText, hence the conversion.
        // value_or("") keeps the optional filled even if that fails, because the pages tell a
        // failed search by its having a value.
        prepared.sjisProblem = Utf8ToCp932("検索語にシフトJISで書けない文字があります。").value_or("");
        return prepared;
    }
    prepared.sjisQuery = *sjis;
    ParsedQuery parsed = ParseQuery(*sjis);
    if (!parsed.query) {
        // Relies on ParseQuery giving an error whenever it gives no query. An empty query leaves
        // both fields empty and so is no failure.
        if (parsed.error->problem != QueryProblem::Empty) prepared.sjisProblem = QueryErrorText(*sjis, *parsed.error);
        return prepared;
    }
    if (const std::optional<QueryError> error = CheckQuery(*parsed.query, category, search.level)) {
        prepared.sjisProblem = QueryErrorText(*sjis, *error);
        return prepared;
    }
    prepared.query = WholeTextQuery{"", search.level, std::move(parsed.query)};
    // The dictionary is asked for only when the query needs it, so other searches work without
    // one.
    if (AsksForRomaji(*prepared.query, search.romaji)) {
        std::string problem;
        RomajiWords* words = romaji.Get(problem);
        if (words == nullptr) {
            // Takes back the query set above, so that no caller runs it without its romaji
            // readings.
            prepared.query.reset();
            prepared.sjisProblem = Utf8ToCp932("ローマ字が使えません: " + problem).value_or("");
            prepared.problemStatus = 503;
            return prepared;
        }
        prepared.query->alternatives = RomajiAlternatives(*prepared.query, search.romaji, *words);
    }
    return prepared;
}

// The hits of `query` in one category, without the list.
class HitCounter final : public HitSink {
public:
    bool Add(const FoundRecord&) override {
        ++count;
        return true;
    }
    int count = 0;
};

// Notes on the page the engine's messages and any read of the collection
// that failed while the page was made.
class ReadWatch {
public:
    // Remembers the count of failures at the start, so a ReadWatch has to be made before the
    // engine is started, as the pages do; otherwise a failure while starting would go unnoticed.
    ReadWatch() : before_(ReadFailuresNoted()) {}
    void Report(Html& html, const PageUi& ui) const {
        for (const std::string& message : ui.messages) SjisNotice(html, message);
        if (ReadFailuresNoted() == before_) return;
        // The failure is taken before the messages are looked at, so it is fetched even when it is
        // not shown. It gets a notice of its own only if the engine has not already said
        // something.
        if (const std::optional<ReadFailure> failure = TakeReadFailure(); failure && ui.messages.empty())
            Notice(html, "読めないファイルがあり、表示は全部ではありません: " + failure->path);
    }

private:
    std::uint64_t before_;
};

void CategoryLink(Html& html, int category, int count, const SearchParams& search) {
    Url url("/c");
    url.Piece(Categories[category].prefix);
    // Carries the search into the category, so that following a count of hits opens the list of
    // those hits.
    WithSearch(url, search);
    html << "<li><a class=\"category\"";
    html.Attribute("href", url);
    html << ">";
    html.SjisText(CategoryButtonCaption(category, count));
    html << "</a></li>\n";
}

PageResponse TitlePage(const std::string& dataDir, const Params& params, SharedRomaji& romaji) {
    const ReadWatch watch;
    PageUi ui;
    Engine engine;
    StartEngine(engine, dataDir);
    // -1 because the query is to run in all categories at once.
    const PreparedSearch prepared = Prepare(params.search, -1, romaji);
    Html html;
    BeginPage(html, "", Url("/"), params.search);
    BeginResults(html, prepared.sjisProblem.has_value());
    if (prepared.sjisProblem) {
        SjisNotice(html, *prepared.sjisProblem);
    } else {
        // The records of each category, as the title screen counts them, or
        // the query's hits in each, the six searches side by side.
        std::array<int, CategoryTotal> counts{};
        // These counts stand when there is no query; otherwise each is replaced below.
        for (int c = 0; c < CategoryTotal; ++c) counts[c] = engine.collection.recordCounts[c];
        if (prepared.query) {
            // One counter for each thread, so the searches need no lock between them. They are
            // declared before the threads, which are therefore joined before the counters go, even
            // when an exception leaves the block.
            std::array<HitCounter, CategoryTotal> counters;
            std::vector<std::jthread> searches;
            // `c` is captured by value, since the loop has moved on by the time a thread reads it;
            // the rest is captured by reference and outlives the threads.
            for (int c = 0; c < CategoryTotal; ++c)
                searches.emplace_back([&, c] {
                    SearchWholeText(engine.collection, engine.collection.listing, c, *prepared.query, counters[c]);
                });
            // The counters may be read only after this, as the threads write to them until they
            // end.
            searches.clear();  // joins them
            for (int c = 0; c < CategoryTotal; ++c) counts[c] = counters[c].count;
        }
        html << "<ul class=\"categories\">\n";
        for (int c = 0; c < CategoryTotal; ++c) CategoryLink(html, c, counts[c], params.search);
        html << "</ul>\n";
    }
    // Has to follow the searches, whose failed reads it reports, and precede EndPage.
    watch.Report(html, ui);
    EndPage(html);
    return HtmlPage(prepared.sjisProblem ? prepared.problemStatus : 200, html);
}

// Removes single-byte spaces from both ends: "  ab " has its first other character at 2 and its
// last at 3, so 3 - 2 + 1 = 2 bytes are kept. No second byte of a Shift-JIS character is 0x20, so
// none is cut. Text of nothing but spaces becomes empty.
std::string Trimmed(std::string text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Serial(RecordRef record) {
    // Two digits each for file and slot: file 3, slot 7 gives "0307", the form ParseSerial reads
    // back. Even two numbers of three digits would fit with the closing zero.
    char serial[8];
    std::snprintf(serial, sizeof serial, "%02d%02d", record.fileNumber, record.slot);
    return serial;
}

// The address of a list page and of a record, carrying the search (or the
// order of the whole category) along.
Url ListUrl(int category, const Params& params, int page) {
    Url url("/c");
    url.Piece(Categories[category].prefix);
    WithSearch(url, params.search);
    if (params.oldest && params.search.query.empty()) url.Param("order", "old");
    // Page 1 is what ReadParams assumes without p, so its address goes without.
    if (page > 1) url.Param("p", std::to_string(page));
    return url;
}

// Carries the same search and order as ListUrl, so that RecordPage can fill the very list the
// record was reached from.
Url RecordUrl(int category, RecordRef record, const Params& params) {
    Url url("/r");
    url.Piece(Categories[category].prefix).Piece(Serial(record));
    WithSearch(url, params.search);
    if (params.oldest && params.search.query.empty()) url.Param("order", "old");
    return url;
}

// The list the pages of `category` show: the query's hits, or the whole
// category in the order asked for.
void FillList(Engine& engine, int category, const Params& params, const PreparedSearch& prepared, PageUi& ui) {
    // Opens the category first, as the query and the reordering both work on the opened list.
    // Without either, it stays as opened, newest first; this also holds when the query had a
    // problem, so a record page then steps through the whole category.
    OpenCategoryList(engine, category);
    if (prepared.query)
        RunWholeTextQuery(engine, ui, *prepared.query);
    else if (params.oldest)
        ListOldestFirst(engine);
}

// The hit number (from 1) of `record` in the list; 0 when it is none.
int HitNumberOf(const HitList& hits, RecordRef record) {
    // Goes through the hits one by one and compares file number and slot, which together name a
    // record within its category.
    for (int hit = 1; hit <= hits.hitCount; ++hit) {
        const RecordRef at = HitRecord(hits, hit);
        if (at.fileNumber == record.fileNumber && at.slot == record.slot) return hit;
    }
    return 0;
}

// Writes hits `first` to `last`, both counted from 1 and both included. An empty list comes as 1
// to 0 and gives a list element without rows.
void HitRows(Html& html, Engine& engine, int category, int first, int last, const Params& params) {
    html << "<ul class=\"hits\">\n";
    for (int hit = first; hit <= last; ++hit) {
        const RecordRef record = HitRecord(engine.hits, hit);
        if (record.slot == NoRecord) break;
        RowText row = HitRowText(engine.openData, engine.collection, category, hit, record, RowColumns);
        BlankHalfCharacters(row.left);
        BlankHalfCharacters(row.right);
        const Url url = RecordUrl(category, record, params);
        html << "<li class=\"hit\"";
        html.Attribute("data-serial", Serial(record));
        html << "><a";
        html.Attribute("href", url);
        html << "><span class=\"title\">";
        html.SjisText(Trimmed(row.left));
        html << "</span> <span class=\"info\">";
        html.SjisText(Trimmed(row.right));
        html << "</span></a></li>\n";
    }
    html << "</ul>\n";
    // The rows share `openData`, so it is closed once after the last of them and not after each.
    CloseDataFile(engine.openData);
}

void PageLinks(Html& html, int category, const Params& params, int pages) {
    if (pages <= 1) return;
    html << "<nav class=\"pages\">";
    // Looks one page back and one ahead and skips what lies outside the list: page 1 of 3 gets
    // only the link to page 2.
    for (const int target : {params.page - 1, params.page + 1}) {
        if (target < 1 || target > pages) continue;
        // Asked for page 1, ListUrl adds no p of its own, so the target set next is the only one
        // in the address.
        Url url = ListUrl(category, params, 1);
        url.Param("p", std::to_string(target));
        html << "<a";
        html.Attribute("href", url);
        html.Attribute("rel", target < params.page ? "prev" : "next");
        html << (target < params.page ? Markup("前へ") : Markup("次へ")) << "</a> ";
    }
    html << "<span>";
    html.Number(params.page) << " / ";
    html.Number(pages) << "</span></nav>\n";
}

PageResponse ListPage(const std::string& dataDir, int category, const Params& params, SharedRomaji& romaji) {
    const ReadWatch watch;
    PageUi ui;
    Engine engine;
    StartEngine(engine, dataDir);
    const PreparedSearch prepared = Prepare(params.search, category, romaji);
    FillList(engine, category, params, prepared, ui);

    // The bare address of the category without q or fold, because the form sends those itself.
    Url action("/c");
    action.Piece(Categories[category].prefix);
    Html html;
    BeginPage(html, Categories[category].displayName, action, params.search);
    BeginResults(html, prepared.sjisProblem.has_value());
    if (prepared.sjisProblem) {
        SjisNotice(html, *prepared.sjisProblem);
    } else {
        const int shown = engine.view.shownCount;
        // Rounds up to whole pages: 120 hits give (120 + 49) / 50 = 3. An empty list still counts
        // as one page.
        const int pages = std::max(1, (shown + HitsPerPage - 1) / HitsPerPage);
        (html << "<p class=\"status\">").SjisText(Trimmed(StatusLineText(engine.view))) << "</p>\n";
        // A page number past the end is no error: the status line is shown without rows.
        if (params.page <= pages) {
            // Page 3 of 120 hits starts at 2 * 50 + 1 = 101 and ends at 120, the smaller of 120
            // and 150.
            const int first = (params.page - 1) * HitsPerPage + 1;
            HitRows(html, engine, category, first, std::min(shown, first + HitsPerPage - 1), params);
        }
        PageLinks(html, category, params, pages);
    }
    watch.Report(html, ui);
    EndPage(html);
    return HtmlPage(prepared.sjisProblem ? prepared.problemStatus : 200, html);
}

// The record text with the stretches marked. A stretch may begin or end
// inside a double-byte character (matching compares bytes); it is widened
// to whole characters, so that no character is cut in two.
void MarkedRecordText(Html& html, std::string_view text, std::vector<ByteStretch> stretches) {
    // Tells for each byte offset whether a character starts there. The extra place is for the
    // offset just past the text, where a stretch may end.
    std::vector<bool> starts(text.size() + 1, false);
    for (std::size_t at = 0; at < text.size(); at += Cp932CharacterSize(text, at)) starts[at] = true;
    // With offset 0 and the end both marked, the two widening loops below always find a place to
    // stop.
    starts[text.size()] = true;
    for (ByteStretch& stretch : stretches) {
        // The end is limited first and the beginning then to that end, so both are valid offsets
        // in `starts`. In a text of two double-byte characters a stretch from 1 to 3 widens to 0
        // to 4.
        stretch.end = std::min(stretch.end, text.size());
        stretch.begin = std::min(stretch.begin, stretch.end);
        while (!starts[stretch.begin]) --stretch.begin;
        while (!starts[stretch.end]) ++stretch.end;
    }
    // The view's CR LF line ends are shown as line feeds.
    const auto piece = [&](std::size_t begin, std::size_t end) {
        std::string shown;
        // The line feed is looked for in the whole text and not just in the piece, so a CR is
        // dropped even when a mark begins between it and its LF.
        for (std::size_t at = begin; at < end; ++at)
            if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) shown += text[at];
        html.SjisText(shown);
    };
    // Everything before `done` is already written. Stretches are expected in order of position:
    // one that ends before `done` is skipped, and an overlapping one continues from there, so 0 to
    // 4 and 2 to 6 become marks of 0 to 4 and 4 to 6 and no text appears twice.
    std::size_t done = 0;
    for (const ByteStretch& stretch : stretches) {
        if (stretch.end <= done) continue;
        const std::size_t begin = std::max(stretch.begin, done);
        piece(done, begin);
        html << "<mark>";
        piece(begin, stretch.end);
        html << "</mark>";
        done = stretch.end;
    }
    piece(done, text.size());
}

std::optional<RecordRef> ParseSerial(std::string_view serial) {
    // Exactly four digits are taken, so each half is at most 99 and fits its byte. Whether the
    // record exists is left to RecordPage.
    if (serial.size() != 4 || !std::all_of(serial.begin(), serial.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    RecordRef record;
    record.fileNumber = static_cast<std::uint8_t>((serial[0] - '0') * 10 + (serial[1] - '0'));
    record.slot = static_cast<std::uint8_t>((serial[2] - '0') * 10 + (serial[3] - '0'));
    return record;
}

PageResponse RecordPage(const std::string& dataDir, int category, std::string_view serial, const Params& params,
                        SharedRomaji& romaji) {
    const ReadWatch watch;
    PageUi ui;
    Engine engine;
    StartEngine(engine, dataDir);
    const std::optional<RecordRef> record = ParseSerial(serial);
    // The serial is tested first, since the file number can only be read from a valid one.
    if (!record || !DataFileExists(engine.collection, category, record->fileNumber))
        return ProblemPage(404, "その記録はありません。");
    OpenDataFile(engine.openData, engine.collection, category, record->fileNumber);
    // Places the stream at the record, from where ComposeRecordText reads; the order of the two
    // matters.
    if (!SeekRecordText(engine.openData, record->slot)) {
        CloseDataFile(engine.openData);
        return ProblemPage(404, "その記録は読めません (データファイルが壊れています)。");
    }
    std::vector<RecordPiece> pieces;
    // `pieces` is filled along with the text and is needed again by RecordMatchStretches to find
    // the matches in it.
    const std::string text = ComposeRecordText(category, engine.openData.dataStream, RecordBufferSize, &pieces);
    // The text is now held in a string of its own, so the file can be closed before FillList works
    // with the same engine.
    CloseDataFile(engine.openData);
    const PreparedSearch prepared = Prepare(params.search, category, romaji);
    // The list the record was opened from, for the steps to its neighbours.
    FillList(engine, category, params, prepared, ui);
    LoadMemoBlock(engine.memo, record->fileNumber);
    std::vector<ByteStretch> stretches;
    if (prepared.query)
        stretches = RecordMatchStretches(category, text, pieces, ListQuery{ListQuery::Kind::WholeText, *prepared.query, {}});
    // 0 when the address names a record its query does not find. The record is still shown, but
    // without its number and neighbours, and the link to the list leads to page 1.
    const int hit = HitNumberOf(engine.hits, *record);

    Html html;
    // Default parameters give the bare category address, so a search from a record page lands on
    // the list.
    BeginPage(html, Categories[category].displayName, ListUrl(category, {}, 1), params.search);
    BeginResults(html, false);
    html << "<nav class=\"steps\">";
    const auto step = [&](int target, Markup rel, Markup caption) {
        // Leaves the link out at either end of the list and for a record that is not in it.
        if (hit == 0 || target < 1 || target > engine.view.shownCount) return;
        html << "<a";
        html.Attribute("href", RecordUrl(category, HitRecord(engine.hits, target), params));
        html.Attribute("rel", rel.Text());
        html << ">" << caption << "</a> ";
    };
    step(hit - 1, "prev", "前へ");
    html << "<a";
    // The page that holds the hit: hit 50 gives 49 / 50 + 1 = 1, hit 51 gives 50 / 50 + 1 = 2.
    html.Attribute("href", ListUrl(category, params, hit == 0 ? 1 : (hit - 1) / HitsPerPage + 1));
    html << ">一覧へ</a> ";
    step(hit + 1, "next", "次へ");
    html << "<span class=\"serial\">";
    if (hit != 0) html.Number(hit) << " / ";
    if (hit != 0) html.Number(engine.view.shownCount) << " ";
    html << "[";
    html.Text(Serial(*record));
    html << "]</span></nav>\n<pre class=\"record\">";
    MarkedRecordText(html, text, std::move(stretches));
    html << "</pre>\n<p class=\"memo\"><span class=\"label\">Memo:</span> ";
    html.SjisText(MemoEntry(engine.memo, record->slot));
    html << "</p>\n";
    // A faulty query costs only the marks and the steps through its hits; the record itself was
    // found, so the status stays 200.
    if (prepared.sjisProblem) SjisNotice(html, *prepared.sjisProblem);
    watch.Report(html, ui);
    EndPage(html);
    return HtmlPage(200, html);
}

// "/c/EIGA" → {"c", "EIGA"}; an empty piece (a doubled or trailing slash)
// is kept, so that such a path names nothing.
std::vector<std::string_view> PathPieces(std::string_view path) {
    // The pieces are views into `path`, so the request has to outlive them. A path without a
    // leading slash gives no pieces, and "/c/EIGA/" gives three, which Respond does not take for a
    // list.
    std::vector<std::string_view> pieces;
    if (path.empty() || path[0] != '/') return pieces;
    path.remove_prefix(1);
    while (true) {
        const std::size_t slash = path.find('/');
        // At the last piece `slash` is npos, and substr then takes all that is left.
        pieces.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return pieces;
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

// Both are defined here because the header only declares RomajiWords, and the unique_ptr needs the
// whole type to delete it.
SharedRomaji::SharedRomaji() = default;
SharedRomaji::~SharedRomaji() = default;

RomajiWords* SharedRomaji::Get(std::string& problem) {
    // Held while the dictionary is opened, so requests that arrive together wait for one opening
    // instead of each starting their own.
    const std::lock_guard<std::mutex> hold(mutex_);
    if (!tried_) {
        // Set before the outcome is known, so a failed opening is not repeated: later calls get
        // null and the same stored reason.
        tried_ = true;
        words_ = RomajiWords::Open(RomajiDictionaryPath(), &problem_);
    }
    problem = problem_;
    // The dictionary stays owned here; the pointer is good as long as this object lives.
    return words_.get();
}

PageResponse Site::Respond(const PageRequest& request) const {
    // The built-in files come before the parameters are read, so a faulty parameter cannot keep
    // them from a page.
    if (request.path == "/app.js") return {200, "text/javascript; charset=utf-8", std::string(AppScript())};
    if (request.path == "/style.css") return {200, "text/css; charset=utf-8", std::string(StyleSheet())};
    const Params params = ReadParams(request);
    if (params.problem) return ProblemPage(400, *params.problem);
    if (request.path == "/") return TitlePage(dataDir_, params, romaji_);
    const std::vector<std::string_view> pieces = PathPieces(request.path);
    // Only a path of two or more pieces can name a category; an unknown prefix leaves this empty
    // and falls through to the 404 below.
    const std::optional<int> category = pieces.size() >= 2 ? CategoryOfPrefix(pieces[1]) : std::nullopt;
    if (category && pieces.size() == 2 && pieces[0] == "c") return ListPage(dataDir_, *category, params, romaji_);
    if (category && pieces.size() == 3 && pieces[0] == "r") return RecordPage(dataDir_, *category, pieces[2], params, romaji_);
    return ProblemPage(404, "このページはありません。");
}

}  // namespace karuno::serve
