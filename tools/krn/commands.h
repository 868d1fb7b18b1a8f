#pragma once
// The subcommands of krn. Each reads its arguments from the context and
// returns the exit code; mistakes are thrown as UsageError.

#include "tools/krn/args.h"
#include "browse/sort_hits.h"
#include "tools/krn/argument_parsing.h"
#include "tools/krn/collection_argument.h"
#include "tools/krn/console_ui.h"
#include "tools/krn/context.h"
#include "tools/krn/machine_rows.h"
#include "tools/krn/utf8_checks.h"

namespace karuno::krn {

int RunScan(Context& context);
int RunList(Context& context);
int RunShow(Context& context);
int RunSearch(Context& context);
int RunGrep(Context& context);
int RunIndex(Context& context);
int RunMemo(Context& context);
int RunFold(Context& context);
int RunMatch(Context& context);
int RunPack(Context& context);
int RunExport(Context& context);
int RunImport(Context& context);
int RunAdd(Context& context);
int RunEdit(Context& context);
int RunRm(Context& context);
// Hands the process to krn-serve beside krn (serve_elsewhere.cpp), which
// runs ServeHere.
int RunServe(Context& context);
int ServeHere(Context& context);
int RunHistory(Context& context);
int RunRestore(Context& context);
int RunConflicts(Context& context);
int RunStats(Context& context);

// Rewrites the existing index files of `category`, as the refresh
// question does; the exit code.
int RefreshIndexFiles(const Context& context, Engine& engine, int category);

// The hit list as the result list shows it, one row of `columns` columns a
// hit: the left text with the right text laid over its tail.
// With `everyCategory` (search ALL, grep ALL) the machine rows are those
// of every category, each hit with its category first.
void PrintHitRows(const Context& context, Engine& engine, int columns, const MachineRows* everyCategory = nullptr);
// The order --sort asks for in `category` (none without it); a field the
// category has not is refused.
HitOrder HitOrderOf(const Context& context, int category);
// One row as the list window draws it, the right text clipped at the edge.
std::string LaidRow(const std::string& left, const std::string& right, int rightColumn, int columns);
// --width, 80 when not given.
int ListWidth(const Context& context);

}  // namespace karuno::krn
