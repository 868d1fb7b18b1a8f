#pragma once
// What every subcommand of krn shares, each in its own header: the command
// line, the context of a run, argument values, the collection opened and
// the stand-in for the program's windows.

#include "tools/krn/args.h"
#include "tools/krn/argument_parsing.h"
#include "tools/krn/collection_argument.h"
#include "tools/krn/console_ui.h"
#include "tools/krn/context.h"
#include "tools/krn/utf8_checks.h"
