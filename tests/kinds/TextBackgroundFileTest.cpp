// Background pictures of text parts read from files, their thumbnail child, and OK handing the
// child the records name over to the part.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "TextPartEnv.h"
#include "common/TextHelpers.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "kinds/Kinds.h"
#include "kinds/TextBackgroundFile.h"
#include "kinds/TextDialogsApply.h"
#include "parts/Services.h"
#include "platform/Codec.h"

namespace tallisk::test {
namespace {

class TextBackgroundFileTest : public TextPartEnv {
protected:
    TextBackgroundFileTest() {
        RegisterImageKind();
        std::filesystem::create_directories(folder_);
    }
    ~TextBackgroundFileTest() override {
        UnregisterKindData(KindImage);
        std::filesystem::remove_all(folder_);
    }
    // A w x h picture of one colour saved as PNG; its path.
    std::string Png(const std::string& name, std::int32_t w, std::int32_t h, std::uint32_t colour) {
        TImg image(w, h);
        image.Fill(colour);
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(image.SavePngFile(path, true));
        return path;
    }
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    // A folder of each test's own: tests run side by side, also those of other checkouts.
    std::string folder_ = platform::SystemTempFolder() + "/tallisk-background-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                          std::to_string(::getpid());
};

TEST_F(TextBackgroundFileTest, APictureBecomesAnImagePartNamedAfterTheFile) {
    const std::string path = Png("Sky.png", 40, 20, 0xFF0000FFu);
    std::unique_ptr<TObj> loaded = LoadBackgroundFile(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Kind, KindImage);
    EXPECT_EQ(loaded->Name, "Sky");
    EXPECT_EQ(loaded->Width, 40);
    EXPECT_EQ(loaded->Height, 20);
    EXPECT_TRUE(ui.boxes.Texts().empty());
}

TEST_F(TextBackgroundFileTest, WhatCannotBeReadIsShownAndGivesNothing) {
    struct Case {
        const char* name;
        const char* shown;  // the first line of the error box
    };
    const Case cases[] = {
        {"broken.png", "PNGﾌｧｲﾙ"},
        {"broken.bmp", "BMPﾌｧｲﾙ"},
        {"broken.jpg", "JPEGﾌｧｲﾙ"},  // neither a board nor a picture
        {"notes.txt", "ﾌｧｲﾙ"},
    };
    for (const Case& c : cases) {
        ui.boxes.Clear();
        const std::string path = File(c.name, "not a picture");
        EXPECT_EQ(LoadBackgroundFile(path), nullptr) << c.name;
        ASSERT_EQ(ui.boxes.Texts().size(), 1u) << c.name;
        EXPECT_EQ(ui.boxes.Texts()[0],
                  std::string(c.shown) + "\r" + path + "\rの読み込みｴﾗｰが発生しました。");
    }
}

// A board document loaded as a background keeps its import ban and its password, as the import does.
class ScriptedBackgroundLock final : public TBackgroundBoardLock {
public:
    ScriptedBackgroundLock() { platform::SlotOf<TBackgroundBoardLock>().installed = this; }
    ~ScriptedBackgroundLock() override { platform::SlotOf<TBackgroundBoardLock>().installed = nullptr; }
    bool UnlockBoard(TObj&) override {
        ++asked;
        return unlocks;
    }
    bool unlocks = false;
    int asked = 0;
};

TEST_F(TextBackgroundFileTest, ABoardKeepsItsImportBanAndItsPassword) {
    const auto board = [&](const std::string& name, std::uint32_t options) {
        auto lesson = std::make_unique<TObj>(nullptr, "Lesson", KindImage, -1);
        lesson->SetSize(40, 30, nullptr);
        new TObj(lesson.get(), "Inner", KindControl, 0x8000);
        lesson->PFile->Header.SetBoardOptions(lesson->PFile->Header.BoardOptions() | options);
        if (options & (1u << 24)) {
            const char secret[] = "digest";
            std::copy(secret, secret + sizeof secret, lesson->PFile->Header.RunPassword());
        }
        const std::string path = File(name, "");
        EXPECT_EQ(lesson->SaveAsImageBoard(path), 0);
        return path;
    };
    const auto isBoard = [](const std::unique_ptr<TObj>& loaded) {
        return loaded && loaded->FindChildByPath("Inner") != nullptr;
    };
    EXPECT_TRUE(isBoard(LoadBackgroundFile(board("open.jpeg", 0))));

    // Import forbidden: only the board's picture.
    const std::unique_ptr<TObj> banned = LoadBackgroundFile(board("banned.jpeg", 1u << 28));
    ASSERT_NE(banned, nullptr);
    EXPECT_FALSE(isBoard(banned)) << "a board that forbids import came in whole";

    // A password: the board comes in only once unlocked.
    const std::string locked = board("locked.jpeg", 1u << 24);
    EXPECT_EQ(LoadBackgroundFile(locked), nullptr) << "nothing can unlock it without the lock's question";
    ScriptedBackgroundLock lock;
    EXPECT_EQ(LoadBackgroundFile(locked), nullptr);
    EXPECT_EQ(lock.asked, 1);
    lock.unlocks = true;
    EXPECT_TRUE(isBoard(LoadBackgroundFile(locked)));
}

TEST_F(TextBackgroundFileTest, TheChildIsALockedLocalThumbnailAtTheBottomEdge) {
    part->SetSize(200, 80, nullptr);
    std::unique_ptr<TObj> loaded = LoadBackgroundFile(Png("Sky.png", 64, 16, 0xFF0000FFu));
    ASSERT_NE(loaded, nullptr);
    TObj* child = AddBackgroundChild(*part, *loaded, part->Height);
    ASSERT_EQ(part->Children.size(), 1u);
    EXPECT_EQ(part->Children[0].get(), child);
    EXPECT_EQ(child->Name, "Sky");
    EXPECT_DOUBLE_EQ(child->X, 0);
    EXPECT_DOUBLE_EQ(child->Y, -40);
    EXPECT_DOUBLE_EQ(child->GetScaleX(), 0.5);
    EXPECT_DOUBLE_EQ(child->GetScaleY(), 2);
    EXPECT_TRUE(child->Local);
    EXPECT_TRUE(child->Lock);
    EXPECT_EQ(child->Settings.Bytes[6] & 0x0F, 4);
}

// A board read back and written again with no change stores the same: the thumbnail's page is
// stored as it reads back.
TEST_F(TextBackgroundFileTest, TheThumbnailsPageReadsBackAsItWasStored) {
    part->SetSize(200, 80, nullptr);
    std::unique_ptr<TObj> loaded = LoadBackgroundFile(Png("Sky.png", 64, 16, 0xFF0000FFu));
    ASSERT_NE(loaded, nullptr);
    TObj* child = AddBackgroundChild(*part, *loaded, part->Height);
    ASSERT_EQ(child->PageCount(), 1);
    const std::string stored = child->PageList[0].Text;
    TMemoryStream stream;
    ASSERT_EQ(root->SaveToStream(stream, 100), 0);
    TObj reread(stream);
    const TObj* text = reread.FindChildByPath("t");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->Children.size(), 1u);
    const TObj& again = *text->Children[0];
    ASSERT_EQ(again.PageCount(), 1);
    EXPECT_EQ(again.PageList[0].Text, stored);
    EXPECT_EQ(again.GetPageName(0), "");
}

// Keeps the parts the change hub was told about.
class CountingHub final : public TChangeHubNone {
public:
    int replaced = 0;
    std::size_t oldChildren = 0;
    void NotifyObjReplaced(TObj* oldPart, TObj* /*part*/, std::int32_t /*page*/, TObj* /*source*/) override {
        ++replaced;
        oldChildren = oldPart ? oldPart->Children.size() : 0;
    }
};

TEST_F(TextBackgroundFileTest, OkBringsTheNamedBackgroundOverOnceAsOneChange) {
    CountingHub hub;
    SetChangeHub(&hub);
    part->SetSize(200, 80, nullptr);
    auto edited = std::make_unique<TObj>(nullptr, *part, false, -1);
    std::unique_ptr<TObj> loaded = LoadBackgroundFile(Png("Sky.png", 8, 8, 0xFF00FF00u));
    ASSERT_NE(loaded, nullptr);
    AddBackgroundChild(*edited, *loaded, part->Height);
    AddBackgroundChild(*edited, *loaded, part->Height);  // loaded twice, used once
    ASSERT_EQ(edited->Children.size(), 2u);
    TTextBkColorData page0;
    page0.BkType = static_cast<std::int32_t>(0xFF000000u) | 3;
    page0.BkName = platform::Utf8ToUtf16(edited->Children[1]->Name);
    TTextBkColorData other;

    ApplyFrameDialog(*part, edited.get(), page0, other, false, false);
    ASSERT_EQ(part->Children.size(), 1u);
    EXPECT_EQ(part->Children[0]->Name, edited->Children[1]->Name);
    EXPECT_EQ(hub.replaced, 1);
    EXPECT_EQ(hub.oldChildren, 0u) << "undo gives back the part without the child";
    ASSERT_NE(Data().Page0Frame, nullptr);
    EXPECT_EQ(Data().Page0Frame->BkName, page0.BkName);

    // The part has it now, also under another case: nothing is copied again.
    part->Children[0]->Rename(LowerAscii(part->Children[0]->Name), false);
    ApplyFrameDialog(*part, edited.get(), page0, other, false, false);
    EXPECT_EQ(part->Children.size(), 1u);
    SetChangeHub(nullptr);
}

}  // namespace
}  // namespace tallisk::test
