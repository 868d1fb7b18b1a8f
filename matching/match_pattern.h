#pragma once
// The one comparison the searches make: comma-separated terms that must all
// occur in the text, or else a numeric range for the number at its start.

namespace karuno {

// 1 when the zero-terminated text satisfies the zero-terminated pattern.
int MatchPattern(const char* text, const char* pattern);

// MatchPattern on the text as StripBlanks would leave it. Terms are looked
// for across the bytes StripBlanks leaves out, so that the text need not be
// stripped first; for a range pattern, which reads the stripped text's
// start, the text is stripped in place. The text is therefore left either
// as it was or stripped.
int MatchStrippedText(char* text, const char* pattern);

// Copies source to destination (which may be the source itself) without CR,
// LF, blanks and ideographic spaces (the byte pair 0x81 0x40).
void StripBlanks(char* destination, const char* source);

}  // namespace karuno
