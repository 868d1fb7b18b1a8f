#pragma once
// The blank stripper of the whole-text search's exact way.

namespace karuno {

// Copies source to destination (which may be the source itself) without CR,
// LF, blanks and ideographic spaces (the byte pair 0x81 0x40).
void StripBlanks(char* destination, const char* source);

}  // namespace karuno
