/*
 * Assigns the fixed integer codes shared by script names, events, recordings and network transfer.
 * They come in two groups, first the names open to scripts and then the change codes that scripts
 * cannot use. The grouping is by position in the list and not by number, so a range test cannot
 * tell the groups apart. The constants are plain integers of one type, so the compiler notices
 * neither a mixed-up pair nor two names given the same number.
 */
#pragma once
#include <cstdint>

namespace tallisk {

// The id of a system variable.  It is also the event code a part fires when that property
// changes and the change code of recordings and network transfer, so the numbers are stored and
// sent and must never change.  0 means none.
using SystemVariableId = std::int32_t;

namespace sysvar {

// Names that scripts may use ("@x" ...).
constexpr SystemVariableId P = 1;
// From 1 to 39 the numbers run without a gap, so a new name cannot be slipped in between without
// shifting stored codes.
constexpr SystemVariableId X = 2;
constexpr SystemVariableId Y = 3;
constexpr SystemVariableId R = 4;
constexpr SystemVariableId A = 5;
constexpr SystemVariableId Mx = 6;
constexpr SystemVariableId Width = 7;
constexpr SystemVariableId My = 8;
constexpr SystemVariableId Height = 9;
constexpr SystemVariableId T = 10;
constexpr SystemVariableId PageCount = 11;
constexpr SystemVariableId Repetition = 12;  // "@"
constexpr SystemVariableId N = 13;
constexpr SystemVariableId D = 14;
constexpr SystemVariableId PageName = 15;
constexpr SystemVariableId MouseDown = 16;
constexpr SystemVariableId MouseClick = 17;
constexpr SystemVariableId MouseSelect = 18;
constexpr SystemVariableId MouseDrag = 19;
constexpr SystemVariableId KeyDown = 20;
constexpr SystemVariableId KeyPress = 21;
constexpr SystemVariableId KeyUp = 22;
constexpr SystemVariableId MouseOver = 23;
constexpr SystemVariableId MouseX = 24;
constexpr SystemVariableId MouseY = 25;
constexpr SystemVariableId SimStart = 26;
constexpr SystemVariableId SimTime = 27;
constexpr SystemVariableId NowTime = 28;
constexpr SystemVariableId NowDate = 29;
constexpr SystemVariableId GetImage = 30;
constexpr SystemVariableId GetBackImage = 31;
constexpr SystemVariableId GetViewImage = 32;
constexpr SystemVariableId Set = 33;
constexpr SystemVariableId Get = 34;
constexpr SystemVariableId SetPageTime = 35;
constexpr SystemVariableId PageAnimation = 36;  // event only: a page animation started or stopped
constexpr SystemVariableId Stop = 37;
constexpr SystemVariableId Goto = 38;
constexpr SystemVariableId Draw = 39;
// The numbers 40 to 42 have no name in this list. Before giving a number to a new name, look
// through both groups, since they share one number space.
constexpr SystemVariableId Error = 43;
constexpr SystemVariableId Run = 44;
// Belongs to the script names although its number lies above those of the second group.
constexpr SystemVariableId HttpGet = 152;

// Change codes that scripts cannot name.
constexpr SystemVariableId CommToKXZoomData = 52;
constexpr SystemVariableId PosZToNet = 53;
// A code of its own, separate from Stop (37) and Run (44) above.
constexpr SystemVariableId RunOrStop = 54;
constexpr SystemVariableId M = 55;
constexpr SystemVariableId RecMoveChildObjToPage2 = 60;
constexpr SystemVariableId SendApplyMag = 61;
constexpr SystemVariableId AutoSizeAddjust = 62;
constexpr SystemVariableId SendResize = 63;
constexpr SystemVariableId SendPageNoToBoard = 64;
constexpr SystemVariableId RecChangeObj = 90;
constexpr SystemVariableId RecChangeObjImg = 91;
constexpr SystemVariableId RecChangeObjVFile = 92;
constexpr SystemVariableId RecChangeObjInfo = 93;
constexpr SystemVariableId RecChangeObjName = 94;
constexpr SystemVariableId RecChangePageNoList = 95;
constexpr SystemVariableId MouseActionAndDrag = 96;
constexpr SystemVariableId AnimEffectData = 97;
constexpr SystemVariableId AnimJumpPageNo = 98;
constexpr SystemVariableId AnimFlages = 99;
// Stands apart from the other RecChange codes, which run from 90 to 95.
constexpr SystemVariableId RecChangePageName = 102;
// Not the same code as PageUID (131) below; the trailing underscore is the only difference in the
// names.
constexpr SystemVariableId PageUID_ = 103;
constexpr SystemVariableId Connector = 104;
constexpr SystemVariableId ParentChildData = 105;
// This run repeats the order of P to Height at an offset of 110: X is 2 and X1 is 112, Height is 9
// and H1 is 119. P1 without the underscore is another code, 132.
constexpr SystemVariableId P1_ = 111;
constexpr SystemVariableId X1 = 112;
constexpr SystemVariableId Y1 = 113;
constexpr SystemVariableId R1 = 114;
constexpr SystemVariableId A1 = 115;
constexpr SystemVariableId Mx1 = 116;
constexpr SystemVariableId W1 = 117;
constexpr SystemVariableId My1 = 118;
constexpr SystemVariableId H1 = 119;
// The same order again at an offset of 120, so Y is 3 and Y2 is 123. P2 without the underscore is
// 133.
constexpr SystemVariableId P2_ = 121;
constexpr SystemVariableId X2 = 122;
constexpr SystemVariableId Y2 = 123;
constexpr SystemVariableId R2 = 124;
constexpr SystemVariableId A2 = 125;
constexpr SystemVariableId Mx2 = 126;
constexpr SystemVariableId W2 = 127;
constexpr SystemVariableId My2 = 128;
constexpr SystemVariableId H2 = 129;
constexpr SystemVariableId PageUID = 131;
constexpr SystemVariableId P1 = 132;
constexpr SystemVariableId P2 = 133;
constexpr SystemVariableId Dx = 134;
constexpr SystemVariableId Dy = 135;
constexpr SystemVariableId Da = 136;
constexpr SystemVariableId SimSpeed = 150;

}  // namespace sysvar
}  // namespace tallisk
