#pragma once
// The two colour schemes: panel background, text and axis colour, and the 11 series colours in
// the order they are dealt out. A scheme is only these values; nothing names the one in force.

#include <array>
#include <cstdint>

using TAlphaColor = std::uint32_t;  // ARGB, alpha in the top byte
using TSeriesPalette = std::array<TAlphaColor, 11>;

struct TColourScheme {
    TAlphaColor Background;
    TAlphaColor Foreground;
    TSeriesPalette Palette;
};

inline constexpr TColourScheme WhiteScheme{
    0xFFFFFFFF,  // white
    0xFF000000,  // black
    {0xFF8A2BE2,   // blue violet
     0xFFDC143C,   // crimson
     0xFF32CD32,   // lime green
     0xFF4B0082,   // indigo
     0xFFADD8E6,   // light blue
     0xFFDEB887,   // burly wood
     0xFFFF69B4,   // hot pink
     0xFFFFD700,   // gold
     0xFF4682B4,   // steel blue
     0xFFFF7F50,   // coral
     0xFF2F4F4F}};  // dark slate gray

inline constexpr TColourScheme BlackScheme{
    0xFF000000,  // black
    0xFFFFFFFF,  // white
    {0xFFFFD700,   // gold
     0xFFFFA07A,   // light salmon
     0xFF90EE90,   // light green
     0xFFB0C4DE,   // light steel blue
     0xFF00FFFF,   // aqua
     0xFF90EE90,   // light green again: the 3rd and 6th series look alike in black
     0xFFFFB6C1,   // light pink
     0xFF7FFF00,   // chartreuse
     0xFF4682B4,   // steel blue
     0xFFFF7F50,   // coral
     0xFF778899}};  // light slate gray

inline constexpr TAlphaColor OpaqueBlack = 0xFF000000;
inline constexpr TAlphaColor ButtonRed = 0xFFFF0000;
inline constexpr TAlphaColor LightSalmon = 0xFFFFA07A;

// The close buttons' text: light salmon on an opaque black background, red on anything else.
constexpr TAlphaColor CloseButtonTextColour(TAlphaColor background)
{
    return background == OpaqueBlack ? LightSalmon : ButtonRed;
}
