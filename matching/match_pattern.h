#pragma once
// The one comparison the searches make: comma-separated terms that must all
// occur in the text, or else a numeric range for the number at its start.

namespace karuno {

// 1 when the zero-terminated text satisfies the zero-terminated pattern.
int MatchPattern(const char* text, const char* pattern);

// Copies source to destination (which may be the source itself) without CR,
// LF, blanks and ideographic spaces (the byte pair 0x81 0x40).
void StripBlanks(char* destination, const char* source);

}  // namespace karuno
