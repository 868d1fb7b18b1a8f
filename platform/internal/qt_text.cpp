/*
 * Converts between code page 932 bytes and QString by way of UTF-8, and between "\n" and "\r\n"
 * line ends.
 */
#include "platform/internal/qt_text.h"

#include "text/cp932.h"

namespace karuno::platform::detail {

QString FromCp932(std::string_view bytes) {
    std::string utf8 = Cp932ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::optional<std::string> ToCp932(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    return Utf8ToCp932(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// Runs the full conversion and counts its bytes, since a double-byte character is one QChar but
// two bytes.
std::optional<std::size_t> Cp932Length(const QString& text) {
    auto bytes = ToCp932(text);
    if (!bytes) return std::nullopt;
    return bytes->size();
}

QString WithoutCarriageReturns(QString text) {
    // Only the pair is replaced; a lone "\r" stays.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string WithCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "\n" already after "\r" gets no second one: "a\nb\r\n" becomes "a\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace karuno::platform::detail
