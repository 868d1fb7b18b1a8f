// The menu bar "KARMENU". Greying is done by the top-level position, so the
// order of the entries matters.
#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace karuno::resources {

platform::MenuTemplate KarMenu() {
    using platform::MenuItem;
    return {
        MenuItem{"&G:\x8C\x9F\x8D\xF5", 0,  // &G:検索
                 {
                     {"&S:\x92\xCA\x8F\xED\x8C\x9F\x8D\xF5", CmdSearch, {}},  // &S:通常検索
                     // &N:新しいものからすべて読む
                     {"&N:\x90V\x82\xB5\x82\xA2\x82\xE0\x82\xCC\x82\xA9\x82\xE7\x82\xB7\x82\xD7\x82\xC4\x93\xC7\x82\xDE",
                      CmdNewestFirst, {}},
                     // &O:古いものからすべて読む
                     {"&O:\x8C\xC3\x82\xA2\x82\xE0\x82\xCC\x82\xA9\x82\xE7\x82\xB7\x82\xD7\x82\xC4\x93\xC7\x82\xDE",
                      CmdOldestFirst, {}},
                     // &A:すべてのコメントを検索
                     {"&A:\x82\xB7\x82\xD7\x82\xC4\x82\xCC\x83R\x83\x81\x83\x93\x83g\x82\xF0\x8C\x9F\x8D\xF5",
                      CmdSearchAll, {}},
                     {"&R:\x95\xC0\x82\xD7\x91\xD6\x82\xA6...", CmdSortList, {}},  // &R:並べ替え...
                     {"&T:\x93\x9D\x8Cv...", CmdStats, {}},  // &T:統計...
                 }},
        MenuItem{"&P:\x91O\x82\xD6", CmdPrev, {}},   // &P:前へ
        MenuItem{"&N:\x8E\x9F\x82\xD6", CmdNext, {}},  // &N:次へ
        MenuItem{"&U:\x96\xDF\x82\xE9", CmdBack, {}},  // &U:戻る
        MenuItem{"&E:\x95\xD2\x8FW", 0,                 // &E:編集
                 {
                     {"&C:\x83R\x83s\x81[", CmdCopy, {}},  // &C:コピー
                 }},
        MenuItem{"&I:INDEX", CmdIndex, {}},
        MenuItem{"&H:\x90\xE0\x96\xBE", 0,  // &H:説明
                 {
                     {"&H:KARUNO\x82\xCC\x8Eg\x82\xA2\x95\xFB", CmdHelp, {}},  // &H:KARUNOの使い方
                     {"&V:\x83o\x81[\x83W\x83\x87\x83\x93\x8F\xEE\x95\xF1", CmdAbout, {}},  // &V:バージョン情報
                 }},
        // Added after the menu's first seven items, whose positions the
        // greying goes by: writing records, undoing, earlier versions.
        MenuItem{"&K:\x8BL\x98^", 0,  // &K:記録
                 {
                     {"&N:\x90V\x8BK...\tCtrl+N", CmdNewRecord, {}},  // &N:新規...
                     {"&E:\x8F\x43\x90\xB3...\tF2", CmdEditRecord, {}},  // &E:修正...
                     {"&Z:\x8C\xB3\x82\xC9\x96\xDF\x82\xB7\tCtrl+Z", CmdUndo, {}},  // &Z:元に戻す
                     {"&H:\x88\xC8\x91O\x82\xCC\x94\xC5...", CmdEarlierVersions, {}},  // &H:以前の版...
                 }},
    };
}

}  // namespace karuno::resources
