#pragma once
// export --format markdown: one Markdown file per record, for note-taking
// programs and static site generators. The fields (and serial and memo)
// are the front matter, in YAML between lines of ---, each value a quoted
// string; the comment is the body.

#include <string>
#include <vector>

#include "tools/krn/context.h"

namespace karuno::krn {

class MarkdownExport {
public:
    // Into --output DIR (made when missing), else the current folder.
    explicit MarkdownExport(const Context& context);
    // One record: `keys` and `values` (Shift-JIS) as export has them,
    // serial first, then the fields, "comment" and "memo". A record with
    // (export leaves out the empty slots).
    void Write(const std::string& prefix, const std::vector<std::string>& keys,
               const std::vector<std::string>& values);
    // "krn: note: N files written into DIR".
    void Finish() const;

private:
    const Context& context_;
    std::string dir_;
    int written_ = 0;
};

}  // namespace karuno::krn
