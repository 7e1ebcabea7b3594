// The formatter with arbitrary wide formats and arguments. Input: the format
// text (UTF-8), then optionally a NUL byte and the bytes the arguments and a
// generated integer conversion are drawn from.
#include "base/format.h"
#include "fuzz_input.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cwchar>
#include <optional>

namespace {

// The widest field a width or precision may ask for, plus a sign or "0x".
constexpr std::size_t kMaxField = 4096;
// Used in the bound of CheckBounded: each '%' in a format may add up to kMaxField + kMaxPrefix =
// 4098 characters.
constexpr std::size_t kMaxPrefix = 2;

// One drawn argument: kind picks the FormatArg constructor Make uses, value serves Integer and
// Pointer, and text serves only Text.
struct Argument {
    enum { Integer, Text, NullText, Pointer } kind;
    std::int64_t value = 0;
    std::wstring text;

    FormatArg Make() const
    {
        switch (kind) {
        case Integer: return FormatArg(value);
        case Text: return FormatArg(text);
        case NullText: return FormatArg(static_cast<const wchar_t*>(nullptr));
        case Pointer: break;
        }
        // The Pointer case reaches this return through the break. Its 64-bit value is cast through
        // uintptr_t, so on a 32-bit build only the low 32 bits remain.
        return FormatArg(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(value)));
    }
    // The characters a text argument may add beyond the per-conversion bound: its length for Text,
    // 6 for a null text, and 0 for integers and pointers, which stay within kMaxField.
    std::size_t TextLength() const { return kind == Text ? text.size() : kind == NullText ? 6 : 0; }
};

std::vector<Argument> DrawArguments(FuzzedDataProvider& provider)
{
    std::vector<Argument> arguments;
    // An exhausted FuzzedDataProvider returns the range's minimum, so with no bytes left the count
    // is 0.
    const int count = provider.ConsumeIntegralInRange(0, 5);
    for (int i = 0; i < count; ++i) {
        // The drawn 0..3 maps onto the enumerators in declaration order: Integer, Text, NullText,
        // Pointer.
        Argument argument{static_cast<decltype(Argument::kind)>(provider.ConsumeIntegralInRange(0, 3))};
        // A value is drawn for every kind, even those Make ignores it for, so the same bytes are
        // consumed for each argument whatever its kind.
        argument.value = provider.ConsumeIntegral<std::int64_t>();
        if (argument.kind == Argument::Text) {
            const std::string bytes = provider.ConsumeRandomLengthString(300);
            argument.text = WideFromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

// Checks three things: the output stays within a length bound, a format with no '%' comes back
// unchanged, and a second call with the same list gives the same text.
void CheckBounded(const std::wstring& format, const std::vector<Argument>& arguments)
{
    std::vector<FormatArg> list;
    std::size_t textLengths = 0;
    for (const auto& argument : arguments) {
        list.push_back(argument.Make());
        textLengths += argument.TextLength();
    }
    const std::wstring out = FormatArgs(format, list);
    // Every '%' counts, "%%" included, so the bound errs on the generous side. For example, "%d%s"
    // with a 5-character text allows 4 + 2 × 4098 + 5 = 8205 characters.
    std::size_t conversions = 0;
    for (const wchar_t c : format)
        conversions += c == L'%';
    FUZZ_CHECK(out.size() <= format.size() + conversions * (kMaxField + kMaxPrefix) + textLengths);
    if (conversions == 0)
        FUZZ_CHECK(out == format);
    FUZZ_CHECK(FormatArgs(format, list) == out);
}

// One integer conversion built from flags, width and precision the C
// standard defines alike everywhere, against the C library's own.
void CheckAgainstLibrary(FuzzedDataProvider& provider)
{
    std::wstring conversion = L"%";
    for (const wchar_t flag : {L'-', L'+', L' ', L'0'}) {
        if (provider.ConsumeBool())
            conversion += flag;
    }
    // Width and precision are each optional and at most 40, so with an int32 of at most 11
    // characters the result always fits the 128-character buffer.
    if (provider.ConsumeBool())
        conversion += std::to_wstring(provider.ConsumeIntegralInRange(0, 40));
    if (provider.ConsumeBool())
        conversion += L"." + std::to_wstring(provider.ConsumeIntegralInRange(0, 40));
    conversion += L"diuxXo"[provider.ConsumeIntegralInRange(0, 5)];
    const std::int32_t value = provider.ConsumeIntegral<std::int32_t>();
    wchar_t expected[128];
    // swprintf returns a negative value when the result does not fit or the format fails.
    FUZZ_CHECK(std::swprintf(expected, std::size(expected), conversion.c_str(), value) >= 0);
    const std::wstring ours = Format(conversion, value);
    // Prints both texts before the check aborts, so the failing conversion shows in the output.
    if (ours != expected)
        std::fprintf(stderr, "format '%ls' of %d: '%ls', C library '%ls'\n", conversion.c_str(), value, ours.c_str(), expected);
    FUZZ_CHECK(ours == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192)
        return 0;
    // The first NUL byte separates the format text from the bytes the arguments are drawn from.
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t formatBytes = end ? static_cast<std::size_t>(end - data) : size;
    const std::wstring format = WideFromBytes(data, formatBytes);
    std::vector<Argument> arguments;
    if (end) {
        // The count excludes the NUL itself; it is 0 when the NUL is the last byte.
        FuzzedDataProvider provider(end + 1, size - formatBytes - 1);
        arguments = DrawArguments(provider);
        CheckAgainstLibrary(provider);
    } else {
        // Without a NUL, one fixed argument of each kind, so every kind still meets the format.
        arguments = {{Argument::Integer, -42}, {Argument::Text, 0, L"text"}, {Argument::NullText}, {Argument::Pointer, 0x1234}};
    }
    CheckBounded(format, arguments);
    return 0;
}
