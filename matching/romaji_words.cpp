#include "matching/romaji_words.h"

#include <dlfcn.h>
#include <migemo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <type_traits>

#include "text/sjis_bytes.h"

namespace karuno {

namespace {

// The operators Migemo writes: control bytes, which neither a dictionary
// word nor a romaji term holds.
constexpr char kMigemoOr = '\x01';
constexpr char kMigemoNestIn = '\x02';
constexpr char kMigemoNestOut = '\x03';
constexpr char kMigemoSelectIn = '\x04';
constexpr char kMigemoSelectOut = '\x05';
constexpr char kMigemoEscape = '\\';

constexpr const char* DebianDictionary = "/usr/share/cmigemo/cp932/migemo-dict";

bool IsOperator(char byte) { return byte >= kMigemoOr && byte <= kMigemoSelectOut; }

// Reads Migemo's trie: alternatives of sequences, a sequence's items a
// character, an escaped character, a choice of characters or a nested
// set of alternatives. Each set of words is the product of its items.
class TrieReader {
public:
    TrieReader(std::string_view text, std::size_t limit) : text_(text), limit_(limit) {}

    std::optional<std::vector<std::string>> Read() {
        std::vector<std::string> words;
        if (!Alternatives(words) || at_ != text_.size()) return std::nullopt;
        return words;
    }

private:
    // One character from `at_`: its bytes, or nothing at the end or at an
    // operator. A lead byte cut off at the end stands alone.
    std::optional<std::string_view> Character() {
        if (at_ >= text_.size() || IsOperator(text_[at_])) return std::nullopt;
        const std::size_t size =
            IsFoldLeadByte(static_cast<std::uint8_t>(text_[at_])) && at_ + 1 < text_.size() ? 2 : 1;
        const std::string_view character = text_.substr(at_, size);
        at_ += size;
        return character;
    }

    bool Alternatives(std::vector<std::string>& words) {
        for (;;) {
            if (!Sequence(words)) return false;
            if (at_ >= text_.size() || text_[at_] != kMigemoOr) return true;
            ++at_;
        }
    }

    // Appends the words of one sequence to `words`.
    bool Sequence(std::vector<std::string>& words) {
        std::vector<std::string> made{std::string()};
        std::vector<std::string> item;
        while (at_ < text_.size() && text_[at_] != kMigemoOr && text_[at_] != kMigemoNestOut) {
            item.clear();
            if (!Item(item)) return false;
            std::vector<std::string> longer;
            if (made.size() * item.size() > limit_) return false;
            longer.reserve(made.size() * item.size());
            for (const std::string& start : made)
                for (const std::string& end : item) longer.push_back(start + end);
            made = std::move(longer);
        }
        if (words.size() + made.size() > limit_) return false;
        words.insert(words.end(), made.begin(), made.end());
        return true;
    }

    bool Item(std::vector<std::string>& item) {
        const char first = text_[at_];
        if (first == kMigemoNestIn) {
            ++at_;
            if (!Alternatives(item) || at_ >= text_.size() || text_[at_] != kMigemoNestOut) return false;
            ++at_;
            return true;
        }
        if (first == kMigemoSelectIn) {
            ++at_;
            while (at_ < text_.size() && text_[at_] != kMigemoSelectOut) {
                const std::optional<std::string_view> character = Character();
                if (!character) return false;
                item.emplace_back(*character);
            }
            if (at_ >= text_.size() || item.empty()) return false;
            ++at_;
            return true;
        }
        if (first == kMigemoEscape) ++at_;
        const std::optional<std::string_view> character = Character();
        if (!character) return false;
        item.emplace_back(*character);
        return true;
    }

    std::string_view text_;
    std::size_t limit_;
    std::size_t at_ = 0;
};

// Whether `word` holds a letter of some script: a kana, a kanji, a Latin
// letter or a digit, in full or half width. The dictionary also gives signs
// for readings (★ for kuroboshi, 『 for nijuukagi, ー for chouon); a word of
// signs alone would find nearly every record and is left out.
bool HoldsLetter(std::string_view word) {
    for (std::size_t i = 0; i < word.size();) {
        const auto lead = static_cast<std::uint8_t>(word[i]);
        if (IsFoldLeadByte(lead) && i + 1 < word.size()) {
            const unsigned code = (lead << 8) | static_cast<std::uint8_t>(word[i + 1]);
            if (code >= 0x824F && code <= 0x8396) return true;  // digits, letters, hiragana, katakana
            if (code >= 0x889F) return true;                     // kanji
            i += 2;
            continue;
        }
        if ((lead >= '0' && lead <= '9') || (lead >= 'A' && lead <= 'Z') || (lead >= 'a' && lead <= 'z')) return true;
        if (lead >= 0xA6 && lead <= 0xDD) return true;  // half-width kana
        ++i;
    }
    return false;
}

bool IsReadableFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

#ifndef KARUNO_MIGEMO_SONAME
#error "KARUNO_MIGEMO_SONAME is set by CMake (cmake/FindMigemo.cmake) from the library found"
#endif

// C/Migemo is loaded at the first romaji, not when a program starts: every
// krn command would otherwise pay for its loading and relocation, and only
// a romaji search uses it. The calls are its C interface, looked up by the
// names its header declares.
struct MigemoCalls {
    decltype(&migemo_open) open = nullptr;
    decltype(&migemo_close) close = nullptr;
    decltype(&migemo_query) query = nullptr;
    decltype(&migemo_release) release = nullptr;
    decltype(&migemo_set_operator) setOperator = nullptr;
    decltype(&migemo_is_enable) isEnable = nullptr;
};

const char* const MigemoLibrary = KARUNO_MIGEMO_SONAME;

namespace {

// The calls of the library `name`; nothing when it cannot be loaded, with
// what to tell the user in `problem`.
std::optional<MigemoCalls> LoadMigemo(const char* name, std::string& problem) {
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    MigemoCalls calls;
    const auto find = [&](auto& call, const char* symbol) {
        call = handle != nullptr ? reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(handle, symbol))
                                 : nullptr;
        return call != nullptr;
    };
    if (find(calls.open, "migemo_open") && find(calls.close, "migemo_close") &&
        find(calls.query, "migemo_query") && find(calls.release, "migemo_release") &&
        find(calls.setOperator, "migemo_set_operator") && find(calls.isEnable, "migemo_is_enable"))
        return calls;
    const char* why = ::dlerror();
    problem = std::string("romaji needs the library ") + name + " (the package " +
              std::string(RomajiLibraryPackage) + " gives it), which cannot be loaded" +
              (why != nullptr ? std::string(": ") + why : std::string());
    if (handle != nullptr) ::dlclose(handle);
    return std::nullopt;
}

// The library of the program, loaded once; each other name (a test's) anew.
const MigemoCalls* Migemo(const char* name, std::string& problem) {
    if (std::string_view(name) != MigemoLibrary) {
        static std::mutex mutex;
        static std::vector<std::unique_ptr<MigemoCalls>> others;
        std::optional<MigemoCalls> calls = LoadMigemo(name, problem);
        if (!calls) return nullptr;
        const std::lock_guard<std::mutex> lock(mutex);
        others.push_back(std::make_unique<MigemoCalls>(*calls));
        return others.back().get();
    }
    static std::string failure;
    static const std::optional<MigemoCalls> calls = LoadMigemo(name, failure);
    if (!calls) problem = failure;
    return calls ? &*calls : nullptr;
}

}  // namespace

std::string RomajiDictionaryPath() {
    const char* chosen = std::getenv("KARUNO_MIGEMO_DICT");
    return chosen != nullptr && *chosen != '\0' ? chosen : DebianDictionary;
}

bool IsRomajiTerm(std::string_view term) {
    const bool printable = std::all_of(term.begin(), term.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    const bool letter = std::any_of(term.begin(), term.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    return printable && letter;
}

std::optional<std::vector<std::string>> ReadMigemoTrie(std::string_view trie, std::size_t limit) {
    return TrieReader(trie, limit).Read();
}

std::unique_ptr<RomajiWords> RomajiWords::Open(const std::string& path, std::string* problem) {
    return OpenThrough(MigemoLibrary, path, problem);
}

std::unique_ptr<RomajiWords> RomajiWords::OpenThrough(const char* library, const std::string& path,
                                                      std::string* problem) {
    const auto fail = [&](std::string why) -> std::unique_ptr<RomajiWords> {
        if (problem != nullptr) *problem = std::move(why);
        return nullptr;
    };
    std::string unloaded;
    const MigemoCalls* calls = Migemo(library, unloaded);
    if (calls == nullptr) return fail(unloaded);
    if (!IsReadableFile(path))
        return fail("no romaji dictionary at " + path + " (the package " + std::string(RomajiDictionaryPackage) +
                    " gives it; KARUNO_MIGEMO_DICT names another)");
    migemo* opened = calls->open(path.c_str());
    if (opened == nullptr || calls->isEnable(opened) == 0) {
        if (opened != nullptr) calls->close(opened);
        return fail("the romaji dictionary " + path + " cannot be read (the package " +
                    std::string(RomajiDictionaryPackage) + " gives it)");
    }
    const char operators[][2] = {{kMigemoOr, 0}, {kMigemoNestIn, 0}, {kMigemoNestOut, 0},
                                 {kMigemoSelectIn, 0}, {kMigemoSelectOut, 0}};
    const int indexes[] = {MIGEMO_OPINDEX_OR, MIGEMO_OPINDEX_NEST_IN, MIGEMO_OPINDEX_NEST_OUT,
                           MIGEMO_OPINDEX_SELECT_IN, MIGEMO_OPINDEX_SELECT_OUT};
    for (std::size_t k = 0; k < std::size(indexes); ++k)
        calls->setOperator(opened, indexes[k], reinterpret_cast<const unsigned char*>(operators[k]));
    calls->setOperator(opened, MIGEMO_OPINDEX_NEWLINE, reinterpret_cast<const unsigned char*>(""));
    return std::unique_ptr<RomajiWords>(new RomajiWords(*calls, opened));
}

RomajiWords::~RomajiWords() { calls_.close(migemo_); }

std::vector<std::string> RomajiWords::Words(std::string_view romaji) {
    const std::string asked(romaji.substr(0, romaji.find('\0')));
    std::optional<std::vector<std::string>> words;
    if (!asked.empty()) {
        const std::lock_guard<std::mutex> lock(mutex_);
        unsigned char* answer = calls_.query(migemo_, reinterpret_cast<const unsigned char*>(asked.c_str()));
        if (answer != nullptr) {
            words = ReadMigemoTrie(reinterpret_cast<const char*>(answer), WordLimit);
            calls_.release(migemo_, answer);
        }
    }
    // The romaji first: it is what was typed.
    std::vector<std::string> unique;
    std::set<std::string> seen;
    if (!asked.empty()) {
        unique.push_back(asked);
        seen.insert(asked);
    }
    if (words) {
        for (std::string& word : *words)
            if (HoldsLetter(word) && seen.insert(word).second) unique.push_back(std::move(word));
    }
    return unique;
}

}  // namespace karuno
