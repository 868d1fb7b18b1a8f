#pragma once
// The text of one row of the result list, composed from the first bytes of
// a hit's record. Qt-free, so that the command-line tool lists records
// exactly as the window does.

#include <span>
#include <string>

#include "collection/data_file.h"

namespace karuno {

// How many bytes of a record's start a row of `category` is composed from
// (650, 380, 380, 420, 120, 120).
int RowReadSize(int category);

struct RowText {
    std::string left;      // "%4.0d. %s", cut or padded with blanks to the list's width
    std::string right;     // drawn over the left text's tail
    int rightColumn = 0;   // k: the right text starts k columns before the right edge
};

// `recordStart` holds the bytes read from the record's start (at most
// RowReadSize; none for a record that could not be read, which gets an
// empty title); `columns` is the list's width in characters.
RowText ComposeRowText(int category, int hitNumber, int fileNumber, int slot,
                       std::span<const char> recordStart, int columns);

// The row of hit `hitNumber` (1-based), the record `record` of `category`,
// from the record's start read through `openData`. A record that cannot be
// read (its data file gone or unreadable, a damaged offset) still shows its
// hit number and serial, with an empty title.
RowText HitRowText(OpenDataFileState& openData, const Collection& collection, int category, int hitNumber,
                   RecordRef record, int columns);

// Replaces with a blank every lead byte of a double-byte character whose
// second byte was cut away, so that cut fields keep their column widths
// and never show a stray half character.
void BlankHalfCharacters(std::string& text);

}  // namespace karuno
