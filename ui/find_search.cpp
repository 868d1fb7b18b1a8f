#include "ui/find_search.h"

#include "browse/search_messages.h"
#include "ui/application.h"
#include "views/query_message.h"

namespace karuno::ui {

using namespace platform;

namespace {

constexpr const char* FuzzyCaption = "\x82\xA0\x82\xA2\x82\xDC\x82\xA2\x8C\x9F\x8D\xF5";  // あいまい検索
constexpr const char* StrongCaption = "\x8B\xAD";                                         // 強

}  // namespace

std::array<FindOption, 2> FoldOptions(int fuzzyId, int strongId) {
    return {FindOption{FuzzyCaption, fuzzyId}, FindOption{StrongCaption, strongId}};
}

void CreateFindSearch(FindSearch& search, WindowHandle window, unsigned message) {
    search.worker = std::make_unique<FindWorker>(
        [window, message](unsigned request) { PostMessage(window, message, request, 0); });
}

void StartFindSearch(FindSearch& search, FindRequest request) {
    search.requested = request.query;
    search.request = search.worker->Start(std::move(request));
}

void StopFindSearch(FindSearch& search) {
    search.worker->Cancel();
    search.request = 0;
}

std::optional<FindResult> TakeFoundResult(FindSearch& search, unsigned request) {
    if (request == 0 || request != search.request) return std::nullopt;
    std::optional<FindResult> result = search.worker->Take(request);
    if (result) search.request = 0;
    return result;
}

std::optional<FindResult> WaitForFoundResult(FindSearch& search) {
    if (search.request == 0) return std::nullopt;
    std::optional<FindResult> result = search.worker->WaitFor(search.request);
    search.request = 0;
    return result;
}

bool RefuseTypedQuery(Application& app, const FindBox& box, int fuzzyId, int strongId, int category) {
    const std::optional<QueryError> error = TypedQueryError(box, fuzzyId, strongId, category);
    if (!error) return false;
    app.ShowMessageBox(QueryErrorText(box.Text(), *error), SearchCaption, MessageIcon::Exclamation,
                       MessageButtons::Ok, MessageOwner::MainWindow);
    return true;
}

}  // namespace karuno::ui
