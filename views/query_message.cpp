/*
 * Builds the message for a refused query: the number of the character it stops at, then a fixed
 * sentence chosen by the kind of problem. The text is put together in UTF-8 and converted to
 * Shift-JIS only at the end.
 */
#include "views/query_message.h"

#include "text/cp932.h"

namespace karuno {

namespace {

const char* ProblemText(QueryProblem problem) {
    switch (problem) {
    case QueryProblem::Empty: return "探す語がありません。";
    case QueryProblem::UnclosedPhrase: return "ここから始まる \" が閉じていません。";
    case QueryProblem::QuoteInsideWord: return "\" は語の前後 (空白の隣) にだけ書けます。";
    case QueryProblem::EmptyPhrase: return "\" \" の中が空です。";
    case QueryProblem::LoneBar: return "| の両側に語が要ります (A|B)。";
    case QueryProblem::LoneMinus: return "- のすぐ後に語が要ります (-A)。";
    case QueryProblem::MinusInsideOr: return "- は A|B 全体の前に書きます (-A|B)。";
    case QueryProblem::Parenthesis: return "かっこは使えません。かっこを探すときは \" \" で囲みます (\"(株)\")。";
    case QueryProblem::Comma: return "語は空白で区切ります。カンマを探すときは \" \" で囲みます。";
    case QueryProblem::EmptyField: return "項目名の : の後に語がありません。";
    case QueryProblem::UnknownField: return "この分野にその項目はありません。: を探すときは \" \" で囲みます。";
    case QueryProblem::EmptyOnceFolded: return "この語はそろえると何も残りません。";
    case QueryProblem::NotRomaji: return "romaji: の後にはローマ字の語を書いて下さい (romaji:kurosawa)。";
    }
    // Reached only by a value outside the cases above; the message then ends after its colon.
    return "";
}

}  // namespace

std::string QueryErrorText(std::string_view text, const QueryError& error) {
    const std::string utf8 = "検索語の " + std::to_string(CharacterNumber(text, error.at)) + " 文字目: " +
                             ProblemText(error.problem);
    // When the conversion fails the caller gets an empty string, not part of a message.
    return Utf8ToCp932(utf8).value_or(std::string());
}

}  // namespace karuno
