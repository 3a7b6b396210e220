/*
 * Builds the right-click menu of a running board from a snapshot of its state. Every entry goes
 * through AddItem, which tags it with its TRunTimeItem.
 */
#include "mainwindow/RunTimeMenu.h"

#include <QAction>
#include <QMenu>

namespace tallisk {

namespace {

QAction* AddItem(QMenu& menu, const char* caption, TRunTimeItem item) {
    QAction* action = menu.addAction(QString::fromUtf8(caption));
    // Stored as an int, so data().toInt() gives the item back whatever the caption says.
    action->setData(static_cast<int>(item));
    return action;
}

void AddCheckItem(QMenu& menu, const char* caption, TRunTimeItem item, bool checked) {
    QAction* action = AddItem(menu, caption, item);
    // Actions are not checkable by default; without this no mark would show.
    action->setCheckable(true);
    action->setChecked(checked);
}

}  // namespace

void BuildRunTimeMenu(QMenu& menu, const TRunTimeMenuState& state) {
    AddCheckItem(menu, "全画面表示(&F) F11", TRunTimeItem::FullScreen, state.FullScreen);
    AddCheckItem(menu, "ｳｨﾝﾄﾞｳ枠表示(&W)", TRunTimeItem::Border, state.Bordered);
    AddCheckItem(menu, "半透明表示(&T)", TRunTimeItem::Translucent, state.Translucent);
    AddCheckItem(menu, "一時停止(&P)", TRunTimeItem::Pause, state.Paused);
    menu.addSeparator();
    // At either end of a range the step that would leave it is greyed: volume 100 disables louder,
    // volume 0 disables quieter. Speed below works likewise with 0 and 500.
    AddItem(menu, "音量を上げる", TRunTimeItem::SoundUp)->setEnabled(state.Volume < 100);
    AddItem(menu, "音量を下げる", TRunTimeItem::SoundDown)->setEnabled(state.Volume > 0);
    menu.addSeparator();
    AddItem(menu, "再生速度を遅く", TRunTimeItem::SpeedDown)->setEnabled(state.Speed > 0);
    AddItem(menu, "再生速度を速く", TRunTimeItem::SpeedUp)->setEnabled(state.Speed < 500);
    menu.addSeparator();
    AddItem(menu, "等倍表示(&R,Ctrl 0)", TRunTimeItem::Zoom100);
    AddItem(menu, "拡大(ﾎｲｰﾙ&Up,Ctrl +)", TRunTimeItem::ZoomUp);
    AddItem(menu, "縮小(ﾎｲｰﾙ&Dn,Ctrl -)", TRunTimeItem::ZoomDown);
    menu.addSeparator();
    AddItem(menu, "ﾊﾞｰｼﾞｮﾝ情報(&I）", TRunTimeItem::Version);
    AddItem(menu, "終了(&Q)", TRunTimeItem::Exit);
}

}  // namespace tallisk
