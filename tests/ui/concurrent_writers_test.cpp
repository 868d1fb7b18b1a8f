// The program and four krn processes change records and memos of one
// category at once, each its own records and all of them the same few:
// no record change and no memo is lost. A record change is made only on
// the text its writer read (the changes of each record form one chain from
// its first text to its last); a writer refused because another changed
// the record meanwhile is told so and its text is kept (krn in a file it
// names, the program's record dialog in its boxes); every memo stored is
// the last one or in the history.
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "collection/change_history.h"
#include "collection/data_file_writer.h"
#include "collection/memo_store.h"
#include "resources/resource_ids.h"
#include "tests/ui/program_fixture.h"
#include "ui/record_texts.h"

namespace karuno::testing {
namespace {

using namespace platform;

constexpr int Cook = 4;
constexpr int KrnWriters = 4;
constexpr int OwnRecords = 12;  // per writer, the program too
constexpr int Rounds = 6;       // of changes to the shared records, per writer
const std::vector<RecordRef> Shared = {{1, 50}, {1, 51}};

std::string Serial(RecordRef ref) {
    char serial[8];
    std::snprintf(serial, sizeof serial, "%02d%02d", ref.fileNumber, ref.slot);
    return serial;
}

// A record's own record for writer w (0 the program): spread over the files.
RecordRef OwnRecord(int writer, int k) {
    const int n = (k * (KrnWriters + 1) + writer) * 3;
    return {static_cast<std::uint8_t>(n / SlotsPerFile), static_cast<std::uint8_t>(n % SlotsPerFile)};
}

// Tokens name the writer, the record and the change: T1x0150x3.
std::string Token(int writer, RecordRef ref, int n) {
    return "T" + std::to_string(writer) + "x" + Serial(ref) + "x" + std::to_string(n);
}
std::string BaseToken(RecordRef ref) { return Token(0, ref, 0) + "b"; }

// The first token in `text` (T, a digit, x, four digits, x, digits, and a
// b for a base token), or "". Read by hand: GCC 12 takes std::regex for
// uninitialized in the sanitizer build.
std::string TokenIn(const std::string& text) {
    const auto digits = [&](std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        return end - at;
    };
    for (std::size_t at = text.find('T'); at != std::string::npos; at = text.find('T', at + 1)) {
        std::size_t end = at + 1;
        if (digits(end) < 1) continue;
        end += 1;
        if (end >= text.size() || text[end] != 'x' || digits(end + 1) < 4) continue;
        end += 5;
        if (end >= text.size() || text[end] != 'x') continue;
        const std::size_t n = digits(end + 1);
        if (n == 0) continue;
        end += 1 + n;
        if (end < text.size() && text[end] == 'b') ++end;
        return text.substr(at, end - at);
    }
    return "";
}

// A record change: what its writer read, what it stored, and whether it was
// stored (or refused, and then what the writer was told).
struct RecordChange {
    RecordRef ref;
    std::string read;
    std::string stored;
    int code = 0;
    std::string told;
};

struct MemoChange {
    RecordRef ref;
    std::string memo;
    int code = 0;
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class ConcurrentWritersTest : public ProgramTest {
protected:
    std::string Record(RecordRef ref) {
        std::string problem;
        return ReadRecordText(dir.path(), Cook, ref, problem).value_or("");
    }
    int HitOf(RecordRef ref) {
        for (int hit = 1; hit <= View().shownCount; ++hit)
            if (Hit(hit).fileNumber == ref.fileNumber && Hit(hit).slot == ref.slot) return hit;
        return 0;
    }
    void StoreMemoFromWindow(RecordRef ref, const std::string& memo) {
        OpenHit(HitOf(ref));
        TypeMemo(memo);
        Command(resources::CmdBack);
    }
};

TEST_F(ConcurrentWritersTest, TheProgramAndFourKrnProcessesLoseNoChange) {
    ::setenv("XDG_STATE_HOME", dir.File("state").c_str(), 1);
    generator::GeneratorOptions options;
    options.seed = 5;
    options.files[Cook] = {0, 1, 2};
    Start(options);
    // Every record written holds a token in its title, from the start.
    std::set<std::string> serials;
    for (int w = 0; w <= KrnWriters; ++w)
        for (int k = 0; k < OwnRecords; ++k) serials.insert(Serial(OwnRecord(w, k)));
    for (RecordRef ref : Shared) serials.insert(Serial(ref));
    for (const std::string& serial : serials) {
        const RecordRef ref{static_cast<std::uint8_t>(std::stoi(serial.substr(0, 2))),
                            static_cast<std::uint8_t>(std::stoi(serial.substr(2)))};
        const std::string record = Record(ref);
        const DataFileWriteResult based =
            PutRecord(dir.path(), Cook, ref, record, BaseToken(ref) + record.substr(record.find("\r\n")));
        ASSERT_TRUE(based.written) << based.problem;
    }

    // The editor each krn edit runs: notes the token of the text krn read,
    // takes its time (so that another writer may come first), writes anew.
    const std::string editor = dir.File("editor.sh");
    std::ofstream(editor) << "grep -o 'T[0-9]x[0-9]*x[0-9]*b*' \"$1\" | head -n 1 > \"$READ_FILE\"\n"
                             "sleep 0.02\nprintf '%s\\n\\n\\n---\\n' \"$NEW_TOKEN\" > \"$1\"\n";
    std::filesystem::create_directories(dir.File("ops"));
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 1; w <= KrnWriters; ++w) {
        const std::string script = dir.File("writer" + std::to_string(w) + ".sh");
        std::ofstream out(script);
        int op = 0;
        const auto edit = [&](RecordRef ref, const std::string& token) {
            const std::string base = dir.File("ops/" + std::to_string(w) + "-" + std::to_string(op++));
            out << "READ_FILE=" << Quoted(base + ".read") << " NEW_TOKEN=" << token << " VISUAL='sh " << editor
                << "' TMPDIR=" << Quoted(dir.path()) << " '" << KRN_BINARY << "' edit " << Quoted(dir.path()) << " COOK "
                << Serial(ref) << " 2> " << Quoted(base + ".err") << "\necho \"edit " << Serial(ref) << " " << token
                << " $? " << base << "\" >> " << Quoted(dir.File("changes.txt")) << "\n";
        };
        const auto memo = [&](RecordRef ref, const std::string& token) {
            out << "'" << KRN_BINARY << "' memo " << Quoted(dir.path()) << " COOK " << Serial(ref) << " " << token
                << " 2> /dev/null\necho \"memo " << Serial(ref) << " " << token << " $?\" >> "
                << Quoted(dir.File("changes.txt")) << "\n";
        };
        for (int k = 0; k < std::max(OwnRecords, Rounds); ++k) {
            if (k < OwnRecords) edit(OwnRecord(w, k), Token(w, OwnRecord(w, k), 1));
            if (k < Rounds)
                for (RecordRef ref : Shared) edit(ref, Token(w, ref, k + 1));
            if (k < OwnRecords) memo(OwnRecord(w, k), Token(w, OwnRecord(w, k), 2));
            if (k < Rounds)
                for (RecordRef ref : Shared) memo(ref, Token(w, ref, 100 + k));
        }
        out.close();
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start("sh", {QString::fromStdString(script)});
        ASSERT_TRUE(process->waitForStarted());
        writers.push_back(std::move(process));
    }

    // Meanwhile the program, following the folder: memos typed into its
    // records and the shared ones, and the shared records changed in its
    // record dialog (記録 → 修正).
    int messages = 0;
    std::string lastMessage;
    SetMessageBoxHandler([&](std::string_view text, std::string_view, unsigned) {
        ++messages;
        lastMessage = text;
        return IDOK;
    });
    OpenCategory(Cook);
    std::vector<RecordChange> recordChanges;
    std::vector<MemoChange> memoChanges;
    for (int k = 0; k < std::max(OwnRecords, Rounds); ++k) {
        if (k < OwnRecords) {
            const RecordRef own = OwnRecord(0, k);
            const int before = messages;
            StoreMemoFromWindow(own, Token(0, own, 2));
            memoChanges.push_back({own, Token(0, own, 2), messages == before ? 0 : 2});
        }
        if (k >= Rounds) continue;
        for (RecordRef ref : Shared) {
            // 修正 (F2) on the record shown: the dialog holds the record as
            // read when it opened; the user takes a while to type.
            OpenHit(HitOf(ref));
            RecordChange change{ref, "", Token(0, ref, k + 1), 0, ""};
            SetDialogHandler([&](WindowHandle dialog, const DialogTemplate&) {
                change.read = TokenIn(GetDlgItemText(dialog, resources::RecordFieldBaseId));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                SetDlgItemText(dialog, resources::RecordFieldBaseId, change.stored);
                const int shown = messages;
                SendMessage(dialog, WM_COMMAND, IDOK);
                if (messages == shown) return;  // stored, the dialog closed
                // Told that another writer came first; the dialog stays
                // open with the user's text until the user gives up.
                change.code = 2;
                change.told = lastMessage == ui::record_texts::ChangedMeanwhile ? "changed by another writer" : lastMessage;
                if (GetDlgItemText(dialog, resources::RecordFieldBaseId) == change.stored)
                    change.told += "; the text is kept in the dialog";
                SendMessage(dialog, WM_COMMAND, IDCANCEL);
            });
            Command(resources::CmdEditRecord);
            SetDialogHandler({});
            recordChanges.push_back(change);
            Command(resources::CmdBack);
            const int before = messages;
            StoreMemoFromWindow(ref, Token(0, ref, 100 + k));
            memoChanges.push_back({ref, Token(0, ref, 100 + k), messages == before ? 0 : 2});
        }
    }
    for (auto& process : writers) {
        if (process->state() != QProcess::NotRunning) {
            ASSERT_TRUE(process->waitForFinished(120000));
        }
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    }
    SetMessageBoxHandler({});

    std::ifstream changes(dir.File("changes.txt"));
    for (std::string kind, serial, token, base; changes >> kind >> serial;) {
        const RecordRef ref{static_cast<std::uint8_t>(std::stoi(serial.substr(0, 2))),
                            static_cast<std::uint8_t>(std::stoi(serial.substr(2)))};
        int code = 0;
        if (kind == "memo") {
            changes >> token >> code;
            memoChanges.push_back({ref, token, code});
            continue;
        }
        changes >> token >> code >> base;
        std::string read, told;
        std::ifstream(base + ".read") >> read;
        std::ifstream err(base + ".err");
        std::getline(err, told, '\0');
        recordChanges.push_back({ref, read, token, code, told});
    }
    std::string problem;
    const std::vector<HistoryEntry> history = ReadHistory(dir.path(), problem);
    ASSERT_FALSE(history.empty()) << problem;

    // Each record's stored changes, by the token each one was made on: one
    // chain from the first text to the last, every stored change on it.
    std::map<std::string, std::map<std::string, std::vector<std::string>>> madeOn;  // serial -> read -> stored
    int stored = 0, refused = 0, byTheProgram = 0;
    for (const RecordChange& change : recordChanges) {
        SCOPED_TRACE(Serial(change.ref) + " " + change.stored);
        if (change.code == 0) {
            madeOn[Serial(change.ref)][change.read].push_back(change.stored);
            ++stored;
            byTheProgram += change.stored.starts_with("T0x") ? 1 : 0;
            continue;
        }
        ++refused;
        // Told why, and the text kept where the message says.
        EXPECT_EQ(change.code, 2);
        EXPECT_NE(change.told.find("changed by another writer"), std::string::npos) << change.told;
        const auto keptAt = change.told.find("the text is kept in ");
        ASSERT_NE(keptAt, std::string::npos) << change.told;
        if (change.told.ends_with("kept in the dialog")) continue;  // the program's
        std::string kept = change.told.substr(keptAt + 20);
        kept = kept.substr(0, kept.find_first_of(" \n;"));
        std::ifstream keptFile(kept);
        std::string keptText((std::istreambuf_iterator<char>(keptFile)), std::istreambuf_iterator<char>());
        EXPECT_NE(keptText.find(change.stored), std::string::npos) << kept;
    }
    std::size_t lost = 0;
    for (const auto& [serial, chain] : madeOn) {
        const RecordRef ref{static_cast<std::uint8_t>(std::stoi(serial.substr(0, 2))),
                            static_cast<std::uint8_t>(std::stoi(serial.substr(2)))};
        std::string at = BaseToken(ref);
        std::size_t walked = 0;
        while (chain.contains(at)) {
            const std::vector<std::string>& next = chain.at(at);
            EXPECT_EQ(next.size(), 1u) << serial << ": changes made on the same text " << at;
            at = next.front();
            ++walked;
        }
        std::size_t all = 0;
        for (const auto& [read, made] : chain) all += made.size();
        lost += all - walked;
        EXPECT_EQ(TokenIn(Record(ref)), at) << serial;
    }
    EXPECT_EQ(lost, 0u);

    // Every memo stored is the last one of its record or in the history.
    std::set<std::string> keptMemos;
    for (const HistoryEntry& entry : history)
        if (entry.kind == HistoryKind::Memo) keptMemos.insert(Serial(entry.ref) + " " + entry.text);
    std::size_t memosLost = 0, memosStored = 0;
    for (const MemoChange& change : memoChanges) {
        if (change.code != 0) continue;
        ++memosStored;
        const bool last = StoredMemo(Cook, change.ref.fileNumber, change.ref.slot) == change.memo;
        if (!last && !keptMemos.contains(Serial(change.ref) + " " + change.memo)) ++memosLost;
    }
    EXPECT_EQ(memosLost, 0u);
    EXPECT_GT(byTheProgram, 0);
    std::printf("five writers: %d record changes stored (%d by the program), %d refused (told, text kept), "
                "%zu lost; %zu memos stored, %zu lost\n",
                stored, byTheProgram, refused, lost, memosStored, memosLost);
}

}  // namespace
}  // namespace karuno::testing
