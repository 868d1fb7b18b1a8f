#pragma once
// The token that a view reachable from other machines asks of every
// request: made from the system's random source, handed over once in the
// link krn serve prints and kept by the browser as a cookie from then on,
// and compared in a time that does not depend on where it differs.

#include <optional>
#include <string>
#include <string_view>

namespace karuno::serve {

inline constexpr std::string_view TokenCookie = "krn_token";

// 32 characters from [A-Za-z0-9_-]: 192 bits of getrandom(2). Nothing when
// the system gives no random bytes.
std::optional<std::string> MakeToken();

// Whether `given` is `token`, looking at every byte of both whatever their
// contents (the length is no secret: every token has the same).
bool SameToken(std::string_view given, std::string_view token);

// The value of cookie `name` in a Cookie header ("a=1; krn_token=x").
std::optional<std::string_view> CookieValue(std::string_view header, std::string_view name);

}  // namespace karuno::serve
