// search and grep: the condition search and the whole-text search, with the
// slots filled as the condition dialogs fill them.
#include <memory>
#include <ostream>
#include <vector>

#include "browse/searches.h"
#include "collection/index_files.h"
#include "search/candidate_index.h"
#include "search/condition_fields.h"
#include "search/query.h"
#include "search/record_matcher.h"
#include "search/romaji_cache.h"
#include "search/romaji_terms.h"
#include "text/cp932.h"
#include "tools/krn/commands.h"
#include "tools/krn/field_names.h"
#include "views/category_caption.h"

namespace karuno::krn {

namespace {

// The limit counts the bytes of the converted pattern, not the characters typed, so a double-byte
// character takes two. A pattern of exactly PatternMax bytes still passes. Callers run this before
// the pattern goes into a slot or a query.
void RequireSlotRoom(const std::string& pattern, std::string_view what) {
    if (pattern.size() > static_cast<std::size_t>(PatternMax))
        throw UsageError{std::string(what) + " is " + std::to_string(pattern.size()) +
                         " bytes as the search stores it; a condition holds at most " +
                         std::to_string(PatternMax)};
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty word.
// Searching by byte cannot cut a Shift-JIS character in half, because the second byte of one is
// 0x40 or more and a comma is 0x2C.
std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        words.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return words;
        start = comma + 1;
    }
}

// The boxes of a genre group that the words of a condition tick: each word
// ticks the box whose word or caption it is.
std::vector<bool> TickedBoxes(const CategoryField& field, const std::string& sjisValue, std::string_view shownField) {
    std::vector<bool> ticked(field.words.size(), false);
    int count = 0;
    for (const std::string& word : SplitWords(sjisValue)) {
        // Empty words are passed over, so a trailing comma or an empty value ticks nothing rather
        // than being refused.
        if (word.empty()) continue;
        std::size_t box = 0;
        // Both sides are folded, so a word matches however its letters are written as long as the
        // folding makes them equal. The first matching box wins; running off the end means that no
        // box has the word.
        while (box < field.words.size() && Folded(word) != Folded(field.words[box].stored) &&
               Folded(word) != Folded(field.words[box].caption))
            ++box;
        if (box == field.words.size()) {
            std::string known;
            for (const GenreWord& w : field.words) known.append(known.empty() ? "" : " ").append(w.stored);
            throw UsageError{std::string("\"") + Cp932ToUtf8(word) + "\" is no box of " + std::string(shownField) +
                             "; the boxes are: " + Cp932ToUtf8(known)};
        }
        // Boxes are counted, not words: a word given twice, or once as stored and once as caption,
        // counts once and so still passes for radio buttons.
        if (!ticked[box]) ++count;
        ticked[box] = true;
    }
    if (field.control == FieldControl::RadioButtons && count > 1)
        throw UsageError{std::string(shownField) + " takes one word only: the dialog offers one choice"};
    if (count > MaxJoinedWords)
        throw UsageError{std::string(shownField) + " takes at most five words, as the dialog stores them"};
    return ticked;
}

// Fills the slot of one FIELD=TEXT condition.
void SetCondition(const Context& context, Engine& engine, std::string_view shownField, const std::string& value) {
    const int category = engine.curCategory;
    const std::string field = context.ToSjis(shownField, "the field name");
    const int slot = ResolveField(category, field, shownField);
    if (engine.conditions.HasPattern(slot))
        throw UsageError{"the field " + std::string(shownField) + " is given twice"};
    const std::string sjisValue = context.ToSjis(value, "the condition on " + std::string(shownField));
    const CategoryField* control = FieldOfSlot(category, slot);
    if (control->control == FieldControl::None)
        throw UsageError{"field line " + std::to_string(slot) + " of " + Categories[category].prefix +
                         " has no box in the condition dialog"};
    const std::vector<bool> ticked = control->control == FieldControl::TextBox
                                         ? std::vector<bool>()
                                         : TickedBoxes(*control, sjisValue, shownField);
    const std::string pattern = FieldSlotText(*control, sjisValue, ticked);
    RequireSlotRoom(pattern, "the condition on " + std::string(shownField));
    engine.conditions.SetSlot(slot, pattern.c_str());
}

// The parsed TEXT of --query; a mistake in it is refused with the
// character it stands at shown under the query.
Query ParsedQueryArgument(const std::string& sjis, int category, FoldLevel level) {
    ParsedQuery parsed = ParseQuery(sjis);
    std::optional<QueryError> error = parsed.error;
    // CheckQuery runs only after a parse without error, because only then is there a query to
    // dereference. RunGrep passes -1 as the category when every category is searched.
    if (!error) error = CheckQuery(*parsed.query, category, level);
    if (!error) return std::move(*parsed.query);
    // The error position is a byte offset into the Shift-JIS text, so it is turned into a
    // character number for the message and into a column for the caret. The query and the caret
    // line share the same two-space indent, which keeps the caret under its character.
    throw UsageError{"the query: " + QueryProblemText(error->problem) + " (character " +
                     std::to_string(CharacterNumber(sjis, error->at)) + ")\n  " + Cp932ToUtf8(sjis) + "\n  " +
                     std::string(ColumnOf(sjis, error->at), ' ') + "^"};
}

// The hits of the engine's list, or `counted` hits that no list holds.
int ReportHits(Context& context, Engine& engine, ConsoleUi& ui, const char* way, int counted = -1) {
    ui.FinishProgress();
    const int hits = counted >= 0 ? counted : engine.hits.hitCount;
    if (context.args.Has(Flag::Count))
        context.io.out << hits << '\n';
    else
        PrintHitRows(context, engine, ListWidth(context));
    if (context.ShowsCounts())
        context.io.err << "krn: " << hits << " found in " << engine.view.totalCount << " records" << way << '\n';
    return hits == 0 ? ExitNothingFound : ExitDone;
}

}  // namespace

namespace {

// The conditions of the arguments and --memo in the slots of the engine's
// category.
void SetConditions(Context& context, Engine& engine) {
    const auto& positional = context.args.Positional();
    for (std::size_t i = 1; i < positional.size(); ++i) {
        const std::size_t equals = positional[i].find('=');
        if (equals == std::string::npos || equals == 0)
            throw UsageError{"a condition is FIELD=TEXT, not \"" + positional[i] + "\""};
        SetCondition(context, engine, std::string_view(positional[i]).substr(0, equals),
                     positional[i].substr(equals + 1));
    }
    if (auto memo = context.args.Value(Flag::Memo)) {
        const int memoSlot = Categories[engine.curCategory].fieldCount;
        if (engine.conditions.HasPattern(memoSlot)) throw UsageError{"the memo condition is given twice"};
        const std::string pattern = Folded(context.ToSjis(*memo, "the memo condition"));
        RequireSlotRoom(pattern, "the memo condition");
        engine.conditions.SetSlot(memoSlot, pattern.c_str());
    }
    bool any = false;
    for (int k = 0; k < ConditionSlots; ++k) any = any || engine.conditions.HasPattern(k);
    if (!any) throw UsageError{"give at least one condition FIELD=TEXT or --memo TEXT (an empty text is no condition)"};
}

// What search ALL and grep ALL print of each category: as text its caption
// with its count, then its hits (with --count the captions alone); as JSON
// Lines or TSV one listing of every category's hits, each with its
// category, or with --count one row of the count of each category.
class EveryCategoryRows {
public:
    explicit EveryCategoryRows(const Context& context)
        : context_(context),
          format_(RowFormatOf(context)),
          counts_(context.args.Has(Flag::Count)),
          rows_(context, format_, counts_ ? CategoryCountColumns() : CategoryHitColumns()) {}

    // The engine's hits, or with --count `counted` hits that no list holds.
    void Print(Engine& engine, int category, int counted = -1) const {
        const int hits = counted >= 0 ? counted : engine.hits.hitCount;
        if (format_ == RowFormat::Text) {
            context_.io.out << context_.Printed(CategoryButtonCaption(category, hits)) << '\n';
            if (!counts_) PrintHitRows(context_, engine, ListWidth(context_));
        } else if (counts_) {
            rows_.Write({Cell::Text(Categories[category].prefix), Cell::Number(hits)});
        } else {
            PrintHitRows(context_, engine, ListWidth(context_), &rows_);
        }
    }

private:
    const Context& context_;
    RowFormat format_;
    bool counts_;
    MachineRows rows_;
};

// search ALL: every category whose fields take the conditions, each after
// its caption with its count; the others are named on standard error.
int SearchEveryCategory(Context& context, const std::string& dir) {
    ListWidth(context);  // a bad --width fails before the search runs
    const EveryCategoryRows rows(context);
    std::optional<UsageError> firstRefusal;
    std::string passedOver;
    int found = 0;
    int searched = 0;
    Engine engine;
    ScanEveryCategory(engine, dir);
    for (int category = 0; category < CategoryTotal; ++category) {
        OpenScannedCategory(engine, category);
        try {
            SetConditions(context, engine);
        } catch (const UsageError& refusal) {
            // A field or a box word this category has not.
            if (!firstRefusal) firstRefusal = refusal;
            passedOver.append(passedOver.empty() ? "" : " ").append(Categories[category].prefix);
            continue;
        }
        ++searched;
        ConsoleUi ui(context, &engine.view);
        RunConditionSearch(engine, ui);
        ui.FinishProgress();
        found += engine.hits.hitCount;
        rows.Print(engine, category);
    }
    if (searched == 0) throw *firstRefusal;
    if (!passedOver.empty()) context.Note("not searched, their fields do not take the conditions: " + passedOver);
    if (context.ShowsCounts()) context.io.err << "krn: " << found << " found in every category searched\n";
    return found == 0 ? ExitNothingFound : ExitDone;
}

}  // namespace

int RunSearch(Context& context) {
    // DIR is given when the argument after the first is no condition (and
    // -C does not name the folder).
    const bool dirGiven = !context.args.Value(Flag::Collection) && context.args.Positional().size() >= 2 &&
                          context.args.Positional()[1].find('=') == std::string::npos;
    const std::string dir = TakeCollectionDir(context, dirGiven);
    const auto& positional = context.args.Positional();
    if (positional.empty()) throw UsageError{"too few arguments (see --help)"};
    if (IsEveryCategory(positional[0])) return SearchEveryCategory(context, dir);
    Engine engine;
    OpenCategory(engine, dir, ParseCategory(context, positional[0]), &context);
    ListWidth(context);  // a bad --width fails before the search runs
    SetConditions(context, engine);

    const int category = engine.curCategory;
    if (const IndexTrust trust = CheckIndexTrust(engine.collection, category); trust.doubt != IndexDoubt::None) {
        const std::string prefix = Categories[category].prefix;
        context.Note("the index files of " + prefix + " are stale (" + DescribeIndexDoubt(trust) +
                     "), so the data files are searched (krn index DIR refresh " + prefix + " rewrites them)");
    }
    ConsoleUi ui(context, &engine.view);
    RunConditionSearch(engine, ui);
    return ReportHits(context, engine, ui,
                      engine.lastSearchThroughIndex ? " through index files" : " through data files");
}

int RunGrep(Context& context) {
    context.args.ExpectCount(2, 3);
    const std::string dir = TakeCollectionDir(context, context.args.Positional().size() == 3);
    const bool all = IsEveryCategory(context.args.At(0, "CATEGORY"));
    const int first = all ? 0 : ParseCategory(context, context.args.At(0, "CATEGORY"));
    const bool fuzzy = context.args.Has(Flag::Fuzzy);
    const bool strong = context.args.Value(Flag::Fuzzy) == "strong";
    const FoldLevel level = strong ? FoldLevel::Strong : fuzzy ? FoldLevel::Fuzzy : FoldLevel::Stripped;
    const std::string text = context.ToSjis(context.args.At(1, "TEXT"), "TEXT");

    WholeTextQuery query{"", level};
    if (context.args.Has(Flag::Query)) {
        query.query = ParsedQueryArgument(text, all ? -1 : first, level);
    } else {
        query.pattern = WholeTextPattern(text, level);
        if (query.pattern.empty())
            throw UsageError{"TEXT is empty once blanks are taken out: give a word to look for"};
        RequireSlotRoom(query.pattern, "TEXT");
    }
    const bool romaji = context.args.Has(Flag::Romaji);
    if (AsksForRomaji(query, romaji)) {
        // The words of a romaji asked for before come from the cache.
        RomajiReadings readings(RomajiDictionaryPath());
        query.alternatives = RomajiAlternatives(query, romaji, [&](std::string_view term) {
            std::string problem;
            std::optional<std::vector<std::string>> words = readings.Words(term, problem);
            if (!words) throw UsageError{"romaji cannot be read: " + problem};
            return std::move(*words);
        });
    }
    ListWidth(context);  // a bad --width fails before the search runs
    std::optional<EveryCategoryRows> rows;
    if (all) rows.emplace(context);

    int found = 0;
    // The search reads each data file's empty slots from the offset table
    // it reads anyway: the records are not counted first.
    Engine engine;
    ScanEveryCategory(engine, dir, false);
    if (!all) NoteEmptyCollection(context, engine.collection, first);
    for (int category = first; category < (all ? CategoryTotal : first + 1); ++category) {
        OpenScannedCategory(engine, category, false);  // the search makes the list
        ConsoleUi ui(context, &engine.view);
        // A large category gets its candidate index at its first search, so
        // that every later search reads only the records that can match.
        const CandidateIndexUse indexUse =
            CategoryBytes(engine.collection, engine.collection.listing, category) > CandidateIndexThreshold
                ? CandidateIndexUse::MakeIndex
                : CandidateIndexUse::ReadIndex;
        // A count needs no list: no hit's year is read, nothing is ordered.
        if (context.args.Has(Flag::Count)) {
            const int counted = CountWholeTextQuery(engine, ui, query, indexUse);
            if (!all) return ReportHits(context, engine, ui, "", counted);
            ui.FinishProgress();
            found += counted;
            rows->Print(engine, category, counted);
            continue;
        }
        if (!all && !query.query && !strong && query.alternatives.empty()) {
            // The command as the window runs it, through the slots.
            SetWholeTextPattern(engine.conditions, text, fuzzy);
            RunWholeTextSearch(engine, ui, indexUse);
            return ReportHits(context, engine, ui, "");
        }
        RunWholeTextQuery(engine, ui, query, indexUse);
        if (!all) return ReportHits(context, engine, ui, "");
        ui.FinishProgress();
        found += engine.hits.hitCount;
        rows->Print(engine, category);
    }
    if (context.ShowsCounts()) context.io.err << "krn: " << found << " found in every category\n";
    return found == 0 ? ExitNothingFound : ExitDone;
}

}  // namespace karuno::krn
