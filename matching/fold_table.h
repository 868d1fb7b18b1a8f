#pragma once
// The folding table: every row as constant data, section by section, in the
// order the rows are tried. The byte at the current position of a text picks
// the section; within it the first row whose key equals the text there wins.
// Where one key begins with another key of the same section the longer row
// stands first, so in effect the longest key wins.
//
// Index files hold text folded by these rows: a changed row makes every
// index file already built disagree with the collection.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "text/sjis_bytes.h"

namespace karuno {

// One row of the folding table: a key of 1..4 bytes and a replacement of
// 0..2 bytes (0 removes the key).
struct FoldRow {
    std::uint8_t key[4];
    std::uint8_t keyLength;
    std::uint8_t replacement[2];
    std::uint8_t replacementLength;
};

namespace fold_rows {

constexpr FoldRow Row(std::initializer_list<std::uint8_t> key,
                      std::initializer_list<std::uint8_t> replacement) {
    FoldRow row{};
    for (std::uint8_t byte : key) row.key[row.keyLength++] = byte;
    for (std::uint8_t byte : replacement) row.replacement[row.replacementLength++] = byte;
    return row;
}

// Section A: control bytes and signs below the solidus.
inline constexpr FoldRow SectionA[] = {
    Row({0x0D}, {}),  // carriage return removed
    Row({0x0A}, {}),  // line feed removed
    Row({0x2E}, {}),  // full stop removed
};

// Section B: lower case and brackets of the ASCII range above Z.
inline constexpr FoldRow SectionB[] = {
    Row({0x61}, {0x41}),  // a A
    Row({0x62}, {0x42}),  // b B
    Row({0x63}, {0x43}),  // c C
    Row({0x64}, {0x44}),  // d D
    Row({0x65}, {0x45}),  // e E
    Row({0x66}, {0x46}),  // f F
    Row({0x67}, {0x47}),  // g G
    Row({0x68}, {0x48}),  // h H
    Row({0x69}, {0x49}),  // i I
    Row({0x6A}, {0x4A}),  // j J
    Row({0x6B}, {0x4B}),  // k K
    Row({0x6C}, {0x4C}),  // l L
    Row({0x6D}, {0x4D}),  // m M
    Row({0x6E}, {0x4E}),  // n N
    Row({0x6F}, {0x4F}),  // o O
    Row({0x70}, {0x50}),  // p P
    Row({0x71}, {0x51}),  // q Q
    Row({0x72}, {0x52}),  // r R
    Row({0x73}, {0x53}),  // s S
    Row({0x74}, {0x54}),  // t T
    Row({0x75}, {0x55}),  // u U
    Row({0x76}, {0x56}),  // v V
    Row({0x77}, {0x57}),  // w W
    Row({0x78}, {0x58}),  // x X
    Row({0x79}, {0x59}),  // y Y
    Row({0x7A}, {0x5A}),  // z Z
    Row({0x5B}, {0x28}),  // [ (
    Row({0x7B}, {0x28}),  // { (
    Row({0x5D}, {0x29}),  // ] )
    Row({0x7D}, {0x29}),  // } )
};

// Section C: full-width signs of the 0x81 row.
inline constexpr FoldRow SectionC[] = {
    Row({0x81, 0x40}, {}),      // ideographic space removed
    Row({0x81, 0x45}, {}),      // ・ removed
    Row({0x81, 0x44}, {}),      // ． removed
    Row({0x81, 0x42}, {}),      // 。 removed
    Row({0x81, 0x41}, {0x2C}),  // 、 ,
    Row({0x81, 0x43}, {0x2C}),  // ， ,
    Row({0x81, 0x46}, {0x3A}),  // ： :
    Row({0x81, 0x47}, {0x3B}),  // ； ;
    Row({0x81, 0x48}, {0x3F}),  // ？ ?
    Row({0x81, 0x49}, {0x21}),  // ！ !
    Row({0x81, 0x65}, {0x27}),  // ‘ '
    Row({0x81, 0x66}, {0x27}),  // ’ '
    Row({0x81, 0x69}, {0x28}),  // （ (
    Row({0x81, 0x6B}, {0x28}),  // 〔 (
    Row({0x81, 0x6D}, {0x28}),  // ［ (
    Row({0x81, 0x6F}, {0x28}),  // ｛ (
    Row({0x81, 0x71}, {0x28}),  // 〈 (
    Row({0x81, 0x73}, {0x28}),  // 《 (
    Row({0x81, 0x75}, {0x28}),  // 「 (
    Row({0x81, 0x77}, {0x28}),  // 『 (
    Row({0x81, 0x79}, {0x28}),  // 【 (
    Row({0x81, 0x83}, {0x28}),  // ＜ (
    Row({0x81, 0x6A}, {0x29}),  // ） )
    Row({0x81, 0x6C}, {0x29}),  // 〕 )
    Row({0x81, 0x6E}, {0x29}),  // ］ )
    Row({0x81, 0x70}, {0x29}),  // ｝ )
    Row({0x81, 0x72}, {0x29}),  // 〉 )
    Row({0x81, 0x74}, {0x29}),  // 》 )
    Row({0x81, 0x76}, {0x29}),  // 」 )
    Row({0x81, 0x78}, {0x29}),  // 』 )
    Row({0x81, 0x7A}, {0x29}),  // 】 )
    Row({0x81, 0x84}, {0x29}),  // ＞ )
    Row({0x81, 0x7B}, {0x2B}),  // ＋ +
    Row({0x81, 0x8F}, {0x5C}),  // full-width yen sign
    Row({0x81, 0x90}, {0x24}),  // ＄ $
    Row({0x81, 0x93}, {0x25}),  // ％ %
    Row({0x81, 0x94}, {0x23}),  // ＃ #
    Row({0x81, 0x95}, {0x26}),  // ＆ &
    Row({0x81, 0x96}, {0x2A}),  // ＊ *
    Row({0x81, 0x97}, {0x40}),  // full-width commercial at
    Row({0x81, 0x81}, {0x3D}),  // ＝ =
    Row({0x81, 0x7C}, {0x2D}),  // full-width hyphen-minus
    Row({0x81, 0x5B}, {0x2D}),  // ー (long vowel mark) -
};

// Section D: full-width digits and letters, and two old hiragana.
inline constexpr FoldRow SectionD[] = {
    Row({0x82, 0x4F}, {0x30}),  // ０ 0
    Row({0x82, 0x50}, {0x31}),  // １ 1
    Row({0x82, 0x51}, {0x32}),  // ２ 2
    Row({0x82, 0x52}, {0x33}),  // ３ 3
    Row({0x82, 0x53}, {0x34}),  // ４ 4
    Row({0x82, 0x54}, {0x35}),  // ５ 5
    Row({0x82, 0x55}, {0x36}),  // ６ 6
    Row({0x82, 0x56}, {0x37}),  // ７ 7
    Row({0x82, 0x57}, {0x38}),  // ８ 8
    Row({0x82, 0x58}, {0x39}),  // ９ 9
    Row({0x82, 0x60}, {0x41}),  // Ａ A
    Row({0x82, 0x61}, {0x42}),  // Ｂ B
    Row({0x82, 0x62}, {0x43}),  // Ｃ C
    Row({0x82, 0x63}, {0x44}),  // Ｄ D
    Row({0x82, 0x64}, {0x45}),  // Ｅ E
    Row({0x82, 0x65}, {0x46}),  // Ｆ F
    Row({0x82, 0x66}, {0x47}),  // Ｇ G
    Row({0x82, 0x67}, {0x48}),  // Ｈ H
    Row({0x82, 0x68}, {0x49}),  // Ｉ I
    Row({0x82, 0x69}, {0x4A}),  // Ｊ J
    Row({0x82, 0x6A}, {0x4B}),  // Ｋ K
    Row({0x82, 0x6B}, {0x4C}),  // Ｌ L
    Row({0x82, 0x6C}, {0x4D}),  // Ｍ M
    Row({0x82, 0x6D}, {0x4E}),  // Ｎ N
    Row({0x82, 0x6E}, {0x4F}),  // Ｏ O
    Row({0x82, 0x6F}, {0x50}),  // Ｐ P
    Row({0x82, 0x70}, {0x51}),  // Ｑ Q
    Row({0x82, 0x71}, {0x52}),  // Ｒ R
    Row({0x82, 0x72}, {0x53}),  // Ｓ S
    Row({0x82, 0x73}, {0x54}),  // Ｔ T
    Row({0x82, 0x74}, {0x55}),  // Ｕ U
    Row({0x82, 0x75}, {0x56}),  // Ｖ V
    Row({0x82, 0x76}, {0x57}),  // Ｗ W
    Row({0x82, 0x77}, {0x58}),  // Ｘ X
    Row({0x82, 0x78}, {0x59}),  // Ｙ Y
    Row({0x82, 0x79}, {0x5A}),  // Ｚ Z
    Row({0x82, 0x81}, {0x41}),  // ａ A
    Row({0x82, 0x82}, {0x42}),  // ｂ B
    Row({0x82, 0x83}, {0x43}),  // ｃ C
    Row({0x82, 0x84}, {0x44}),  // ｄ D
    Row({0x82, 0x85}, {0x45}),  // ｅ E
    Row({0x82, 0x86}, {0x46}),  // ｆ F
    Row({0x82, 0x87}, {0x47}),  // ｇ G
    Row({0x82, 0x88}, {0x48}),  // ｈ H
    Row({0x82, 0x89}, {0x49}),  // ｉ I
    Row({0x82, 0x8A}, {0x4A}),  // ｊ J
    Row({0x82, 0x8B}, {0x4B}),  // ｋ K
    Row({0x82, 0x8C}, {0x4C}),  // ｌ L
    Row({0x82, 0x8D}, {0x4D}),  // ｍ M
    Row({0x82, 0x8E}, {0x4E}),  // ｎ N
    Row({0x82, 0x8F}, {0x4F}),  // ｏ O
    Row({0x82, 0x90}, {0x50}),  // ｐ P
    Row({0x82, 0x91}, {0x51}),  // ｑ Q
    Row({0x82, 0x92}, {0x52}),  // ｒ R
    Row({0x82, 0x93}, {0x53}),  // ｓ S
    Row({0x82, 0x94}, {0x54}),  // ｔ T
    Row({0x82, 0x95}, {0x55}),  // ｕ U
    Row({0x82, 0x96}, {0x56}),  // ｖ V
    Row({0x82, 0x97}, {0x57}),  // ｗ W
    Row({0x82, 0x98}, {0x58}),  // ｘ X
    Row({0x82, 0x99}, {0x59}),  // ｙ Y
    Row({0x82, 0x9A}, {0x5A}),  // ｚ Z
    Row({0x82, 0xEE}, {0x82, 0xA2}),  // ゐ い
    Row({0x82, 0xEF}, {0x82, 0xA6}),  // ゑ え
};

// Section E: full-width katakana become half-width ones of the same sound,
// small kana large ones; a few two-character renderings of foreign sounds
// stand before the row of their first character.
inline constexpr FoldRow SectionE[] = {
    Row({0x83, 0x40}, {0xB1}),                    // ァ ｱ
    Row({0x83, 0x41}, {0xB1}),                    // ア ｱ
    Row({0x83, 0x42}, {0xB2}),                    // ィ ｲ
    Row({0x83, 0x43}, {0xB2}),                    // イ ｲ
    Row({0x83, 0x44}, {0xB3}),                    // ゥ ｳ
    Row({0x83, 0x45}, {0xB3}),                    // ウ ｳ
    Row({0x83, 0x46}, {0xB4}),                    // ェ ｴ
    Row({0x83, 0x47}, {0xB4}),                    // エ ｴ
    Row({0x83, 0x48}, {0xB5}),                    // ォ ｵ
    Row({0x83, 0x49}, {0xB5}),                    // オ ｵ
    Row({0x83, 0x4A}, {0xB6}),                    // カ ｶ
    Row({0x83, 0x4B}, {0xB6, 0xDE}),              // ガ ｶﾞ
    Row({0x83, 0x4C}, {0xB7}),                    // キ ｷ
    Row({0x83, 0x4D}, {0xB7, 0xDE}),              // ギ ｷﾞ
    Row({0x83, 0x4E}, {0xB8}),                    // ク ｸ
    Row({0x83, 0x4F}, {0xB8, 0xDE}),              // グ ｸﾞ
    Row({0x83, 0x50}, {0xB9}),                    // ケ ｹ
    Row({0x83, 0x51}, {0xB9, 0xDE}),              // ゲ ｹﾞ
    Row({0x83, 0x52}, {0xBA}),                    // コ ｺ
    Row({0x83, 0x53}, {0xBA, 0xDE}),              // ゴ ｺﾞ
    Row({0x83, 0x54}, {0xBB}),                    // サ ｻ
    Row({0x83, 0x55}, {0xBB, 0xDE}),              // ザ ｻﾞ
    Row({0x83, 0x56}, {0xBC}),                    // シ ｼ
    Row({0x83, 0x57}, {0xBC, 0xDE}),              // ジ ｼﾞ
    Row({0x83, 0x58, 0x83, 0x93}, {0xBF, 0xDD}),  // スン ｿﾝ
    Row({0x83, 0x58}, {0xBD}),                    // ス ｽ
    Row({0x83, 0x59}, {0xBD, 0xDE}),              // ズ ｽﾞ
    Row({0x83, 0x5A}, {0xBE}),                    // セ ｾ
    Row({0x83, 0x5B}, {0xBE, 0xDE}),              // ゼ ｾﾞ
    Row({0x83, 0x5C}, {0xBF}),                    // ソ ｿ
    Row({0x83, 0x5D}, {0xBF, 0xDE}),              // ゾ ｿﾞ
    Row({0x83, 0x5E}, {0xC0}),                    // タ ﾀ
    Row({0x83, 0x5F}, {0xC0, 0xDE}),              // ダ ﾀﾞ
    Row({0x83, 0x60}, {0xC1}),                    // チ ﾁ
    Row({0x83, 0x61}, {0xC1, 0xDE}),              // ヂ ﾁﾞ
    Row({0x83, 0x62}, {0xC2}),                    // ッ ﾂ
    Row({0x83, 0x63}, {0xC2}),                    // ツ ﾂ
    Row({0x83, 0x64}, {0xC2, 0xDE}),              // ヅ ﾂﾞ
    Row({0x83, 0x65, 0x83, 0x42}, {0xC1}),        // ティ ﾁ
    Row({0x83, 0x65}, {0xC3}),                    // テ ﾃ
    Row({0x83, 0x66}, {0xC3, 0xDE}),              // デ ﾃﾞ
    Row({0x83, 0x67}, {0xC4}),                    // ト ﾄ
    Row({0x83, 0x68}, {0xC4, 0xDE}),              // ド ﾄﾞ
    Row({0x83, 0x69}, {0xC5}),                    // ナ ﾅ
    Row({0x83, 0x6A}, {0xC6}),                    // ニ ﾆ
    Row({0x83, 0x6B}, {0xC7}),                    // ヌ ﾇ
    Row({0x83, 0x6C}, {0xC8}),                    // ネ ﾈ
    Row({0x83, 0x6D}, {0xC9}),                    // ノ ﾉ
    Row({0x83, 0x6E}, {0xCA}),                    // ハ ﾊ
    Row({0x83, 0x6F}, {0xCA, 0xDE}),              // バ ﾊﾞ
    Row({0x83, 0x70}, {0xCA, 0xDF}),              // パ ﾊﾟ
    Row({0x83, 0x71}, {0xCB}),                    // ヒ ﾋ
    Row({0x83, 0x72}, {0xCB, 0xDE}),              // ビ ﾋﾞ
    Row({0x83, 0x73}, {0xCB, 0xDF}),              // ピ ﾋﾟ
    Row({0x83, 0x74}, {0xCC}),                    // フ ﾌ
    Row({0x83, 0x75}, {0xCC, 0xDE}),              // ブ ﾌﾞ
    Row({0x83, 0x76}, {0xCC, 0xDF}),              // プ ﾌﾟ
    Row({0x83, 0x77}, {0xCD}),                    // ヘ ﾍ
    Row({0x83, 0x78}, {0xCD, 0xDE}),              // ベ ﾍﾞ
    Row({0x83, 0x79}, {0xCD, 0xDF}),              // ペ ﾍﾟ
    Row({0x83, 0x7A}, {0xCE}),                    // ホ ﾎ
    Row({0x83, 0x7B}, {0xCE, 0xDE}),              // ボ ﾎﾞ
    Row({0x83, 0x7C}, {0xCE, 0xDF}),              // ポ ﾎﾟ
    Row({0x83, 0x7D}, {0xCF}),                    // マ ﾏ
    Row({0x83, 0x7E}, {0xD0}),                    // ミ ﾐ
    Row({0x83, 0x80, 0x83, 0x59}, {0xD1, 0xBD}),  // ムズ ﾑｽ
    Row({0x83, 0x80}, {0xD1}),                    // ム ﾑ
    Row({0x83, 0x81}, {0xD2}),                    // メ ﾒ
    Row({0x83, 0x82}, {0xD3}),                    // モ ﾓ
    Row({0x83, 0x83}, {0xD4}),                    // ャ ﾔ
    Row({0x83, 0x84}, {0xD4}),                    // ヤ ﾔ
    Row({0x83, 0x85}, {0xD5}),                    // ュ ﾕ
    Row({0x83, 0x86}, {0xD5}),                    // ユ ﾕ
    Row({0x83, 0x87}, {0xD6}),                    // ョ ﾖ
    Row({0x83, 0x88}, {0xD6}),                    // ヨ ﾖ
    Row({0x83, 0x89}, {0xD7}),                    // ラ ﾗ
    Row({0x83, 0x8A}, {0xD8}),                    // リ ﾘ
    Row({0x83, 0x8B}, {0xD9}),                    // ル ﾙ
    Row({0x83, 0x8C}, {0xDA}),                    // レ ﾚ
    Row({0x83, 0x8D}, {0xDB}),                    // ロ ﾛ
    Row({0x83, 0x8E}, {0xDC}),                    // ヮ ﾜ
    Row({0x83, 0x8F}, {0xDC}),                    // ワ ﾜ
    Row({0x83, 0x90}, {0xB2}),                    // ヰ ｲ
    Row({0x83, 0x91}, {0xB4}),                    // ヱ ｴ
    Row({0x83, 0x92}, {0xA6}),                    // ヲ ｦ
    Row({0x83, 0x93}, {0xDD}),                    // ン ﾝ
    Row({0x83, 0x94, 0x83, 0x40}, {0xCA, 0xDE}),  // ヴァ ﾊﾞ
    Row({0x83, 0x94, 0x83, 0x42}, {0xCB, 0xDE}),  // ヴィ ﾋﾞ
    Row({0x83, 0x94, 0x83, 0x46}, {0xCD, 0xDE}),  // ヴェ ﾍﾞ
    Row({0x83, 0x94, 0x83, 0x48}, {0xCE, 0xDE}),  // ヴォ ﾎﾞ
    Row({0x83, 0x94}, {0xCC, 0xDE}),              // ヴ ﾌﾞ
    Row({0x83, 0x95}, {0xB6}),                    // ヵ ｶ
    Row({0x83, 0x96}, {0xB9}),                    // ヶ ｹ
};

// Section F: old kanji forms with lead bytes 0x84..0x9F.
inline constexpr FoldRow SectionF[] = {
    Row({0x9A, 0xA0}, {0x8D, 0x91}),  // 國 国
    Row({0x96, 0x91}, {0x91, 0x43}),  // 桝 舛
    Row({0x99, 0x42}, {0x93, 0x60}),  // 傳 伝
    Row({0x90, 0xC4}, {0x8D, 0xD6}),  // 斉 斎
    Row({0x9B, 0xC0}, {0x8D, 0xA9}),  // 崑 昆
    Row({0x9B, 0x8F}, {0x95, 0xF3}),  // 寶 宝
    Row({0x9B, 0x90}, {0x95, 0xF3}),  // 寳 宝
};

// Section G: half-width katakana, small ones made large and the same
// renderings as in section E.
inline constexpr FoldRow SectionG[] = {
    Row({0xA7}, {0xB1}),                    // ｧ ｱ
    Row({0xA8}, {0xB2}),                    // ｨ ｲ
    Row({0xA9}, {0xB3}),                    // ｩ ｳ
    Row({0xAA}, {0xB4}),                    // ｪ ｴ
    Row({0xAB}, {0xB5}),                    // ｫ ｵ
    Row({0xAF}, {0xC2}),                    // ｯ ﾂ
    Row({0xAC}, {0xD4}),                    // ｬ ﾔ
    Row({0xAD}, {0xD5}),                    // ｭ ﾕ
    Row({0xAE}, {0xD6}),                    // ｮ ﾖ
    Row({0xC3, 0xA8}, {0xC1}),              // ﾃｨ ﾁ
    Row({0xD1, 0xBD, 0xDE}, {0xD1, 0xBD}),  // ﾑｽﾞ ﾑｽ
    Row({0xA5}, {}),                        // ･ removed
    Row({0xBD, 0xDD}, {0xBF, 0xDD}),        // ｽﾝ ｿﾝ
    Row({0xB3, 0xDE, 0xA7}, {0xCA, 0xDE}),  // ｳﾞｧ ﾊﾞ
    Row({0xB3, 0xDE, 0xA8}, {0xCB, 0xDE}),  // ｳﾞｨ ﾋﾞ
    Row({0xB3, 0xDE, 0xAA}, {0xCD, 0xDE}),  // ｳﾞｪ ﾍﾞ
    Row({0xB3, 0xDE, 0xAB}, {0xCE, 0xDE}),  // ｳﾞｫ ﾎﾞ
    Row({0xB3, 0xDE}, {0xCC, 0xDE}),        // ｳﾞ ﾌﾞ
    Row({0xB0}, {0x2D}),                    // ｰ -
};

// Section H: old kanji forms with lead bytes 0xE0..0xFF.
inline constexpr FoldRow SectionH[] = {
    Row({0xE0, 0x56}, {0x91, 0xF2}),  // 澤 沢
    Row({0xE3, 0xE0}, {0x91, 0x8D}),  // 聰 総
    Row({0xE2, 0x56}, {0x8D, 0xD6}),  // 齋 斎
    Row({0xE1, 0xC1}, {0x90, 0x5E}),  // 眞 真
};

}  // namespace fold_rows

// What the byte at the current position of a text selects.
enum class FoldSectionId : std::uint8_t {
    A, B, C, D, E, F, G, H,
    EndOfText,  // the terminating zero
    Blank,      // removed wherever a character starts
    Unfolded,   // solidus, digits, colon to commercial at, capitals: copied
};

// The rows of sections A..H, indexed by FoldSectionId.
inline constexpr std::array<std::span<const FoldRow>, 8> FoldTable = {
    fold_rows::SectionA, fold_rows::SectionB, fold_rows::SectionC, fold_rows::SectionD,
    fold_rows::SectionE, fold_rows::SectionF, fold_rows::SectionG, fold_rows::SectionH,
};

struct FoldSectionRange {
    std::uint8_t first;
    std::uint8_t last;
    FoldSectionId section;
};

// The section selected by the first byte, as ranges covering 0x00..0xFF.
inline constexpr FoldSectionRange FoldSectionByFirstByte[] = {
    {0x00, 0x00, FoldSectionId::EndOfText},
    {0x01, 0x1F, FoldSectionId::A},
    {0x20, 0x20, FoldSectionId::Blank},
    {0x21, 0x2E, FoldSectionId::A},
    {0x2F, 0x5A, FoldSectionId::Unfolded},
    {0x5B, 0x7F, FoldSectionId::B},
    {0x80, 0x80, FoldSectionId::F},
    {0x81, 0x81, FoldSectionId::C},
    {0x82, 0x82, FoldSectionId::D},
    {0x83, 0x83, FoldSectionId::E},
    {0x84, 0x9F, FoldSectionId::F},
    {0xA0, 0xDF, FoldSectionId::G},
    {0xE0, 0xFF, FoldSectionId::H},
};

constexpr FoldSectionId SelectFoldSection(std::uint8_t first) {
    for (const FoldSectionRange& range : FoldSectionByFirstByte) {
        if (first >= range.first && first <= range.last) return range.section;
    }
    return FoldSectionId::Unfolded;  // not reached: the ranges cover every byte
}

// The rows of the section that the byte `first` selects, in table order;
// empty for bytes that select no section.
constexpr std::span<const FoldRow> RowsForFirstByte(std::uint8_t first) {
    const FoldSectionId section = SelectFoldSection(first);
    if (section > FoldSectionId::H) return {};
    return FoldTable[static_cast<std::size_t>(section)];
}

// The sections agree with the byte classes of text/sjis_bytes.h: the blank
// section is the blank, and the bytes of the double-byte sections (C, D, E,
// F but its 0x80, H up to 0xFF) are the lead bytes the fold copies a
// character with (IsFoldLeadByte).
constexpr bool SectionsAgreeWithByteClasses() {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        const FoldSectionId section = SelectFoldSection(byte);
        if ((section == FoldSectionId::Blank) != IsBlankByte(byte)) return false;
        const bool doubleByteSection = section == FoldSectionId::C || section == FoldSectionId::D ||
                                       section == FoldSectionId::E || section == FoldSectionId::F ||
                                       section == FoldSectionId::H;
        if ((doubleByteSection && byte != 0x80) != IsFoldLeadByte(byte)) return false;
    }
    return true;
}
static_assert(SectionsAgreeWithByteClasses());

}  // namespace karuno
