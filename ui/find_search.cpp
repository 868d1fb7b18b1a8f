/*
 * Ties each box's searches to the request number its worker gives. StartFindSearch keeps that
 * number, and TakeFoundResult accepts a worker's message only if it still matches; the number then
 * moves to `counting` when a strong count is to follow, for TakeStrongCount. CreateFindSearch has
 * to come first, since the others use the worker unchecked. Both boxes share one romaji state, so
 * a problem noted there leaves the queries of both without romaji words.
 */
#include "ui/find_search.h"

#include <cstdio>
#include <filesystem>

#include "browse/search_messages.h"
#include "search/romaji_terms.h"
#include "ui/application.h"
#include "views/query_message.h"

namespace karuno::ui {

using namespace platform;

namespace {

constexpr const char* FuzzyCaption = "\x82\xA0\x82\xA2\x82\xDC\x82\xA2\x8C\x9F\x8D\xF5";  // あいまい検索
constexpr const char* StrongCaption = "\x8B\xAD";                                         // 強
constexpr const char* RomajiCaption = "\x83\x8D\x81\x5B\x83\x7D\x8E\x9A";                 // ローマ字

}  // namespace

// Both boxes take their options in this one order, which FindBox::CopyFrom needs to match ticks
// between them.
std::array<FindOption, 3> FindOptions(const FindOptionIds& ids) {
    return {FindOption{FuzzyCaption, ids.fuzzy}, FindOption{StrongCaption, ids.strong},
            FindOption{RomajiCaption, ids.romaji}};
}

void FindRomajiDictionary(Application& app) {
    FindRomaji& romaji = app.findRomaji;
    romaji.path = RomajiDictionaryPath();
    if (std::filesystem::is_regular_file(romaji.path)) return;
    // A problem noted here makes WithRomajiWords return early, so a dictionary installed later is
    // not tried by it.
    romaji.problem = "no romaji dictionary at " + romaji.path + " (the package " +
                     std::string(RomajiDictionaryPackage) + " gives it)";
    std::fprintf(stderr, "karuno: ローマ字 is off: %s\n", romaji.problem.c_str());
    // ローマ字 (辞書がありません: cmigemo-common)
    const std::string why = std::string(RomajiCaption) +
                            " (\x8E\xAB\x8F\x91\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1: " +
                            std::string(RomajiDictionaryPackage) + ")";
    app.listFind.box.DisableOption(ListFindOptions.romaji, why.c_str());
    app.titleFind.box.DisableOption(TitleFindOptions.romaji, why.c_str());
}

WholeTextQuery WithRomajiWords(Application& app, const FindBox& box, const FindOptionIds& ids,
                               WholeTextQuery query) {
    FindRomaji& romaji = app.findRomaji;
    const bool everyTerm = box.Checked(ids.romaji);
    if (!romaji.problem.empty() || !AsksForRomaji(query, everyTerm)) return query;
    if (!romaji.words) {
        // Open reports its reason in `problem`, which the check above then finds, so a failed read
        // is not repeated at each key typed.
        romaji.words = RomajiWords::Open(romaji.path, &romaji.problem);
        if (!romaji.words) {
            std::fprintf(stderr, "karuno: ローマ字 is off: %s\n", romaji.problem.c_str());
            return query;
        }
    }
    query.alternatives = RomajiAlternatives(query, everyTerm, *romaji.words);
    return query;
}

void CreateFindSearch(FindSearch& search, WindowHandle window, unsigned message) {
    // The worker's callback only queues a message; the result is taken later, when the window
    // handles it.
    search.worker = std::make_unique<FindWorker>(
        [window, message](unsigned request) { PostMessage(window, message, request, 0); });
}

void StartFindSearch(FindSearch& search, FindRequest request) {
    search.requested = request.query;
    search.request = search.worker->Start(std::move(request));
    search.counting = 0;
}

// A message already posted cannot be called back; with both numbers 0 it is refused when it
// arrives.
void StopFindSearch(FindSearch& search) {
    search.worker->Cancel();
    search.request = 0;
    search.counting = 0;
}

namespace {

// The request's result taken: what is still to come of it.
void Taken(FindSearch& search, const std::optional<FindResult>& result) {
    // Must read `request` before the next line clears it: request 7 with a strong count to follow
    // leaves counting 7 and request 0.
    search.counting = result && result->strongCountFollows ? search.request : 0;
    search.request = 0;
}

}  // namespace

std::optional<FindResult> TakeFoundResult(FindSearch& search, unsigned request) {
    // An idle search also holds 0, so 0 is refused before the comparison could match it.
    if (request == 0 || request != search.request) return std::nullopt;
    std::optional<FindResult> result = search.worker->Take(request);
    if (result) Taken(search, result);
    return result;
}

std::optional<FindResult> WaitForFoundResult(FindSearch& search) {
    if (search.request == 0) return std::nullopt;
    std::optional<FindResult> result = search.worker->WaitFor(search.request);
    // Closed even without a result; the request's own message, coming later, is then ignored.
    Taken(search, result);
    return result;
}

std::optional<std::size_t> TakeStrongCount(FindSearch& search, unsigned request) {
    if (request == 0 || request != search.counting) return std::nullopt;
    std::optional<std::size_t> count = search.worker->TakeStrongCount(request);
    if (count) search.counting = 0;
    return count;
}

// An empty box is not refused: it counts as a query without terms.
bool RefuseTypedQuery(Application& app, const FindBox& box, const FindOptionIds& ids, int category) {
    const std::optional<QueryError> error = TypedQueryError(box, ids, category);
    if (!error) return false;
    app.ShowMessageBox(QueryErrorText(box.Text(), *error), SearchCaption, MessageIcon::Exclamation,
                       MessageButtons::Ok, MessageOwner::MainWindow);
    return true;
}

}  // namespace karuno::ui
