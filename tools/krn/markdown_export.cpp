#include "tools/krn/markdown_export.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tools/krn/argument_parsing.h"
#include "tools/krn/machine_rows.h"

namespace karuno::krn {

MarkdownExport::MarkdownExport(const Context& context)
    : context_(context), dir_(context.args.Value(Flag::ExportOutput).value_or(".")) {
    if (dir_.back() != '/') dir_ += '/';
    std::error_code error;
    std::filesystem::create_directories(dir_, error);
    if (error) throw UsageError{SystemError(dir_, error.value())};
}

void MarkdownExport::Write(const std::string& prefix, const std::vector<std::string>& keys,
                           const std::vector<std::string>& values) {
    // values: serial, fields..., comment, memo.
    std::string text = "---\n";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == "comment") continue;
        // A JSON string is a YAML double-quoted scalar.
        text += JsonQuoted(keys[i]) + ": " + JsonQuoted(values[i]) + "\n";
    }
    text += "---\n";
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == "comment" && !values[i].empty()) text += values[i] + "\n";

    const std::string path = dir_ + prefix + "-" + values[0] + ".md";
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << context_.Printed(text);
    out.close();
    if (!out) throw UsageError{SystemError(path, errno != 0 ? errno : EIO)};
    ++written_;
}

void MarkdownExport::Finish() const {
    context_.Note(std::to_string(written_) + " files written into " + dir_);
}

}  // namespace karuno::krn
