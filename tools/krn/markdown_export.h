#pragma once
// export --format markdown: one Markdown file a record, for a notes vault
// (Obsidian, Logseq and the like) or a static site generator. The front
// matter is YAML between lines of ---, typed: the serial and the category,
// every field that is not empty (the year field and the rating as numbers
// where they are one, the genre words as a `tags` list), the memo, and a
// checksum; the comment is the body.
//
// A vault is the user's: a file is written only where krn may. Each file
// is written through the safe-write path (a temporary file beside it,
// synced, renamed into place), never through a link, and never over a
// file that was changed since krn wrote it (its checksum no longer
// matches) or that krn did not write, unless --force. A record's file is
// named after its title and serial ("七人の侍 EIGA-0019.md"), the same at
// every export while the title stays; when the title changes, the old file
// goes (if unchanged). With --prune the files krn wrote for records that
// are gone are removed (if unchanged).

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/krn/context.h"

namespace karuno::krn {

class MarkdownExport {
public:
    // Into --output DIR (made when missing), else the current folder.
    MarkdownExport(const Context& context, int category);
    // One record: `keys` and `values` (Shift-JIS) as export has them:
    // serial first, then the fields, "comment" and "memo".
    void Write(const std::vector<std::string>& keys, const std::vector<std::string>& values);
    // Prunes (--prune) and says what was done: "krn: note: 3 files written,
    // 40 unchanged, 1 left alone in DIR".
    void Finish();

private:
    struct KrnFile {
        std::string name;  // in the folder, as on disk
        bool unchanged = false;  // its checksum matches: krn may replace or remove it
    };
    // Writes `text` as `name` unless the file there may not be replaced;
    // false when it was left alone.
    bool Put(const std::string& name, const std::string& text);
    void Remove(const KrnFile& file, const std::string& why);

    const Context& context_;
    int category_;
    std::string dir_;
    bool force_ = false;
    // The files of the category that krn wrote, by serial, as found before
    // the export.
    std::map<std::string, KrnFile> found_;
    std::set<std::string> exported_;
    int written_ = 0, unchanged_ = 0, leftAlone_ = 0, removed_ = 0;
};

}  // namespace karuno::krn
