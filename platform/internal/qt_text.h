#pragma once
// Code page 932 bytes to and from Qt's strings, through text/cp932.h.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace karuno::platform::detail {

QString FromCp932(std::string_view bytes);
// Nothing when the text holds a character that code page 932 cannot hold.
std::optional<std::string> ToCp932(const QString& text);
// Bytes the text takes in code page 932, or nothing (as above).
std::optional<std::size_t> Cp932Length(const QString& text);
// "\r\n" to "\n" and back, for multi-line controls.
QString WithoutCarriageReturns(QString text);
std::string WithCarriageReturns(std::string_view text);

}  // namespace karuno::platform::detail
