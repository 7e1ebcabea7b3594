/*
 * Expands a wide printf-style format against a span of FormatArg values. FormatArgs walks the
 * format once, copying plain characters. At each '%' it fills a fresh Spec from the flags, width,
 * precision and length modifiers, then takes the next argument. Integers pass through
 * FormatInteger, which builds its digits with Digits and DivideSmall, and Pad alone applies the
 * width for every conversion that prints an argument.
 */
#include "base/format.h"
#include "base/text.h"

namespace {

struct Spec {
    bool bLeft = false;
    bool bZero = false;
    bool bPlus = false;
    bool bBlank = false;
    bool bAlternate = false;
    std::size_t nWidth = 0;
    // Tells "%.0d", which prints nothing for zero, apart from "%d".
    bool bHasPrecision = false;
    std::size_t nPrecision = 0;
    bool b64 = false;
};

// Widths and precisions beyond this are clamped so that a hostile format
// cannot ask for gigabytes of padding.
constexpr std::size_t kMaxField = 4096;

// Leaves pos after the digits, and no digits gives 0. Clamping inside the loop keeps value at most
// kMaxField before each multiply, so a long run of digits stops at 4096 instead of wrapping.
std::size_t ReadNumber(std::wstring_view format, std::size_t& pos)
{
    std::size_t value = 0;
    while (pos < format.size() && format[pos] >= L'0' && format[pos] <= L'9') {
        value = value * 10 + static_cast<std::size_t>(format[pos] - L'0');
        if (value > kMaxField)
            value = kMaxField;
        ++pos;
    }
    return value;
}

// Divides value by a base of at most 16 and returns the remainder. Works in
// 16-bit steps so that 32-bit builds need no 64-bit division routine.
unsigned DivideSmall(std::uint64_t& value, unsigned base)
{
    // Each part stays below base << 16, which is at most 2^20, so the 32-bit division never
    // overflows and each 16-bit piece of the quotient lands at its own shift.
    std::uint64_t quotient = 0;
    std::uint32_t remainder = 0;
    for (int shift = 48; shift >= 0; shift -= 16) {
        const std::uint32_t part = (remainder << 16) | static_cast<std::uint32_t>((value >> shift) & 0xFFFF);
        quotient |= static_cast<std::uint64_t>(part / base) << shift;
        remainder = part % base;
    }
    value = quotient;
    return remainder;
}

std::wstring Digits(std::uint64_t value, unsigned base, bool upper)
{
    // Setting bit 0x20 lower-cases A-F and leaves 0-9 as they are.
    const wchar_t lower = upper ? 0 : 0x20;
    wchar_t text[64];  // enough for 64 bits in base 2
    // Digits come least significant first and fill the buffer from its end; the do-while makes 0
    // print as "0".
    wchar_t* start = text + 64;
    do {
        *--start = static_cast<wchar_t>(UpperHexDigit(DivideSmall(value, base)) | lower);
    } while (value != 0);
    return std::wstring(start, text + 64);
}

void Pad(std::wstring& out, const Spec& spec, std::wstring_view prefix, std::wstring_view body)
{
    // Width counts prefix and body together, and zero fill goes between them, so "%#08x" of 255
    // gives "0x0000ff"; '-' overrides '0'.
    const std::size_t length = prefix.size() + body.size();
    const std::size_t fill = spec.nWidth > length ? spec.nWidth - length : 0;
    if (spec.bLeft) {
        out.append(prefix).append(body).append(fill, L' ');
    } else if (spec.bZero) {
        out.append(prefix).append(fill, L'0').append(body);
    } else {
        out.append(fill, L' ').append(prefix).append(body);
    }
}

void FormatInteger(std::wstring& out, Spec spec, wchar_t conversion, std::int64_t raw)
{
    const bool isSigned = conversion == L'd' || conversion == L'i';
    std::uint64_t magnitude;
    bool negative = false;
    if (isSigned) {
        // Without a 64-bit modifier only the low 32 bits count, read as int32, so raw 0x1FFFFFFFF
        // prints -1.
        const std::int64_t value = spec.b64 ? raw : static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
        negative = value < 0;
        // Negating in uint64 keeps INT64_MIN whole: its magnitude is 0x8000000000000000.
        magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    } else {
        // Unsigned conversions zero-extend the low 32 bits instead, so raw 0x1FFFFFFFF prints
        // 4294967295 with %u.
        magnitude = spec.b64 ? static_cast<std::uint64_t>(raw) : static_cast<std::uint32_t>(raw);
    }
    const unsigned base = (conversion == L'x' || conversion == L'X') ? 16 : conversion == L'o' ? 8 : 10;
    std::wstring body = Digits(magnitude, base, conversion == L'X');
    // A precision disables '0' fill and sets a minimum digit count: "%5.3d" of 7 gives "  007",
    // and "%.0d" of 0 gives no digits.
    if (spec.bHasPrecision) {
        spec.bZero = false;
        if (spec.nPrecision == 0 && magnitude == 0)
            body.clear();
        if (body.size() < spec.nPrecision)
            body.insert(0, spec.nPrecision - body.size(), L'0');
    }
    std::wstring prefix;
    if (negative)
        prefix = L"-";
    else if (isSigned && spec.bPlus)
        prefix = L"+";
    else if (isSigned && spec.bBlank)
        prefix = L" ";
    // Zero gets no "0x". Octal gains one leading zero unless the precision already put one there,
    // so "%#o" of 8 gives "010"; body is nonempty here because magnitude is nonzero.
    if (spec.bAlternate && magnitude != 0) {
        if (conversion == L'x')
            prefix += L"0x";
        else if (conversion == L'X')
            prefix += L"0X";
        else if (conversion == L'o' && body.front() != L'0')
            body.insert(0, 1, L'0');
    }
    Pad(out, spec, prefix, body);
}

}  // namespace

std::wstring FormatArgs(std::wstring_view format, std::span<const FormatArg> args)
{
    std::wstring out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t next = 0;
    std::size_t pos = 0;
    while (pos < format.size()) {
        const wchar_t c = format[pos++];
        if (c != L'%') {
            out.push_back(c);
            continue;
        }
        // A lone '%' at the end of the format is dropped.
        if (pos >= format.size())
            break;
        Spec spec;
        for (bool more = true; more && pos < format.size();) {
            switch (format[pos]) {
            case L'-': spec.bLeft = true; ++pos; break;
            case L'0': spec.bZero = true; ++pos; break;
            case L'+': spec.bPlus = true; ++pos; break;
            case L' ': spec.bBlank = true; ++pos; break;
            case L'#': spec.bAlternate = true; ++pos; break;
            default: more = false; break;
            }
        }
        spec.nWidth = ReadNumber(format, pos);
        if (pos < format.size() && format[pos] == L'.') {
            ++pos;
            spec.bHasPrecision = true;
            spec.nPrecision = ReadNumber(format, pos);
        }
        // Length modifiers; only the 64-bit ones change what is read.
        for (bool more = true; more && pos < format.size();) {
            const std::wstring_view rest = format.substr(pos);
            // The two- and three-letter modifiers are tested first, so "lld" reads as 64-bit
            // rather than as "l" followed by "ld".
            if (rest.starts_with(L"I64") || rest.starts_with(L"ll")) {
                spec.b64 = true;
                pos += rest[0] == L'I' ? 3 : 2;
            } else if (rest.starts_with(L"I32")) {
                pos += 3;
            } else if (rest[0] == L'I') {
                // A bare "I" means pointer size: 64 bits only when pointers are 8 bytes.
                spec.b64 = sizeof(void*) == 8;
                ++pos;
            } else if (rest[0] == L'h' || rest[0] == L'l' || rest[0] == L'L' || rest[0] == L'w') {
                ++pos;
            } else {
                more = false;
            }
        }
        // A format ending inside a conversion, as "%-5" does, adds nothing for it.
        if (pos >= format.size())
            break;
        const wchar_t conversion = format[pos++];
        if (conversion == L'%') {
            out.push_back(L'%');
            continue;
        }
        // An unknown conversion prints its own character and takes no argument, so "%q" gives "q".
        const bool known = std::wstring_view(L"diuxXocsp").find(conversion) != std::wstring_view::npos;
        if (!known) {
            out.push_back(conversion);
            continue;
        }
        // Running out of arguments is quiet: the conversion prints nothing and the walk goes on.
        if (next >= args.size())
            continue;
        const FormatArg& arg = args[next++];
        switch (conversion) {
        case L's':
            if (arg.GetKind() == FormatArg::Kind::String) {
                // A null wide string has the String kind, so it prints "(null)", cut by a
                // precision like other text.
                std::wstring_view text = arg.IsNullText() ? std::wstring_view(L"(null)") : arg.GetText();
                if (spec.bHasPrecision && text.size() > spec.nPrecision)
                    text = text.substr(0, spec.nPrecision);
                spec.bZero = false;
                Pad(out, spec, {}, text);
            }
            break;
        case L'c':
            if (arg.GetKind() == FormatArg::Kind::Integer) {
                const wchar_t ch = static_cast<wchar_t>(static_cast<std::uint16_t>(arg.GetValue()));
                spec.bZero = false;
                Pad(out, spec, {}, std::wstring_view(&ch, 1));
            }
            break;
        case L'p':
            // Integers are accepted too. The value prints in upper-case hex, zero-filled to two
            // digits per pointer byte, which is 16 on a 64-bit build.
            if (arg.GetKind() != FormatArg::Kind::String) {
                std::wstring body = Digits(static_cast<std::uint64_t>(arg.GetValue()), 16, true);
                const std::size_t digits = 2 * sizeof(void*);
                if (body.size() < digits)
                    body.insert(0, digits - body.size(), L'0');
                spec.bZero = false;
                Pad(out, spec, {}, body);
            }
            break;
        default:
            // The remaining conversions are d i u x X o; a text argument is used up without
            // output.
            if (arg.GetKind() != FormatArg::Kind::String)
                FormatInteger(out, spec, conversion, arg.GetValue());
            break;
        }
    }
    return out;
}

std::wstring FormatArgs(AsciiLiteral format, std::span<const FormatArg> args)
{
    return FormatArgs(std::wstring_view(format.Widen()), args);
}
