// Texts of the dialogs and the script's own menu bar, as Shift_JIS bytes (UTF-8 in the
// comments).
#pragma once

#include <string_view>

namespace kv::dlgmsg {

// resetmenuは一度だけしか使えません。
inline constexpr std::string_view kMsgResetMenuTwice =
    "resetmenu\x82\xcd\x88\xea\x93x\x82\xbe\x82\xaf\x82\xb5\x82\xa9\x8eg\x82\xa6\x82\xdc\x82\xb9\x82\xf1\x81"
    "B";
// メニューカスタマイズ指定が間違っています。
inline constexpr std::string_view kMsgBadMenuName =
    "\x83\x81\x83j\x83\x85\x81[\x83J\x83X\x83^\x83}\x83"
    "C\x83Y\x8ew\x92\xe8\x82\xaa\x8a\xd4\x88\xe1\x82\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81"
    "B";
// resetmenuを使わないとメニューをカスタムできません。
inline constexpr std::string_view kMsgMenuNeedsReset =
    "resetmenu\x82\xf0\x8eg\x82\xed\x82\xc8\x82\xa2\x82\xc6\x83\x81\x83j\x83\x85\x81[\x82\xf0\x83J\x83X\x83^"
    "\x83\x80\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81"
    "B";
// textfield命令の第一引数は文字列変数です
inline constexpr std::string_view kMsgTextFieldNeedsStrVar =
    "textfield\x96\xbd\x97\xdf\x82\xcc\x91\xe6\x88\xea\x88\xf8\x90\x94\x82\xcd\x95\xb6\x8e\x9a\x97\xf1\x95\xcf\x90\x94"
    "\x82\xc5\x82\xb7";
// 文字列を入力してください。
inline constexpr std::string_view kMsgEnterText =
    "\x95\xb6\x8e\x9a\x97\xf1\x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81"
    "B";
// 文字列が長すぎます。
inline constexpr std::string_view kMsgTextTooLong =
    "\x95\xb6\x8e\x9a\x97\xf1\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7\x81"
    "B";
// 全て全角文字で入力してください。
inline constexpr std::string_view kMsgAllFullWidth =
    "\x91S\x82\xc4\x91S\x8ap\x95\xb6\x8e\x9a\x82\xc5\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2"
    "\x81"
    "B";
// 数値を入力してください。
inline constexpr std::string_view kMsgEnterNumber =
    "\x90\x94\x92l\x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81"
    "B";
// 文字列入力
inline constexpr std::string_view kTitleTextInput = "\x95\xb6\x8e\x9a\x97\xf1\x93\xfc\x97\xcd";
// 数値入力
inline constexpr std::string_view kTitleNumberInput = "\x90\x94\x92l\x93\xfc\x97\xcd";
// ＣＤドライブ選択
inline constexpr std::string_view kTitleCdDrive =
    "\x82"
    "b\x82"
    "c\x83h\x83\x89\x83"
    "C\x83u\x91I\x91\xf0";
// ボリュームの設定
inline constexpr std::string_view kTitleVolume = "\x83{\x83\x8a\x83\x85\x81[\x83\x80\x82\xcc\x90\xdd\x92\xe8";
// 文字表示設定
inline constexpr std::string_view kTitleTextSpeed = "\x95\xb6\x8e\x9a\x95\x5c\x8e\xa6\x90\xdd\x92\xe8";
// オートモード速度設定
inline constexpr std::string_view kTitleAutoSpeed = "\x83I\x81[\x83g\x83\x82\x81[\x83h\x91\xac\x93x\x90\xdd\x92\xe8";
// セーブロード（変更される）
inline constexpr std::string_view kTitleSaveLoad =
    "\x83Z\x81[\x83u\x83\x8d\x81[\x83h\x81i\x95\xcf\x8dX\x82\xb3\x82\xea\x82\xe9\x81j";
// セーブメニュー
inline constexpr std::string_view kTitleSaveMenu = "\x83Z\x81[\x83u\x83\x81\x83j\x83\x85\x81[";
// ロードメニュー
inline constexpr std::string_view kTitleLoadMenu = "\x83\x8d\x81[\x83h\x83\x81\x83j\x83\x85\x81[";
// ボイス
inline constexpr std::string_view kLabelVoice =
    "\x83{\x83"
    "C\x83X";
// 効果音
inline constexpr std::string_view kLabelEffects = "\x8c\xf8\x89\xca\x89\xb9";
// ＢＧＭ
inline constexpr std::string_view kLabelMusic =
    "\x82"
    "a\x82"
    "f\x82l";
// 表示速度
inline constexpr std::string_view kLabelTextSpeed = "\x95\x5c\x8e\xa6\x91\xac\x93x";
// オートモード速度
inline constexpr std::string_view kLabelAutoSpeed = "\x83I\x81[\x83g\x83\x82\x81[\x83h\x91\xac\x93x";
// 遅い
inline constexpr std::string_view kLabelSlow = "\x92x\x82\xa2";
// 速い
inline constexpr std::string_view kLabelFast = "\x91\xac\x82\xa2";
// 決定
inline constexpr std::string_view kButtonDecide = "\x8c\x88\x92\xe8";
// ｷｬﾝｾﾙ
inline constexpr std::string_view kButtonCancel = "\xb7\xac\xdd\xbe\xd9";
// セーブ
inline constexpr std::string_view kButtonSave = "\x83Z\x81[\x83u";
// ロード
inline constexpr std::string_view kButtonLoad = "\x83\x8d\x81[\x83h";
// デフォルト
inline constexpr std::string_view kChoiceDefault =
    "\x83"
    "f\x83t\x83H\x83\x8b\x83g";

}  // namespace kv::dlgmsg
