#pragma once
// Romaji read as the Japanese words it may stand for, through C/Migemo
// (libmigemo) and its dictionary in code page 932 form (Debian's
// cmigemo-common): kurosawa stands for 黒澤, 黒沢, クロサワ, くろさわ, ｸﾛｻﾜ,
// ｋｕｒｏｓａｗａ and kurosawa itself. A romaji that ends inside a syllable
// stands for every word its keys so far may begin (kur for 黒澤 and くるま),
// so the words narrow as the keys are typed.
//
// Migemo answers with a regular expression. Its operators are set to bytes
// no text of ours holds, so its answer is read as what it is, a trie of
// words: a sequence of characters, [characters] of which one stands,
// (alternatives | ...), and a backslash before a character it escapes.
// Nothing else of regular expressions occurs in it, and nothing else is
// read.
//
// The library itself is loaded at the first Open, so that a program that
// reads no romaji never loads it.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
struct _migemo;
}

namespace karuno {

// The package that gives the dictionary, named where romaji is unavailable.
inline constexpr std::string_view RomajiDictionaryPackage = "cmigemo-common";
// The package that gives the library, named where it cannot be loaded.
inline constexpr std::string_view RomajiLibraryPackage = "libmigemo1";
// The file name the library is loaded by (libmigemo.so.1).
extern const char* const MigemoLibrary;

struct MigemoCalls;

// Where the dictionary is looked for: $KARUNO_MIGEMO_DICT when it is set
// and not empty, else where cmigemo-common puts its code page 932 form.
std::string RomajiDictionaryPath();

// Whether `term` is read as romaji: at least one ASCII letter, and nothing
// but printable ASCII (letters, digits, the - of a long vowel, the ' of n').
bool IsRomajiTerm(std::string_view term);

// The words of a trie as Migemo writes it with the operators of
// romaji_words.cpp (kMigemoOr ...): nothing when the text is no such
// trie. At most `limit` words; nothing when there would be more.
std::optional<std::vector<std::string>> ReadMigemoTrie(std::string_view trie, std::size_t limit);

class RomajiWords {
public:
    // The dictionary at `path` (migemo-dict, with roma2hira.dat and the
    // other tables beside it); nothing when it cannot be read, with what
    // to tell the user in `problem`.
    static std::unique_ptr<RomajiWords> Open(const std::string& path, std::string* problem = nullptr);
    // The same through the library file `library` in place of MigemoLibrary.
    static std::unique_ptr<RomajiWords> OpenThrough(const char* library, const std::string& path,
                                                    std::string* problem = nullptr);
    ~RomajiWords();
    RomajiWords(const RomajiWords&) = delete;
    RomajiWords& operator=(const RomajiWords&) = delete;

    // The Shift-JIS words `romaji` may stand for: the romaji itself first,
    // then those Migemo gives, without repeats and without words of signs
    // alone. Safe to call from several threads.
    std::vector<std::string> Words(std::string_view romaji);

    // More words than this for one romaji (a single key gives some
    // thousands) and the romaji stands only for itself.
    static constexpr std::size_t WordLimit = 50000;

private:
    RomajiWords(const MigemoCalls& calls, _migemo* migemo) : calls_(calls), migemo_(migemo) {}
    const MigemoCalls& calls_;  // loaded once, kept for the life of the process
    _migemo* migemo_;
    std::mutex mutex_;  // Migemo keeps state between queries
};

}  // namespace karuno
