// The editor that command 2 opens for the part the board tools left to edit, in the program as its
// start-up connects it: a text part in the text editor, any other part's text in the board tools'
// own editor, which writes it back on OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "kinds/forms/TextEditF.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PartTextEditor.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"

namespace tallisk {
namespace part_text_edit_test {

template <typename Form>
Form* ShownForm() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<Form*>(widget); form && form->isVisible()) return form;
    return nullptr;
}

TEST(PartTextEditTest, TheLastAddedPartOpensTheEditorOfItsKind) {
    test::WindowTestEnv env{test::TBlockCache::FromStartUp};
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    ASSERT_EQ(test::WindowTestEnv::NewBoard(320, 240)->SaveAsImageBoard(env.Folder() + "/text.jpeg"), 0);
    TMainForRunF window;
    window.resize(320, 240);
    window.ProgramFile = env.Folder() + "/tallisk";
    DocumentPath = env.Folder() + "/text.jpeg";
    window.OpenStartBoard();
    window.View().RunUpdateCycle();
    TObj* board = window.BoardRoot();
    ASSERT_NE(board, nullptr);
    ASSERT_NE(QzExeDM, nullptr);

    TObj& button = *new TObj(board, "Caption", KindControl, 0x8000);
    button.SetSize(60, 30, nullptr);
    button.Text = "Start";
    QzExeDM->LastAddedPart = &button;
    window.View().PostCommand(0, 0, 2);
    window.View().RunUpdateCycle();
    TPartTextEditF* own = ShownForm<TPartTextEditF>();
    ASSERT_NE(own, nullptr) << "a control's text opened no editor";
    EXPECT_EQ(ShownForm<TTextEditF>(), nullptr) << "the text editor opened on a control";
    EXPECT_EQ(own->Memo()->toPlainText(), QStringLiteral("Start"));
    own->Memo()->setPlainText(QStringLiteral("Go"));
    own->OKBtn()->click();
    EXPECT_EQ(button.Text, "Go");
    EXPECT_FALSE(own->isVisible());

    TObj& text = *new TObj(board, "Text", KindText, 0x8000);
    QzExeDM->LastAddedPart = &text;
    window.View().PostCommand(0, 0, 2);
    window.View().RunUpdateCycle();
    EXPECT_NE(ShownForm<TTextEditF>(), nullptr) << "a text part opened no text editor";
    EXPECT_EQ(ShownForm<TPartTextEditF>(), nullptr);

    window.View().Closing = true;
    BoardRunning = 0;
    DocumentPath.clear();
}

}  // namespace part_text_edit_test
}  // namespace tallisk
