// One tick of the index builder: one field of one category. A file is
// written to a temporary name in DataDir and renamed over the index file
// only when every line has been written and flushed to disk, so that no
// stop, write error, crash or kill leaves an incomplete index file.
#include "indexing/index_builder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "matching/fold_text.h"

namespace karuno {

namespace {

constexpr const char* FieldProgressFormat = "%s\x81\x40\x8D\x80\x96\xDA(%2.1d)";  // %s　項目(%2.1d)
constexpr const char* FileProgressFormat =
    "%s\x81\x40\x8D\x80\x96\xDA(%2.1d)(%d00\x8C\x8F)";  // %s　項目(%2.1d)(%d00件)
constexpr const char* WriteFailedText =
    "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xD6\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1"
    "\x81\x41\x8F\x88\x97\x9D\x82\xF0\x92\x86\x8E\x7E\x82\xB5\x82\xDC\x82\xB7.";  // ディスクへ書き込めません、処理を中止します.
constexpr const char* BuilderCaption =
    "\x83\x43\x83\x93\x83\x66\x83\x62\x83\x4E\x83\x58\x8D\xEC\x90\xAC";  // インデックス作成

void ShowFieldProgress(IndexProgress& progress, int category, int field) {
    char text[64];
    std::snprintf(text, sizeof text, FieldProgressFormat, Categories[category].displayName, field);
    progress.ShowProgress(text);
}

void ShowFileProgress(IndexProgress& progress, int category, int field, int filesRead) {
    char text[64];
    std::snprintf(text, sizeof text, FileProgressFormat, Categories[category].displayName, field, filesRead + 1);
    progress.ShowProgress(text);
}

// The temporary file a build writes: a new file in DataDir beside the index
// file, named as a dot-file (".EIGAIDX1.KRN.1f3a9c02") so that neither the
// collection scan nor any lookup of a collection file takes it for one.
class TemporaryIndexFile {
public:
    explicit TemporaryIndexFile(const std::string& finalPath) {
        const std::filesystem::path target(finalPath);
        std::random_device random;
        for (int attempt = 0; attempt < 16 && file_ == nullptr; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
            path_ = (target.parent_path() / ("." + target.filename().string() + suffix)).string();
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                path_.clear();
                if (errno != EEXIST) break;
                continue;
            }
            file_ = fdopen(fd, "wb");
            if (file_ == nullptr) {
                ::close(fd);
                std::remove(path_.c_str());
                path_.clear();
                break;
            }
        }
    }
    ~TemporaryIndexFile() { Discard(); }
    TemporaryIndexFile(const TemporaryIndexFile&) = delete;
    TemporaryIndexFile& operator=(const TemporaryIndexFile&) = delete;

    bool Write(const char* bytes, std::size_t length) {
        if (file_ == nullptr) return false;
        return std::fwrite(bytes, 1, length, file_) == length;
    }
    // Flushes, syncs and closes the file, then renames it over `finalPath`.
    bool Commit(const std::string& finalPath) {
        if (file_ == nullptr) return false;
        bool ok = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        if (!ok || std::rename(path_.c_str(), finalPath.c_str()) != 0) return false;
        path_.clear();
        SyncDirectory(finalPath);
        return true;
    }
    void Discard() {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
        if (!path_.empty()) std::remove(path_.c_str());
        path_.clear();
    }

private:
    static void SyncDirectory(const std::string& path) {
        const std::string dir = std::filesystem::path(path).parent_path().string();
        const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        fsync(fd);
        ::close(fd);
    }

    std::string path_;
    std::FILE* file_ = nullptr;
};

// Writes the index file of field line `field` of every record of `category`.
// False (and no file changed) when a write fails.
bool BuildIndexFile(Engine& engine, int category, int field, const std::string& indexPath,
                    IndexProgress& progress) {
    CloseDataFile(engine.openData);
    const Collection& collection = engine.collection;
    const std::string target = CollectionFileForWriting(indexPath);
    TemporaryIndexFile out(target);

    const int count = collection.categoryCounts[category];
    char countLine[16];
    const int countLength = std::snprintf(countLine, sizeof countLine, "%d\r\n", count);
    out.Write(countLine, static_cast<std::size_t>(countLength));

    int next = 0;
    for (int filesRead = 0; filesRead < count / SlotsPerFile; ++filesRead) {
        while (next < FilesPerCategory && !DataFileExists(collection, category, next)) ++next;
        // Data files removed since start-up: the file holds the lines of the
        // files that are left, as the index search never reads further.
        if (next >= FilesPerCategory) break;
        const int fileNumber = next++;
        ShowFileProgress(progress, category, field, filesRead);
        BeginRecordWindow(engine.window, collection, category, fileNumber, false);
        bool written = true;
        for (int slot = 0; slot < SlotsPerFile && written; ++slot) {
            char line[ExtractedLineMax + 1];
            char folded[ExtractedLineMax + 1];
            ExtractLine(line, RecordInWindow(engine.window, slot), field);
            FoldText(folded, line);
            written = out.Write(folded, std::strlen(folded)) && out.Write("\r\n", 2);
        }
        EndRecordWindow(engine.window);
        if (!written) return false;
    }
    return out.Commit(target);
}

}  // namespace

void BeginIndexBuild(IndexBuilder& builder, BuildMode mode, int curCategory) {
    builder.mode = mode;
    builder.buildCategory = static_cast<std::uint16_t>(mode == BuildMode::RefreshMode ? curCategory : 0);
    builder.buildField = 0;
}

TickOutcome IndexBuildTick(IndexBuilder& builder, Engine& engine, const IndexPlan& plan, UserInterface& ui,
                           IndexProgress& progress) {
    const int category = builder.buildCategory;
    const int field = builder.buildField;
    if (category >= CategoryTotal) return TickOutcome::Finished;

    const std::string path = IndexFilePath(engine.collection.dataDir, category, field + 1);
    ShowFieldProgress(progress, category, field);

    const bool refresh = builder.mode == BuildMode::RefreshMode;
    const std::optional<std::string> existing = FindCollectionFile(path);
    bool wanted = refresh;
    if (field < IndexPlanFieldsPerCategory && plan[IndexPlanFieldsPerCategory * category + field] != 0)
        wanted = true;
    if (wanted) {
        const bool build = refresh ? existing.has_value() : !existing.has_value();
        if (build && !BuildIndexFile(engine, category, field, path, progress)) {
            ui.ShowMessageBox(WriteFailedText, BuilderCaption, MessageIcon::Exclamation, MessageButtons::Ok,
                              MessageOwner::BuilderDialog);
            return TickOutcome::Failed;
        }
    } else if (existing) {
        std::remove(existing->c_str());
    }

    ++builder.buildField;
    if (builder.buildField == Categories[category].slotCount) {
        builder.buildField = 0;
        ++builder.buildCategory;
        if (builder.buildCategory >= CategoryTotal || refresh) return TickOutcome::Finished;
    }
    return TickOutcome::Continue;
}

}  // namespace karuno
