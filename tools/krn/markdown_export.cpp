#include "tools/krn/markdown_export.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "collection/categories.h"
#include "collection/file_replacement.h"
#include "text/sjis_bytes.h"
#include "tools/krn/argument_parsing.h"
#include "tools/krn/field_names.h"
#include "tools/krn/machine_rows.h"

namespace karuno::krn {

namespace {

constexpr std::string_view ChecksumKey = "krn_checksum: ";
// The largest file krn reads back from a vault: a record and its front
// matter are well below it.
constexpr std::int64_t NoteFileMax = 1 << 20;
// The title's part of a file name, in bytes: with the serial and ".md" it
// stays below what every file system takes.
constexpr std::size_t TitleNameMax = 100;

// FNV-1a, 64 bits: enough to tell that a file is no longer what krn wrote.
std::string Checksum(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// The text of a file without its checksum line, and the checksum it
// holds; nothing when it holds none (krn did not write it).
std::optional<std::pair<std::string, std::string>> SplitChecksum(const std::string& text) {
    const std::size_t at = text.find(std::string("\n") + std::string(ChecksumKey) + "\"");
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + 1;
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return std::nullopt;
    const std::string line = text.substr(start, end - start);
    const std::string value = line.substr(ChecksumKey.size());
    if (value.size() != 18 || value.front() != '"' || value.back() != '"') return std::nullopt;
    return std::make_pair(text.substr(0, start) + text.substr(end + 1), value.substr(1, 16));
}

// The value of the front matter line `key: "value"` or `key: value`.
std::string FrontMatterValue(const std::string& text, std::string_view key) {
    const std::string wanted = "\n" + std::string(key) + ": ";
    const std::size_t at = text.find(wanted);
    if (at == std::string::npos) return {};
    const std::size_t start = at + wanted.size();
    std::string value = text.substr(start, text.find('\n', start) - start);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

// The bytes of a regular file (never through a link), at most NoteFileMax;
// nothing for anything else.
std::optional<std::string> ReadNote(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > NoteFileMax)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

// A number YAML reads as one and as we mean it: digits without a leading
// zero, or a decimal fraction.
bool IsPlainNumber(std::string_view text) {
    if (text.empty() || text.size() > 12) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (text.front() == '0' && text.size() > 1 && text[1] != '.') return false;
    return text.front() != '+' && text.front() != '.' && text.back() != '.';
}

// A key as YAML takes it: an ASCII key (title, year_month) bare, a label
// (題名) quoted.
std::string YamlKey(const std::string& key) {
    const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    return bare ? key : JsonQuoted(key);
}

// `title` (Shift-JIS) made safe as a file name on every file system: the
// signs Windows refuses and control characters as _, no dot or blank at
// either end, cut at a character to TitleNameMax bytes.
std::string SafeName(std::string_view title) {
    std::string name;
    for (std::size_t i = 0; i < title.size();) {
        const std::size_t size = Cp932CharacterSize(title, i);
        if (IsBrokenLeadByte(title, i)) {
            i += size;
            continue;
        }
        if (name.size() + size > TitleNameMax) break;
        const char c = title[i];
        if (size == 1 && (static_cast<unsigned char>(c) < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos))
            name += '_';
        else
            name.append(title.substr(i, size));
        i += size;
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '.')) name.erase(0, 1);
    return name;
}

}  // namespace

MarkdownExport::MarkdownExport(const Context& context, int category)
    : context_(context),
      category_(category),
      dir_(context.args.Value(Flag::ExportOutput).value_or(".")),
      force_(context.args.Has(Flag::Force)) {
    if (dir_.back() != '/') dir_ += '/';
    std::error_code error;
    std::filesystem::create_directories(dir_, error);
    if (error) throw UsageError{SystemError(dir_, error.value())};
    // The category's files that krn wrote, by their front matter.
    DIR* folder = ::opendir(dir_.c_str());
    if (folder == nullptr) throw UsageError{SystemError(dir_, errno)};
    const std::string prefix = Categories[category].prefix;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (!name.ends_with(".md")) continue;
        const std::optional<std::string> text = ReadNote(dir_ + name);
        if (!text || FrontMatterValue(*text, "category") != prefix) continue;
        const auto parts = SplitChecksum(*text);
        if (!parts) continue;
        const std::string serial = FrontMatterValue(*text, "serial");
        if (serial.size() != 4) continue;
        found_[serial] = {name, Checksum(parts->first) == parts->second};
    }
    ::closedir(folder);
}

void MarkdownExport::Write(const std::vector<std::string>& keys, const std::vector<std::string>& values) {
    // values: serial, fields..., comment, memo.
    const std::string& serial = values[0];
    const int fieldCount = Categories[category_].fieldCount;
    std::string matter = "---\nserial: \"" + serial + "\"\ncategory: " + Categories[category_].prefix + "\n";
    std::string comment;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const std::string& value = values[i];
        if (keys[i] == "comment") {
            comment = value;
            continue;
        }
        if (value.empty()) continue;  // no empty keys
        const int line = static_cast<int>(i) - 1;
        if (line < fieldCount && AsciiFieldKey(category_, line) == "genre") {
            matter += "tags:\n";
            std::size_t start = 0;
            while (start <= value.size()) {
                const std::size_t end = std::min(value.find(',', start), value.size());
                if (end > start) matter += "  - " + JsonQuoted(value.substr(start, end - start)) + "\n";
                start = end + 1;
            }
            continue;
        }
        const bool number = line == Categories[category_].yearField && IsPlainNumber(value);
        matter += YamlKey(keys[i]) + ": " + (number ? value : JsonQuoted(value)) + "\n";
    }
    // The rating the comment begins with ("Rating: 4.5/5"), as a number.
    if (comment.starts_with("Rating: ")) {
        const std::string rating = comment.substr(8, comment.find('/') == std::string::npos ? 0 : comment.find('/') - 8);
        if (IsPlainNumber(rating)) matter += "rating: " + rating + "\n";
    }
    std::string body = comment.empty() ? "" : comment + "\n";
    const std::string printed = context_.Printed(matter + "---\n" + body);
    // The checksum line goes last in the front matter, over every other byte.
    const std::size_t close = printed.find("\n---\n", 3) + 1;
    const std::string text = printed.substr(0, close) + std::string(ChecksumKey) + "\"" + Checksum(printed) + "\"\n" +
                             printed.substr(close);

    const std::string title = SafeName(values[1]);
    const std::string name =
            context_.Printed((title.empty() ? "" : title + " ") + Categories[category_].prefix + "-" + serial) + ".md";
    exported_.insert(serial);
    const bool put = Put(name, text);
    // The record's earlier file, under the title it had then.
    const auto earlier = found_.find(serial);
    if (put && earlier != found_.end() && earlier->second.name != name) Remove(earlier->second, "the record is now " + name);
}

bool MarkdownExport::Put(const std::string& name, const std::string& text) {
    const std::string path = dir_ + name;
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            ++leftAlone_;
            context_.Note(name + " is a link or no file; left alone (nothing is written through it)");
            return false;
        }
        const std::optional<std::string> old = ReadNote(path);
        if (old == text) {
            ++unchanged_;
            return true;
        }
        const auto parts = old ? SplitChecksum(*old) : std::nullopt;
        const bool krnsOwn = parts && Checksum(parts->first) == parts->second;
        if (!krnsOwn && !force_) {
            ++leftAlone_;
            context_.Note(name + (parts ? " was changed since krn wrote it" : " was not written by krn") +
                          "; left alone (--force overwrites it)");
            return false;
        }
    } else if (errno != ENOENT) {
        throw UsageError{SystemError(path, errno)};
    }
    errno = 0;
    FileReplacement out(path);
    if (!out.IsOpen() || !out.Write(text.data(), text.size()) || !out.Finish() || !out.CommitReplacing())
        throw UsageError{SystemError(path, errno != 0 ? errno : EIO) + "; the file is as it was"};
    ++written_;
    return true;
}

void MarkdownExport::Remove(const KrnFile& file, const std::string& why) {
    if (!file.unchanged && !force_) {
        ++leftAlone_;
        context_.Note(file.name + " was changed since krn wrote it; left alone (" + why + "; --force removes it)");
        return;
    }
    if (::unlink((dir_ + file.name).c_str()) != 0 && errno != ENOENT) throw UsageError{SystemError(dir_ + file.name, errno)};
    ++removed_;
}

void MarkdownExport::Finish() {
    int gone = 0;
    for (const auto& [serial, file] : found_) {
        if (exported_.count(serial)) continue;
        if (context_.args.Has(Flag::Prune))
            Remove(file, "its record is gone");
        else
            ++gone;
    }
    if (gone > 0)
        context_.Note(std::to_string(gone) + " files of records that are gone are kept (--prune removes them)");
    std::string summary = std::to_string(written_) + " files written, " + std::to_string(unchanged_) + " unchanged";
    if (removed_ > 0) summary += ", " + std::to_string(removed_) + " removed";
    if (leftAlone_ > 0) summary += ", " + std::to_string(leftAlone_) + " left alone";
    context_.Note(summary + " in " + dir_);
}

}  // namespace karuno::krn
