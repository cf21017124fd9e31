#pragma once

namespace brindlex {

// A blank around an INI file's names and values: the system's profile calls
// take vertical tab, form feed and the DOS end-of-file mark (0x1A) of old
// files for blanks as well as space and tab.
[[nodiscard]] constexpr bool isProfileBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

} // namespace brindlex
