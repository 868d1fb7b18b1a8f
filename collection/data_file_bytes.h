#pragma once
// The bytes of data files: records in, a file with its 800-byte offset
// table out. Every change of a collection's data file is made through
// DataFileChange (collection/data_file_writer.h), which builds its files
// here; WriteDataFile is only for test fixtures and the sample generator,
// which write fresh files into a folder nobody else uses.
//
// Field s of the table (collection/data_file.h gives its place and size)
// holds record s's 1-based position in ASCII decimal, left-aligned and
// padded with blanks to 8 bytes; slots without a record hold blanks, which
// read as no record. A field's number always ends inside the field, so
// that a reader that takes digits from a field's first byte on, without
// stopping at its eighth, reads the same table as ours: every field written
// is checked so, above all field 99, which record 0 follows.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collection/data_file.h"

namespace karuno::datafile {

// The text of one record: each line followed by CR LF, then the end line
// "---" and CR LF.
std::string RecordText(const std::vector<std::string>& lines);

// The record that fills a slot holding none: the category's field lines,
// all empty, and the end line ("---").
std::string EmptyRecordText(int category);

// Whether a record's text holds no record: nothing at all (a slot whose
// table field holds no offset), or nothing but CR and LF bytes before an
// end line that is "---" alone. This is the one rule for an empty slot.
// For a record of its category's form the rule comes down to its length:
// it is empty exactly when it is no longer than EmptyRecordText, so the
// offset table alone tells an empty slot.
bool IsEmptyRecord(std::string_view record);

struct Layout {
    // Bytes between the table and record 0; the reader does not look at them.
    std::string gap;
    // Table fields written as given instead of the computed offset (cut or
    // padded with blanks to 8 bytes), for damaged fixtures: {slot, text}.
    std::vector<std::pair<int, std::string>> fieldOverrides;
};

// The bytes of a data file holding `records` (each the full record text) in
// slots 0, 1, ...; fewer than 100 records leave the other slots blank.
// Throws std::invalid_argument for more than 100 records or an offset that
// does not fit in a field with a blank after it (7 digits).
std::string BuildDataFile(const std::vector<std::string>& records, const Layout& layout = {});

// `head`, the bytes of a data file up to the end of the records it keeps,
// with `records` added after them in slots firstSlot, firstSlot + 1, ...
// (an empty text leaves its slot's field blank: no record there):
// of the bytes before, only the table fields of those slots change, and
// the kept fields just before them whose numbers would run on into the
// next field (each is written again left-aligned, the same number). Throws
// as BuildDataFile does.
std::string ExtendDataFile(std::string head, int firstSlot, const std::vector<std::string>& records);

// BuildDataFile written to `path`; false when the file cannot be written.
bool WriteDataFile(const std::string& path, const std::vector<std::string>& records, const Layout& layout = {});

}  // namespace karuno::datafile
