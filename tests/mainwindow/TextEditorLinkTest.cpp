/*
 * Drives the link between a text part and the one floating editor, using headless windows. A part
 * is opened in the editor, the text or look is changed there, and applying writes it back to the
 * part and hides the editor. The second test also installs a drawing-module service that supplies
 * the default text part. The text kind has to be registered before a text part is created and
 * removed only after the last one is gone.
 */
#include <gtest/gtest.h>

#include <QTextEdit>

#include "TempBlockCache.h"
#include "kinds/TextObjData.h"
#include "kinds/forms/TextEditF.h"
#include "mainwindow/TextEditorLink.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

TEST(TextEditorLink, OpensOnAPartAndTheCloseCommandAppliesAndHides) {
    platform::HeadlessUi ui;
    RegisterTextKind();
    {
        // The board owns the part made with new below. The inner block destroys both, and the
        // link, before the kind is unregistered.
        TObj board(nullptr, "R", KindControl, 0);
        TObj* part = new TObj(&board, "t", KindText, 0);
        part->SetText("old");
        TTextEditorLink link;
        link.ApplyTextEdit(false);  // no editor yet: nothing happens
        link.OpenTextEditorFor(&board, *part, IntRect{10, 10, 110, 60});
        ASSERT_NE(link.GlobalEditor(), nullptr);
        EXPECT_TRUE(link.GlobalEditor()->isVisible());
        // With everything selected the inserted text replaces the old one instead of being added
        // to it.
        link.GlobalEditor()->RichEdit()->selectAll();
        link.GlobalEditor()->RichEdit()->insertPlainText(QStringLiteral("new"));
        // Opening the part that is already being edited must not load its text again, or the typed
        // "new" would be lost before it is applied.
        link.OpenTextEditor(0, *part);  // command 16
        link.ApplyTextEdit(false);      // command 68
        EXPECT_FALSE(link.GlobalEditor()->isVisible());
        EXPECT_EQ(part->Text, "new");
    }
    UnregisterKindData(KindText);
}

// The drawing module's style source: its default text part is the one asked for without a board.
class DefaultTextPart final : public TDrawingModuleServicesNone {
public:
    TObj* model = nullptr;
    // Answers only the question without a board, so a look that reaches the part can only have
    // come from the model.
    TObj* FindTextStyleSource(TObj* board, std::int32_t, TObj*) override { return board ? nullptr : model; }
};

TEST(TextEditorLink, TheClearButtonGivesThePartTheDefaultTextPartsLook) {
    platform::HeadlessUi ui;
    RegisterTextKind();
    {
        test::TempBlockCache cache(platform::SystemTempFolder() + "/tallisk-editor-link-test");
        TObj model(nullptr, "Text", KindText, 0);
        model.SetText("TEXT");
        auto& modelData = *dynamic_cast<TTextObjData*>(model.KindData.get());
        // A new text part is not given this frame here, so frame type 2 on the part later proves
        // that the look was taken over.
        modelData.Page0Frame = std::make_unique<TTextBkColorData>();
        modelData.Page0Frame->FrameType = 2;
        modelData.Save(nullptr);
        DefaultTextPart tools;
        tools.model = &model;
        SetDrawingModuleServices(&tools);
        TObj board(nullptr, "R", KindControl, 0);
        TObj* part = new TObj(&board, "t", KindText, 0);
        part->SetText("mine");
        TTextEditorLink link;
        link.OpenTextEditorFor(&board, *part, IntRect{10, 10, 110, 60});
        link.GlobalEditor()->ClearAttributes();
        auto& data = *dynamic_cast<TTextObjData*>(part->KindData.get());
        ASSERT_NE(data.Page0Frame, nullptr);
        EXPECT_EQ(data.Page0Frame->FrameType, 2);
        // Only the look is taken from the default part; its "TEXT" must not replace the part's own
        // words.
        EXPECT_EQ(part->Text, "mine");
        link.ApplyTextEdit(false);
        // The service is a local object known by its address, so it is withdrawn before the block
        // destroys it.
        SetDrawingModuleServices(nullptr);
    }
    UnregisterKindData(KindText);
}

}  // namespace
}  // namespace tallisk
