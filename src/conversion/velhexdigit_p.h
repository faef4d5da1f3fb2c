#ifndef VELHEXDIGIT_P_H
#define VELHEXDIGIT_P_H

namespace Velmora {

// The value of the hexadecimal digit c, either case; -1 for any other byte.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace Velmora

#endif // VELHEXDIGIT_P_H
