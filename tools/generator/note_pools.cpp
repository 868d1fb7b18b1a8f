/*
 * Holds the word and sentence tables as constant arrays and gathers them into one NotePools
 * object, which Pools hands out by reference. The generator draws an index from the size of a
 * pool, so adding or removing an entry changes the generated text for a given seed. No pool may be
 * empty, and each string has to be convertible to CP932: one that is not costs the whole record
 * that uses it.
 */
#include "tools/generator/note_pools.h"

namespace karuno::generator {

namespace {

// Titles put these side by side or join them with particles, so entries must read well both alone
// and in front of another noun.
constexpr const char* Nouns[] = {
    "夜", "海", "風", "街", "夢", "約束", "記憶", "旅", "星", "月", "光", "影", "雨", "橋",
    "恋人", "兄弟", "時計", "手紙", "秘密", "地図", "列車", "港", "森", "島", "季節", "天使",
    "迷宮", "砂漠", "花火", "桜", "青空", "少年", "少女", "探偵", "帝国", "銀河", "鏡", "扉",
};
constexpr const char* Adjectives[] = {
    "青い", "遠い", "最後の", "静かな", "小さな", "赤い", "眠れない", "永遠の", "白い", "優しい",
    "危険な", "遥かな", "黄金の", "真夜中の", "ふたりの",
};
// Some words appear in both widths. In Shift-JIS the full-width ブルース takes 8 bytes, while ﾌﾞﾙｰｽ
// takes 5, the voiced mark being a character of its own.
constexpr const char* KatakanaWords[] = {
    "ロック", "ジャズ", "ピアノ", "ギター", "ハーモニー", "ブルース", "メロディ", "ダンス", "パリ",
    "ニューヨーク", "サマー", "ミッドナイト", "ラブ", "ストーリー", "ゲーム", "スター", "ﾛｯｸ",
    "ﾌﾞﾙｰｽ", "ﾐｯﾄﾞﾅｲﾄ", "ﾊﾞﾗｰﾄﾞ", "ﾗﾌﾞ", "ｻﾏｰ", "ヒーロー", "エンジェル", "ドリーム",
};
constexpr const char* EnglishWords[] = {
    "The", "Long", "Night", "Blue", "Harbor", "Summer", "Rain", "Midnight", "Express", "Last",
    "Dance", "Street", "Heart", "Dream", "River", "Lost", "City", "Silent", "Star", "Road",
};
// Combined freely with the given names below, 20 times 18 pairs, with or without a full-width
// blank between them.
constexpr const char* FamilyNames[] = {
    "山田", "佐藤", "鈴木", "高橋", "田中", "渡辺", "伊藤", "中村", "小林", "加藤", "吉田",
    "松本", "井上", "木村", "黒澤", "小津", "宮崎", "北野", "村上", "夏目",
};
constexpr const char* GivenNames[] = {
    "太郎", "花子", "健", "洋子", "誠", "直美", "修", "明美", "大輔", "恵", "明", "安二郎",
    "駿", "武", "春樹", "漱石", "由美", "晴彦",
};
constexpr const char* ForeignNames[] = {
    "ジョン・スミス", "マイケル・ブラウン", "ロバート・ミラー", "メアリー・ジョーンズ",
    "ジャック・ウィルソン", "ポール・テイラー", "デヴィッド・ムーア", "アン・マーティン",
    "ソフィー・クラーク", "ピーター・デイヴィス", "ｼﾞｮﾝ･ｽﾐｽ", "ﾎﾟｰﾙ･ﾃｲﾗｰ", "ﾒｱﾘｰ･ｸﾗｰｸ",
    "スティーヴン・キング", "ｽﾃｨｰﾌﾞ･ﾏｯｸｲｰﾝ",
};
// One country may appear under several spellings, such as アメリカ, ＵＳＡ and USA, so equal meaning does
// not imply equal bytes.
constexpr const char* Countries[] = {
    "アメリカ", "日本", "イギリス", "フランス", "イタリア", "香港", "ﾄﾞｲﾂ", "ｽﾍﾟｲﾝ", "ＵＳＡ", "USA",
};
constexpr const char* Media[] = {"ビデオ", "LD", "劇場", "ＴＶ", "ＢＳ", "ﾚﾝﾀﾙ", "CD", "ＬＰ", "ｶｾｯﾄ"};
constexpr const char* Studios[] = {
    "東宝", "松竹", "東映", "日活", "ワーナー", "ユニバーサル", "ｺﾛﾑﾋﾞｱ", "パラマウント", "大映",
};
constexpr const char* Publishers[] = {
    "新潮社", "講談社", "文藝春秋", "早川書房", "岩波書店", "角川書店", "集英社", "中央公論社",
};
// The three empty entries among fifteen leave about one remark line in five blank; the line itself
// is still written.
constexpr const char* Remarks[] = {
    "", "", "", "再見", "友人に借りた", "字幕版", "吹替版", "初版", "文庫", "限定盤", "お勧め",
    "★★★", "★★★★★", "２回目", "ﾚﾝﾀﾙ落ち",
};
constexpr const char* Cities[] = {
    "札幌市", "仙台市", "新宿区", "渋谷区", "横浜市", "金沢市", "名古屋市", "京都市", "大阪市",
    "神戸市", "広島市", "福岡市", "那覇市", "鎌倉市",
};
constexpr const char* Access[] = {
    "ＪＲ駅から徒歩５分", "地下鉄出口すぐ", "バス停から10分", "駅前", "車で20分、駐車場あり",
    "ﾀｸｼｰで10分",
};
constexpr const char* Hours[] = {
    "11:00-22:00 月休", "10:00～18:00 水曜定休", "17:00-24:00", "年中無休", "9:00-17:00 土日休",
};
constexpr const char* Dishes[] = {
    "肉じゃが", "親子丼", "カレーライス", "麻婆豆腐", "茶碗蒸し", "ミネストローネ", "筑前煮",
    "ﾎﾟﾃﾄｻﾗﾀﾞ", "鯖の味噌煮", "おはぎ", "かぼちゃの煮物", "ちらし寿司", "豚汁", "焼きそば",
};
constexpr const char* TriviaTopics[] = {
    "電話番号の由来", "新幹線の速さ", "パソコン通信の始まり", "鉛筆の硬さ", "ことわざの意味",
    "星座の数", "ビールの歴史", "マラソンの距離", "システム手帳の使い方", "富士山の高さ",
};
// Used in every category, so nothing here may fit only films, books or food. A sentence may hold
// each mark once, because only the first occurrence is filled in.
constexpr const char* CommonSentences[] = {
    "全体としてはまあまあの出来。",
    "前半は退屈だが、後半の展開に引き込まれた。",
    "もう一度じっくり味わいたい。",
    "期待していたほどではなかった。",
    "{N}の仕事ぶりが素晴らしかった。",
    "友人に勧められて手に取った。",
    "雨の日曜日にぴったりだと思う。",
    "細かいところまでよく作り込まれている。",
    "ﾒﾓ: 次は続編も試すこと。",
    "人に薦めるなら、まずはこれ。",
    "印象に残ったのは最後の場面。",
    "評判ほどではないが悪くない。",
};
constexpr const char* MovieSentences[] = {
    "{N}の演技が光る。", "ラストシーンで泣いた。", "音楽がとても良い。サントラも買った。",
    "原作とはかなり違う。", "ＳＦとしてはよくできている。", "子供と一緒に観た。",
    "ﾋﾞﾃﾞｵで３回目。", "アクション場面の迫力がすごい。", "「{T}」の続編らしい。",
    "ホラーは苦手だがこれは別。",
};
constexpr const char* MusicSentences[] = {
    "ロック好きにはたまらない一枚。", "ﾛｯｸというよりﾌﾞﾙｰｽに近い。", "３曲目のバラードが特に良い。",
    "{N}のギターが冴えている。", "ジャズの入門にも良い。", "ライブ盤のほうが好み。",
    "夜、静かに聴きたいアルバム。",
};
constexpr const char* BookSentences[] = {
    "読み終えるのに一週間かかった。", "{N}の文章は読みやすい。", "推理としては途中で犯人がわかった。",
    "電車の中で一気に読んだ。", "翻訳が少し硬い。", "「{T}」と併せて読むとよい。",
    "図版が多くて分かりやすい。",
};
constexpr const char* VisitSentences[] = {
    "値段の割に量が多い。", "店の人がとても親切だった。", "週末は混むので平日がよい。",
    "景色が素晴らしい。秋がお勧め。", "駐車場が狭いので注意。", "予約したほうが無難。",
    "{N}さんと一緒に行った。",
};
constexpr const char* CookSentences[] = {
    "砂糖は控えめにしたほうが良い。", "冷めても美味しい。", "子供にも好評だった。",
    "前の晩に仕込んでおくと楽。", "{N}さんに教わった作り方。", "お弁当にも使える。",
    "ﾚｼﾋﾟは雑誌の切り抜きから。",
};
constexpr const char* Ingredients[] = {
    "じゃがいも", "にんじん", "玉ねぎ", "豚肉", "鶏もも肉", "卵", "豆腐", "長ねぎ", "しょうゆ",
    "みりん", "砂糖", "ﾊﾞﾀｰ", "牛乳", "かぼちゃ", "鯖", "ご飯", "小麦粉", "味噌",
};
// First, middle and last steps are drawn separately, so any first step must be able to stand
// before any middle step, and any middle step before any last one.
constexpr const char* FirstSteps[] = {
    "鍋に湯を沸かす。", "材料を一口大に切る。", "玉ねぎを薄切りにする。", "下味をつけて１０分おく。",
};
// Needs at least two different entries for a recipe to reach four steps.
constexpr const char* MiddleSteps[] = {
    "中火で炒める。", "だしと調味料を加える。", "弱火で２０分煮込む。", "蒸し器で１５分蒸す。",
    "油で揚げる。",
};
constexpr const char* LastSteps[] = {
    "味を見て塩で調える。", "器に盛って青ねぎを散らす。", "火を止めて余熱で仕上げる。",
};
constexpr const char* TriviaSentences[] = {
    "豆知識として覚えておくと便利。", "{N}の本に書いてあった。", "意外と知られていない話。",
    "パソコン通信のフォーラムで聞いた。", "正確な数字は要確認。", "新聞の記事から。",
};

// Filled by position: the order must match the members of NotePools. Nearly all of them have the
// same span type, so two swapped names would still compile. The inner braces follow the category
// numbers 0..5. The spans copy nothing; they stay valid because the arrays live as long as the
// program.
constexpr NotePools ThePools{
    Nouns, Adjectives, KatakanaWords, EnglishWords, FamilyNames, GivenNames, ForeignNames,
    Countries, Media, Studios, Publishers, Remarks, Cities, Access, Hours, Dishes, TriviaTopics,
    CommonSentences,
    {MovieSentences, MusicSentences, BookSentences, VisitSentences, CookSentences, TriviaSentences},
    Ingredients, FirstSteps, MiddleSteps, LastSteps,
};

}  // namespace

const NotePools& Pools() { return ThePools; }

}  // namespace karuno::generator
