#pragma once
// The read-only web view of a collection as pages: what each address
// shows, made from the engine's counts, lists, hits and record texts. No
// HTTP here (http_server.h carries it) and no Qt; every page is written
// through html.h.
//
//   /                    the six categories with their counts; with q, the
//                        hits of the query in each category
//   /c/EIGA              a category newest first (order=old: oldest first),
//                        or with q the hits of the query, paged (p=2 ...)
//   /r/EIGA/0307         a record with its memo, the stretches q matched
//                        highlighted
//   /app.js, /style.css  the page's script and style sheet, built in
//
// Parameters: q the query (the query language of the find box, UTF-8),
// fold plain|fuzzy|strong (あいまい検索 and あいまい検索（強）, fuzzy when
// not given), romaji=1 (every word of letters read as romaji, as the find
// boxes' ローマ字; romaji:WORD in the query reads one), p the page, order
// new|old.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace karuno {
class RomajiWords;
}

namespace karuno::serve {

inline constexpr int HitsPerPage = 50;

struct PageRequest {
    std::string path;                                // decoded
    std::multimap<std::string, std::string> params;  // decoded
};

struct PageResponse {
    int status = 200;
    std::string contentType;
    std::string body;
};

// The romaji dictionary, opened at the first search that reads romaji and
// shared by every request after it.
class SharedRomaji {
public:
    SharedRomaji();
    ~SharedRomaji();
    // Nothing, with the reason in `problem`, when it cannot be read.
    RomajiWords* Get(std::string& problem);

private:
    std::mutex mutex_;
    bool tried_ = false;
    std::unique_ptr<RomajiWords> words_;
    std::string problem_;
};

class Site {
public:
    // `dataDir` as collection.dataDir has it, with its trailing '/'.
    explicit Site(std::string dataDir) : dataDir_(std::move(dataDir)) {}
    // Reads the collection afresh for every request, so that records and
    // memos added while the view runs are shown; writes nothing. Safe to
    // call from several threads at once.
    PageResponse Respond(const PageRequest& request) const;

private:
    std::string dataDir_;
    mutable SharedRomaji romaji_;
};

}  // namespace karuno::serve
