// The 8 x 8 tiles of the fill patterns and the greys of default-coloured shadings. A tile is
// eight rows top to bottom, one byte per row, the most significant bit the leftmost pixel, a set
// bit meaning colour 1; written here as one 64-bit number, the top row in the high byte.
#ifndef ZT_GRAPHICS_TILES_H
#define ZT_GRAPHICS_TILES_H

#include <cstdint>

namespace zt::tiles {

inline constexpr int32_t kHatchFirst = 1, kHatchLast = 34;
inline constexpr int32_t kOneBitFirst = 1001, kOneBitLast = 1073;

// A percentage threshold and what it selects; a table is searched from the top for the first row
// whose threshold the percentage reaches, the last row catching everything below.
struct ShadingRow {
    int32_t atLeast;
    uint64_t tile;
};
struct GreyRow {
    int32_t atLeast;
    uint32_t grey; // red in the lowest byte
};

inline constexpr ShadingRow kShading[] = {
    {100, 0x0000000000000000ull}, {90, 0x0000080000000080ull}, {87, 0x0800020080002000ull},
    {80, 0x0100100001001000ull},  {75, 0x0088002200880022ull}, {70, 0x8822882288228822ull},
    {60, 0x5588552255885522ull},  {50, 0x55AA55AA55AA55AAull}, {40, 0xAA57AA55AA75AA55ull},
    {30, 0xAADDAA77AADDAA77ull},  {25, 0xBBEEBBEEBBEEBBEEull}, {20, 0xFFBBFFEEFFBBFFEEull},
    {10, 0xFFFBFFBFFFFBFFBFull},  {5, 0xFFEFFFFFFFFEFFFFull},  {INT32_MIN, 0xFFFFFFFFFFFFFFFFull},
};

// Thresholds deliberately differ from the shading tiles' (62, 37 and 12 appear only here).
inline constexpr GreyRow kGreys[] = {
    {100, 0x000000}, {90, 0x191919}, {87, 0x202020}, {80, 0x333333}, {75, 0x404040},
    {70, 0x4C4C4C},  {62, 0x606060}, {60, 0x666666}, {50, 0x7F7F7F}, {40, 0x999999},
    {37, 0x9F9F9F},  {30, 0xB2B2B2}, {25, 0xBFBFBF}, {20, 0xCCCCCC}, {12, 0xDFDFDF},
    {10, 0xE5E5E5},  {5, 0xF2F2F2},  {INT32_MIN, 0xFFFFFF},
};

// Hatch tiles by type (types 1 to 34).
inline constexpr uint64_t kHatchTiles[34] = {
    0xFFFF00FFFFFF00FFull, // 1
    0xBBBBBBBBBBBBBBBBull, // 2
    0xEE77BBDDEE77BBDDull, // 3
    0xBB77EEDDBB77EEDDull, // 4
    0xBBBB00BBBBBB00BBull, // 5
    0xAA77AADDAA77AADDull, // 6
    0x00FFFF0000FFFF00ull, // 7
    0xCCCCCCCCCCCCCCCCull, // 8
    0x99CC663399CC6633ull, // 9
    0x993366CC993366CCull, // 10
    0x9999666699996666ull, // 11
    0x003300CC003300CCull, // 12
    0x55AA55AA55AA55AAull, // 13
    0xBBEEBBEEBBEEBBEEull, // 14
    0xFFBBFFEEFFBBFFEEull, // 15
    0xEFEFEFEF00EFEFEFull, // 16
    0x3C99C3E7C3993C7Eull, // 17
    0xFFFFFFFF00FFFFFFull, // 18
    0xEFEFEFEFEFEFEFEFull, // 19
    0x9F3F7EFCF9F3E7CFull, // 20
    0xF9FC7E3F9FCFE7F3ull, // 21
    0x0F0F0F0FF0F0F0F0ull, // 22
    0xFEFEFE00EFEFEF00ull, // 23
    0xF3E7CF8F2772F8F9ull, // 24
    0xCFCFB77B787BB7CFull, // 25
    0x4F3F9F5FEEF5F1E6ull, // 26
    0xC5EE5C3874EE4783ull, // 27
    0xEBEBEB00EB00EBEBull, // 28
    0x08081C3EFF3E9D8Bull, // 29
    0x01017979797901FFull, // 30
    0xCC3030CCCC0303CCull, // 31
    0x0181C1E1F1F9FDFFull, // 32
    0xFBFDFE7FBFDFEFF7ull, // 33
    0xDFBF7FFEFDFBF7EFull, // 34
};

// One-bit tiles by type (types 1001 to 1073).
inline constexpr uint64_t kOneBitTiles[73] = {
    0x0000000000000000ull, // 1001
    0xFFFFFFFFFFFFFFFFull, // 1002
    0xFAF5EBD7AF5FBE7Dull, // 1003
    0x57AE5DBA75EAD5ABull, // 1004
    0xDEBD7BF6EDDBB76Full, // 1005
    0xFEFDFBF7EFDFBF7Full, // 1006
    0xEEDDBB77EEDDBB77ull, // 1007
    0x1122448811224488ull, // 1008
    0x5555555555555555ull, // 1009
    0x7777777777777777ull, // 1010
    0x5FAFD7EBF5FA7DBEull, // 1011
    0xEA75BA5DAE57ABD5ull, // 1012
    0x6FB7DBEDF67BBDDEull, // 1013
    0x7FBFDFEFF7FBFDFEull, // 1014
    0x00FF00FF00FF00FFull, // 1015
    0x00FFFFFF00FFFFFFull, // 1016
    0xBB55EE55BB55EE55ull, // 1017
    0xFE7DBBD7EFD7BB7Dull, // 1018
    0x078BDDB870E8DD8Eull, // 1019
    0x55FF55FF55FF55FFull, // 1020
    0x0077777700777777ull, // 1021
    0x007F7F7F7F7F7F7Full, // 1022
    0x55FF7FFF77FF7FFFull, // 1023
    0x40FF40404F4F4F4Full, // 1024
    0x2200880022008800ull, // 1025
    0x2288228822882288ull, // 1026
    0x55AA55AA55AA55AAull, // 1027
    0x77DD77DD77DD77DDull, // 1028
    0x7FEFFDDFFEF7BFFBull, // 1029
    0x77FFDDFF77FFDDFFull, // 1030
    0x7FFFF7FF7FFFF7FFull, // 1031
    0xBF5FFFFFFBF5FFFFull, // 1032
    0x7FBFDFFFFDFBF7FFull, // 1033
    0x7FFFFFFFFFFFFFFFull, // 1034
    0x4ECFFCE4273FF372ull, // 1035
    0x007F7F7F00F7F7F7ull, // 1036
    0xF7E3DD3E7FFEFDFBull, // 1037
    0x7DBBC6BB7DFEFEFEull, // 1038
    0xAA5FBFBFAAF5FBFBull, // 1039
    0xFC7BB7CFF3FDFEFEull, // 1040
    0x7F7FBEC1F7F7EB1Cull, // 1041
    0xEFDFAB5500FDFBF7ull, // 1042
    0x8876707088670707ull, // 1043
    0xFFF7EBD5AAD5EBF7ull, // 1044
    0x0F0F0F0FF0F0F0F0ull, // 1045
    0x6699996666999966ull, // 1046
    0x77EBDDBE77FF55FFull, // 1047
    0xDFAF77777777FAFDull, // 1048
    0xF8F1E3C78F1F3E7Cull, // 1049
    0xDDEE77BBDDEE77BBull, // 1050
    0x0000FFFF0000FFFFull, // 1051
    0x11AA44AA11AA44AAull, // 1052
    0x00AA00AA00AA00AAull, // 1053
    0x7EBDDBE7E7DBBD7Eull, // 1054
    0x3333333333333333ull, // 1055
    0x3399CC663399CC66ull, // 1056
    0xCC993366CC993366ull, // 1057
    0xDDEE77BBDDEE77BBull, // 1058
    0x00CC003300CC0033ull, // 1059
    0xF0F00F0FF0F00F0Full, // 1060
    0x33333333CCCCCCCCull, // 1061
    0xFFFF00000000FFFFull, // 1062
    0xF0F0F0F0F0F0F0F0ull, // 1063
    0x0000000000000000ull, // 1064
    0x0000000000000000ull, // 1065
    0x0000000000000000ull, // 1066
    0x0000000000000000ull, // 1067
    0x0000000000000000ull, // 1068
    0x0000000000000000ull, // 1069
    0x0000000000000000ull, // 1070
    0x0000000000000000ull, // 1071
    0xF5FAF5FAF5FAF5FAull, // 1072
    0xFFFF55AA55AAFFFFull, // 1073
};
} // namespace zt::tiles

#endif
