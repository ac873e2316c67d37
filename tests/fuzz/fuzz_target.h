#pragma once
// What every fuzz target defines: one input, checked against its oracle. A
// check that fails aborts, which libFuzzer (or the replay driver) reports
// with the input that made it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Aborts with the oracle's words when `condition` does not hold.
#define FUZZ_CHECK(condition)                                                                \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "%s:%d: the oracle does not hold: %s\n", __FILE__, __LINE__, \
                         #condition);                                                        \
            std::abort();                                                                    \
        }                                                                                    \
    } while (false)

// The bytes as UTF-16 code units, two bytes a unit (the low one first), so
// that every unit can come: breaks, zeros, lone surrogates. An odd last byte
// is left out.
inline std::u16string UnitsOf(const std::uint8_t* data, std::size_t size)
{
    std::u16string units;
    units.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return units;
}

// The bytes one a unit, as text in ASCII or Latin-1 would come.
inline std::u16string BytesAsUnits(std::string_view bytes)
{
    std::u16string units;
    units.reserve(bytes.size());
    for (const char byte : bytes)
        units.push_back(static_cast<unsigned char>(byte));
    return units;
}

// The units before the first 0xFFFF unit and those after it (none when there
// is no such unit): how a target takes two texts from one input.
inline std::pair<std::u16string, std::u16string> CutAtFirstFFFF(std::u16string_view units)
{
    const std::size_t cut = units.find(u'\xFFFF');
    if (cut == std::u16string_view::npos)
        return {std::u16string(units), std::u16string()};
    return {std::u16string(units.substr(0, cut)), std::u16string(units.substr(cut + 1))};
}
