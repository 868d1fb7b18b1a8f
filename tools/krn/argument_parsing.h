#pragma once
// The values of positional arguments: categories, records, numbers.

#include <optional>
#include <string>
#include <string_view>

#include "browse/engine.h"
#include "tools/krn/context.h"

namespace karuno::krn {

// A category by its prefix (EIGA, MUS_ or MUS, any case), its number 0..5 or
// its name (映画, in the encoding of the arguments). The error names what
// the arguments were taken for (Context::argumentForm).
int ParseCategory(const Context& context, std::string_view name);
// The same without the error: nothing for an unknown name.
std::optional<int> FindCategory(const Context& context, std::string_view name);
// "ALL" (any case) names every category at once.
bool IsEveryCategory(std::string_view name);
// Whether `text` is four digits, as the list shows a record (FFSS).
bool LooksLikeSerial(std::string_view text);
// A record as the list shows it, FFSS.
RecordRef ParseSerial(std::string_view text);
// A whole number in [min, max], or a UsageError naming `what`.
int ParseNumber(std::string_view text, int min, int max, std::string_view what);

// A text as FoldText leaves it.
std::string Folded(std::string sjis);

// "PATH: reason" for the system error `error` (an errno value).
std::string SystemError(const std::string& path, int error);

}  // namespace karuno::krn
