#include <gtest/gtest.h>

#include <QTextEdit>

#include "kinds/TextObjData.h"
#include "kinds/forms/TextEditF.h"
#include "mainwindow/TextEditorLink.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

TEST(TextEditorLink, OpensOnAPartAndTheCloseCommandAppliesAndHides) {
    platform::HeadlessUi ui;
    RegisterTextKind();
    {
        TObj board(nullptr, "R", KindControl, 0);
        TObj* part = new TObj(&board, "t", KindText, 0);
        part->SetText("old");
        TTextEditorLink link;
        link.ApplyTextEdit(false);  // no editor yet: nothing happens
        link.OpenTextEditorFor(&board, *part, IntRect{10, 10, 110, 60});
        ASSERT_NE(link.GlobalEditor(), nullptr);
        EXPECT_TRUE(link.GlobalEditor()->isVisible());
        link.GlobalEditor()->RichEdit()->selectAll();
        link.GlobalEditor()->RichEdit()->insertPlainText(QStringLiteral("new"));
        link.OpenTextEditor(0, *part);  // command 16
        link.ApplyTextEdit(false);      // command 68
        EXPECT_FALSE(link.GlobalEditor()->isVisible());
        EXPECT_EQ(part->Text, "new");
    }
    UnregisterKindData(KindText);
}

}  // namespace
}  // namespace tallisk
