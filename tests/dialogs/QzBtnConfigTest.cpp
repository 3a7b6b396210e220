// The button layout dialog: its working copy of the bar, the add, delete and move rules, the
// standard layout, and what OK and Cancel hand back to the board engine.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "board/QzExe.h"
#include "common/FormServices.h"
#include "dialogs/QzBtnConfig.h"
#include "dialogs/QzBtnConfigRules.h"
#include "dialogs/ToolButtonActions.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "platform/ServiceSlot.h"

namespace tallisk {
namespace qz_btn_config_test {

// Reads the layout through its public slots, so the comparisons check the order as well as the
// contents.
std::vector<std::int32_t> Ids(const TButtonLayoutEdit& layout) {
    std::vector<std::int32_t> ids;
    for (std::int32_t slot = 0; slot < layout.Count(); ++slot) ids.push_back(layout.IdAt(slot));
    return ids;
}

// Fourteen ids in bar order. Both the layout's Reset and the engine's own default must produce
// exactly this list, which is what ties the two together in the tests below.
const std::vector<std::int32_t> kStandard = {1, 2, 0, 66, 67, 3, 4, 5, 6, 7, 8, 11, 12, 13};

// Add returns the slot to select next. A new id goes in behind the given slot, so Add(0, 15)
// answers 1, and slot -1 means no selection and appends. A refused id changes nothing and hands
// the given slot back.
TEST(ButtonLayoutEdit, AddsAfterTheSelectedSlotOrAtTheEndAndNeverTwiceOrBeyond32) {
    TButtonLayoutEdit layout;
    const std::int32_t start[] = {1, 2, 3};
    layout.Load(start, 3);
    EXPECT_EQ(layout.Add(0, 15), 1);
    EXPECT_EQ(Ids(layout), (std::vector<std::int32_t>{1, 15, 2, 3}));
    EXPECT_EQ(layout.Add(-1, 16), 4);
    EXPECT_EQ(Ids(layout), (std::vector<std::int32_t>{1, 15, 2, 3, 16}));
    EXPECT_FALSE(layout.CanAdd(15));
    // -1 is what a list without a selected row yields, so it must not count as an id.
    EXPECT_FALSE(layout.CanAdd(-1));
    EXPECT_EQ(layout.Add(2, 15), 2) << "a held id goes in no second time";
    EXPECT_EQ(layout.Count(), 5);
    // The five ids present are filled up to 32 with 20 to 46. Id 78 is not among them, so the
    // refusal that follows can come from the full bar alone.
    for (std::int32_t id = 20; layout.Count() < 32; ++id) layout.Add(-1, id);
    EXPECT_FALSE(layout.CanAdd(78));
}

// Delete returns the slot to select next. After Delete(1) the id 3 has moved up into slot 1, so
// the answer is 1. Deleting the last slot, or one out of range, answers -1, and the second of
// these leaves the list as it was.
TEST(ButtonLayoutEdit, DeleteSelectsTheFollowingSlotAndMovesStopAtTheEnds) {
    TButtonLayoutEdit layout;
    const std::int32_t start[] = {1, 2, 3, 4};
    layout.Load(start, 4);
    EXPECT_EQ(layout.Delete(1), 1);
    EXPECT_EQ(Ids(layout), (std::vector<std::int32_t>{1, 3, 4}));
    EXPECT_EQ(layout.Delete(2), -1) << "after the last slot none is selected";
    EXPECT_EQ(layout.Delete(5), -1);
    EXPECT_EQ(Ids(layout), (std::vector<std::int32_t>{1, 3}));
    EXPECT_FALSE(layout.CanMoveUp(0));
    EXPECT_FALSE(layout.CanMoveDown(1));
    EXPECT_FALSE(layout.CanMoveDown(-1));
    layout.Move(0, 1);
    EXPECT_EQ(Ids(layout), (std::vector<std::int32_t>{3, 1}));
    // A move past the top must be ignored, since slot -1 does not exist.
    layout.Move(0, -1);
    EXPECT_EQ(Ids(layout), (std::vector<std::int32_t>{3, 1}));
    layout.Reset();
    EXPECT_EQ(Ids(layout), kStandard);
}

// Runs the real dialog against an engine and a board held in the fixture. The dialog is given the
// catalogue but not the engine, so the bar the tests prepare in the engine is what it picks up
// when shown. The dirty flags start at 0, so bits found later come from the test's own steps.
class ButtonLayoutDialog : public ::testing::Test {
protected:
    ButtonLayoutDialog() {
        engine.Board = &board;
        TObj::SetDirtyFlags(board, 0);
        TQzExeDM::DefaultToolButtons(engine.ButtonIds, engine.ButtonCount);
    }
    // The engine is declared before the board and so outlives it. Clearing the pointer here keeps
    // it from referring to a destroyed board.
    ~ButtonLayoutDialog() override { engine.Board = nullptr; }
    std::vector<std::int32_t> EngineIds() const {
        // The entries from ButtonCount on do not belong to the bar and are left out of the
        // comparison.
        return {engine.ButtonIds.begin(), engine.ButtonIds.begin() + engine.ButtonCount};
    }
    // An ASSERT inside a helper leaves just the helper, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Show() {
        dialog.show();
        ASSERT_TRUE(dialog.Loaded());
    }

    TQzExeDM engine;
    TObj board{nullptr, "board", KindControl, 0};
    TToolButtonActions catalogue;
    TQzBtnConfigF dialog{catalogue};
};

TEST_F(ButtonLayoutDialog, ListsEveryButtonAndTheBarWithTheirCaptions) {
    ASSERT_NO_FATAL_FAILURE(Show());
    // Ids run from 0 to 78 and the row number equals the id, which lets the tests select a
    // catalogue row by its id.
    ASSERT_EQ(dialog.BtnListBox()->count(), 79);
    EXPECT_EQ(dialog.BtnListBox()->item(6)->text().toStdString(), "ペン 0 ボタン");
    ASSERT_EQ(dialog.DispBtnListBox()->count(), 14);
    EXPECT_EQ(dialog.DispBtnListBox()->item(0)->text().toStdString(), "ダイアログボタン");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "ﾎﾞﾀﾝ配置設定 (ダイレクトアクセス)");
    // Nothing selected: nothing to add, delete or move.
    for (QPushButton* button : {dialog.AddBtn(), dialog.DelBtn(), dialog.MoveUpBtn(), dialog.MoveDownBtn()})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    // A held button cannot go in again; one the bar lacks can.
    dialog.BtnListBox()->setCurrentRow(6);
    EXPECT_FALSE(dialog.AddBtn()->isEnabled());
    dialog.BtnListBox()->setCurrentRow(15);
    EXPECT_TRUE(dialog.AddBtn()->isEnabled());
}

// The new slot becomes the selection, so repeated adding builds a run: 15 goes in behind slot 3 as
// slot 4, then 78 behind slot 4 as slot 5. The catalogue moves on a row each time, until there is
// none left after 78.
TEST_F(ButtonLayoutDialog, AddingGoesAfterTheSelectedSlotAndOffersTheNextButton) {
    ASSERT_NO_FATAL_FAILURE(Show());
    dialog.DispBtnListBox()->setCurrentRow(3);
    dialog.BtnListBox()->setCurrentRow(15);
    dialog.AddBtn()->click();
    EXPECT_EQ(dialog.Layout().IdAt(4), 15);
    EXPECT_EQ(dialog.DispBtnListBox()->currentRow(), 4);
    EXPECT_EQ(dialog.DispBtnListBox()->item(4)->text().toStdString(), "上書き保存");
    EXPECT_EQ(dialog.BtnListBox()->currentRow(), 16);
    // The last catalogue row leaves no row offered.
    dialog.BtnListBox()->setCurrentRow(78);
    dialog.AddBtn()->click();
    EXPECT_EQ(dialog.Layout().IdAt(5), 78);
    EXPECT_TRUE(dialog.BtnListBox()->selectedItems().isEmpty());
    EXPECT_FALSE(dialog.AddBtn()->isEnabled());
    // The bar itself changes only with OK.
    EXPECT_EQ(EngineIds(), kStandard);
}

TEST_F(ButtonLayoutDialog, AFullBarTakesNoMoreButtons) {
    // Ids 14 to 31 bring the fourteen standard buttons to 32 without a duplicate. This has to
    // happen before Show, because the dialog takes its working copy at that point.
    for (std::int32_t id = 14; engine.ButtonCount < 32; ++id)
        engine.ButtonIds[static_cast<std::size_t>(engine.ButtonCount++)] = id;
    ASSERT_NO_FATAL_FAILURE(Show());
    dialog.BtnListBox()->setCurrentRow(78);
    EXPECT_FALSE(dialog.AddBtn()->isEnabled());
}

TEST_F(ButtonLayoutDialog, StandardLayoutThenCancelKeepsTheBarAndThenOkSetsItAndMarksTheBoardChanged) {
    // A bar unlike the standard one, so that keeping it and replacing it can be told apart.
    const std::int32_t own[] = {15, 6, 5};
    std::copy(std::begin(own), std::end(own), engine.ButtonIds.begin());
    engine.ButtonCount = 3;
    ASSERT_NO_FATAL_FAILURE(Show());
    dialog.DefaultBtn()->click();
    EXPECT_EQ(dialog.DispBtnListBox()->count(), 14);
    dialog.CancelBtn()->click();
    EXPECT_EQ(EngineIds(), (std::vector<std::int32_t>{15, 6, 5}));
    // The mask picks the bits that OK sets. After Cancel none of them may be set, after OK all of
    // them must be.
    EXPECT_EQ(board.DirtyFlags & 0x73, 0);

    // Each showing starts from the bar again.
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_EQ(dialog.DispBtnListBox()->count(), 3);
    dialog.DefaultBtn()->click();
    dialog.OKBtn()->click();
    EXPECT_EQ(EngineIds(), kStandard);
    EXPECT_EQ(board.DirtyFlags & 0x73, 0x73);
}

// OK does not compare the working copy with the bar: the ids are the same afterwards, and the
// board is marked all the same.
TEST_F(ButtonLayoutDialog, OkMarksTheBoardChangedEvenWithoutAnEdit) {
    ASSERT_NO_FATAL_FAILURE(Show());
    dialog.OKBtn()->click();
    EXPECT_EQ(EngineIds(), kStandard);
    EXPECT_EQ(board.DirtyFlags & 0x73, 0x73);
}

TEST_F(ButtonLayoutDialog, DeleteAndMoveWorkOnTheSelectedSlot) {
    ASSERT_NO_FATAL_FAILURE(Show());
    dialog.DispBtnListBox()->setCurrentRow(0);
    EXPECT_FALSE(dialog.MoveUpBtn()->isEnabled());
    // Slots 0 and 1 swap, so the bar now begins 2, 1, and the list's captions must follow the ids.
    dialog.MoveDownBtn()->click();
    EXPECT_EQ(dialog.Layout().IdAt(0), 2);
    EXPECT_EQ(dialog.Layout().IdAt(1), 1);
    EXPECT_EQ(dialog.DispBtnListBox()->item(1)->text().toStdString(), "ダイアログボタン");
    dialog.DispBtnListBox()->setCurrentRow(13);
    EXPECT_FALSE(dialog.MoveDownBtn()->isEnabled());
    // Slot 13 was the last one, so nothing moves up into its place and the selection ends empty.
    dialog.DelBtn()->click();
    EXPECT_EQ(dialog.DispBtnListBox()->count(), 13);
    EXPECT_TRUE(dialog.DispBtnListBox()->selectedItems().isEmpty());
    dialog.OKBtn()->click();
    EXPECT_EQ(EngineIds(), (std::vector<std::int32_t>{2, 1, 0, 66, 67, 3, 4, 5, 6, 7, 8, 11, 12}));
}

// The modal road the program tracks: while the dialog runs it is the open modal dialog, a person
// presses "標準に戻す" and then OK (or Cancel), and afterwards the record is back as it was.
class PressingForms final : public FormServicesNone {
public:
    // No event loop runs here: the clicks act at once, so the result is ready when they return.
    // The handle is untyped and is first turned back into a QWidget pointer, and the dynamic cast
    // then rejects any other form with -1.
    int ShowModal(FormHandle form) override {
        auto* dialog = dynamic_cast<TQzBtnConfigF*>(static_cast<QWidget*>(form));
        if (!dialog) return -1;
        trackedWhileShown = openModal == form;
        dialog->show();
        loaded = dialog->Loaded();
        dialog->DefaultBtn()->click();
        (ok ? dialog->OKBtn() : dialog->CancelBtn())->click();
        visibleAfter = dialog->isVisible();
        return dialog->result();
    }
    FormHandle OpenModalDialog() override { return openModal; }
    void SetOpenModalDialog(FormHandle form) override { openModal = form; }

    FormHandle openModal = nullptr;
    // Apart from ok, these begin at the values the test rejects, so a dialog that was never shown
    // cannot pass the first round.
    bool ok = true, trackedWhileShown = false, loaded = false, visibleAfter = true;
};

TEST_F(ButtonLayoutDialog, OpeningFromTheSettingsRunsTheTrackedModalAndOnlyOkReachesTheBar) {
    PressingForms forms;
    int outer = 0;
    forms.openModal = &outer;  // the settings dialog the layout is opened from
    // The slot is shared by the whole process. The previous service is kept and put back at the
    // end, before the local object it points to goes away.
    FormServices* kept = std::exchange(platform::SlotOf<FormServices>().installed, &forms);
    const std::int32_t own[] = {15, 6, 5};
    std::copy(std::begin(own), std::end(own), engine.ButtonIds.begin());
    engine.ButtonCount = 3;
    // Cancel has to come first: OK replaces the prepared ids and sets the dirty bits, and the
    // Cancel round could then no longer show that both are left alone.
    for (const bool ok : {false, true}) {
        forms.ok = ok;
        catalogue.OpenButtonLayout();
        EXPECT_TRUE(forms.trackedWhileShown) << ok;
        EXPECT_TRUE(forms.loaded) << ok;
        EXPECT_FALSE(forms.visibleAfter) << ok;
        // The handle open before must be open again afterwards, not null, since the outer dialog
        // is still running.
        EXPECT_EQ(forms.openModal, &outer) << ok;
        EXPECT_EQ(EngineIds(), ok ? kStandard : (std::vector<std::int32_t>{15, 6, 5})) << ok;
        EXPECT_EQ(board.DirtyFlags & 0x73, ok ? 0x73 : 0) << ok;
    }
    platform::SlotOf<FormServices>().installed = kept;
}

// The art: the arrow shows white where the engine's glyph has pure red, the page number a black
// "0" on a transparent ground, the command buttons a face of their own.
TEST_F(ButtonLayoutDialog, ArtOfTheToolsTheirGlyphsAndOfCommandsTheirOwnFace) {
    TImg art(1, 1);
    EXPECT_EQ(catalogue.GetButtonArt(12, art), "ページ番号ボタン");
    // The image started as 1 by 1, so the art call itself has to bring it to 50 pixels; the loops
    // below rely on that size.
    ASSERT_EQ(art.Width, 50);
    std::int32_t black = 0, clear = 0;
    for (std::int32_t y = 0; y < 50; ++y)
        for (std::int32_t x = 0; x < 50; ++x) {
            black += art.Row(y)[x] == 0xFF000000u;
            clear += art.Row(y)[x] >> 24 == 0;
        }
    EXPECT_GT(black, 50);
    EXPECT_GT(clear, 1500);
    for (const std::int32_t id : {4, 6}) {
        catalogue.GetButtonArt(id, art);
        std::int32_t red = 0, drawn = 0;
        for (std::int32_t y = 0; y < 50; ++y)
            for (std::int32_t x = 0; x < 50; ++x) {
                red += (art.Row(y)[x] & 0xFFFFFFu) == 0xFF0000u;
                drawn += art.Row(y)[x] >> 24 != 0;
            }
        EXPECT_EQ(red, 0) << id;
        // Without this count an empty picture would pass the check for red.
        EXPECT_GT(drawn, 100) << id;
    }
    EXPECT_EQ(catalogue.GetButtonArt(15, art), "上書き保存");
    // The face does not fill the square: a pixel at the left edge halfway down is fully
    // transparent, while one in the middle near the top is fully opaque.
    EXPECT_EQ(art.Row(25)[1] >> 24, 0u) << "the face leaves the corners to the bar";
    EXPECT_EQ(art.Row(10)[25] >> 24, 0xFFu);
}

}  // namespace qz_btn_config_test
}  // namespace tallisk
