// The language's built-in command names, grouped by family: what the command tables must
// register, no more and no less.
#pragma once

#include <span>
#include <string_view>

namespace kv::testing {

// clang-format off
inline constexpr std::string_view kLanguageVocabulary[] = {
    // menu customisation and input dialogs
    "deletemenu", "getwindowsize", "input", "inputnum", "inputstr", "insertmenu", "killmenu",
    "menu_automode", "menu_cd_off", "menu_cd_on", "menu_click_def", "menu_click_page",
    "menu_dwavvol", "menu_end", "menu_full", "menu_window", "resetmenu", "textfield",
    // control flow
    "break", "defsub", "end", "for", "getparam", "gosub", "goto", "if", "jumpb", "jumpf",
    "labelexist", "next", "noreturn", "notif", "return", "rgosub", "skip", "tablegoto", "testfunc",
    "texec",
    // variables, strings, dates and files
    "add", "atoi", "chkdbg", "cmp", "cos", "csvclose", "csveof", "csvopen", "csvread", "csvwrite",
    "date", "dec", "dim", "div", "filecreate", "fileexist", "fileremove", "getini", "getreg",
    "getret", "gettag", "getversion", "inc", "intlimit", "itoa", "itoa2", "len", "mesbox", "mid",
    "mod", "mov", "mov10", "mov3", "mov4", "mov5", "mov6", "mov7", "mov8", "mov9", "movl", "mul",
    "numalias", "okcancelbox", "readfile", "rnd", "rnd2", "shell", "sin", "split", "stralias",
    "sub", "tan", "time", "winexec", "yesnobox",
    // definition block and modes
    "caption", "definereset", "errorsave", "game", "mode_ext", "mode_morvel", "mode_vexa",
    "mode_wave_demo", "noloaderror", "versionstr",
    // text window
    "br", "btnnowindowerase", "clickskippage", "clickstr", "defaultfont", "defaultspeed",
    "erasetextwindow", "font", "getcursorpos", "getnextline", "indent", "linepage", "linepage2",
    "linkcolor", "locate", "noteraseman", "pretextgosub", "puttext", "rubyoff", "rubyon", "setfont",
    "settextspeed", "setwindow", "setwindow2", "setwindow3", "shadedistance", "spfont", "tateyoko",
    "textclear", "textgosub", "texthide", "textmode", "textoff", "texton", "textshow", "textspeed",
    "textspeeddefault", "underline", "windowback", "windowchip", "zenkakko",
    // waits, clicks, skip and auto mode
    "abssetcursor", "autoclick", "automode", "automode_time", "automode_time2", "click", "clickpos",
    "ctrlalt", "delay", "getcursor", "getenter", "getfunction", "getinsert", "getmousepos",
    "getpage", "getpageup", "getskipoff", "gettab", "gettimer", "getzxc", "isfull", "ispage",
    "isskip", "kidokuskip", "lr_trap", "lr_trap2", "lrclick", "minimizewindow", "mousecursor",
    "movemousecursor", "r_trap", "resettimer", "setcursor", "skipoff", "timertrap", "trap", "trap2",
    "useescspc", "usewheel", "wait", "waittimer",
    // backlog
    "checkpage", "getlog", "gettext", "lookbackbutton", "lookbackcolor", "lookbackflush",
    "lookbackoff", "lookbackon", "lookbacksp", "lookbackvoice", "maxkaisoupage", "textcommit",
    // selections
    "clickvoice", "csel", "cselgoto", "getcselnum", "getcselstr", "menuselectcolor",
    "menuselectvoice", "select", "selectcolor", "selectvoice", "selgosub", "selnum",
    // right-click menu and system calls
    "menusetwindow", "reset", "rlookback", "rmenu", "rmode", "roff", "savename", "systemcall",
    // picture loading
    "jpegmode", "transmode",
    // scene
    "allsphide", "allspresume", "amsp", "bar", "barclear", "bg", "bgalia", "bgcopy", "bgcpy",
    "cell", "cl", "csp", "getspmode", "getspsize", "humanorder", "humanpos", "humanz", "ld", "lsp",
    "lsph", "monocro", "msp", "nega", "print", "prnum", "prnumclear", "repaint", "spreload",
    "spwait", "tal", "vsp", "windoweffect",
    // pixel operations
    "sp_rgb_gradation",
    // transition effects and shakes
    "effect", "effectblank", "effectcut", "flushout", "geteffectspeed", "quake", "quakex", "quakey",
    "seteffectspeed", "yugami",
    // string sprites
    "logsp", "logsp2", "logsph", "logsph2", "strsp", "strsph",
    // buttons
    "btn", "btnarea", "btncancel", "btndef", "btndown", "btntime", "btntime2", "btntimer",
    "btnwait", "btnwait2", "cellcheckexbtn", "cellcheckspbtn", "cselbtn", "delbtn", "erasetextbtn",
    "escoutcursor", "exbtn", "exbtn_d", "existspbtn", "getbtntimer", "getmouseover",
    "gettextbtnstr", "isdown", "maskbtn", "selectbtnwait", "spbtn", "spbtn2", "spclclk", "spstr",
    "tbtnwait", "textbtnstart", "textbtnwait", "textexbtn", "transbtn",
    // offscreen drawing and tools
    "blt", "bmpcut", "bw2a", "bw2a2", "bw2a3", "chainbmp", "convgif", "createdummy", "draw",
    "drawbg", "drawbg2", "drawclear", "drawfill", "drawsp", "drawsp2", "drawsp3", "drawtext",
    "font2bmp", "grptest", "nodv", "ofscopy", "ofscpy", "panoramatest", "setcolor",
    // archives
    "addkvadir", "arc", "kv2", "kv3", "kva", "kvadir", "soundpressplgin", "spi",
    // sound channels
    "chvol", "defsevol", "defvoicevol", "dsound", "dwave", "dwaveload", "dwaveloop", "dwaveplay",
    "dwaveplayloop", "dwavestop", "getsevol", "getvoicevol", "sevol", "voicevol", "voltest",
    // music, CD audio and wave player
    "cdfadeout", "getcdvol", "play", "playonce", "playstop", "resetcdrestorevol", "restorecdvol",
    "setcdrestorevol", "setcdvol", "stop", "wave", "waveloop", "wavestop",
    // movies
    "avi", "movie", "mpegplay", "mpegplay2", "swf",
    // background music
    "bgm", "bgmdownmode", "bgmfadein", "bgmfadeout", "bgmonce", "bgmsave", "bgmstop", "bgmvol",
    "defbgmvol", "defmp3vol", "delbgmvol", "getbgmvol", "getmp3vol", "loopbgm", "loopbgmstop",
    "mp3", "mp3fadein", "mp3fadeout", "mp3loop", "mp3save", "mp3stop", "mp3vol",
    // save files
    "deletescreenshot", "getsavestr", "getscreenshot", "loadgame", "loadgosub", "savedir",
    "savefileexist", "savegame", "savegame2", "savenumber", "saveoff", "saveon", "savescreenshot",
    "savescreenshot2", "savetime", "savetime2",
    // global data and logs
    "filelog", "globalon", "kidokumode", "labellog",
    // plug-ins
    "exec_dll", "layermessage", "setlayer",
    // debug window
    "createdebugwindow", "debuglog",
};
// clang-format on

// Commands of the later script dialect that real games use, registered beside the language's.
// clang-format off
inline constexpr std::string_view kLaterDialectVocabulary[] = {
    "addkinsoku", "amsp2",    "autosaveoff", "bclear",  "checkkey", "csp2",      "english",   "language",
    "lsp2",       "lsp2add",  "lsp2sub",     "lsph2",   "lsph2add", "lsph2sub",  "msp2",      "name",
    "savepoint",  "setkinsoku", "textcolor", "vsp2",
};
// clang-format on

}  // namespace kv::testing
