#pragma once
// What the file tests share: recorded message boxes, a block cache in a folder of the test's own,
// boards of a given size and a change hub that writes down what it was told, in order.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TempBlockCache.h"
#include "files/AddOrReplace.h"
#include "common/Password.h"
#include "files/BoardLock.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"
#include "tables/TableObjData.h"

namespace tallisk::test {

class WrittenHub final : public TChangeHubNone {
public:
    std::vector<std::string> log;
    void NotifyObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t, TObj*) override {
        log.push_back("replaced " + Name(oldPart) + " " + Name(newPart));
    }
    void RecordParentChildUndo(TObj& part, TObj*) override { log.push_back("placements " + part.Name); }
    void NotifyParentChildChanged(TObj& part, TObj*) override { log.push_back("moved " + part.Name); }

private:
    static std::string Name(const TObj* part) { return part ? part->Name : "-"; }
};

// The board lock's question, answered with `answer` (empty: the user gives up).
class ScriptedLock final : public TBoardLockPromptNone {
public:
    ScriptedLock() { platform::SlotOf<TBoardLockPrompt>().installed = this; }
    ~ScriptedLock() override { platform::SlotOf<TBoardLockPrompt>().installed = nullptr; }
    bool AskPassword(const TBoardLockQuestion& question) override {
        titles.push_back(question.Title);
        return !answer.empty() && CheckBoardPassword(answer, question.Stored);
    }
    std::string answer;
    std::vector<std::string> titles;
};

// The open board of the request is `board`, shown whole at scale 1 in a window of its size: the window
// point (width / 2, height / 2) is the board's centre.
inline void ShowWhole(TAddOrReplaceRequest& request, TObj& board) {
    request.Board = &board;
    request.View.OriginX = -(board.Width / 2);
    request.View.OriginY = -(board.Height / 2);
}

class FilesEnv : public ::testing::Test {
protected:
    FilesEnv() {
        std::string pattern = platform::SystemTempFolder() + "/tallisk-files-XXXXXX";
        if (::mkdtemp(pattern.data())) folder = pattern;
        cache_ = std::make_unique<TempBlockCache>(folder);
        SetChangeHub(&hub);
        RegisterImageKind();
        RegisterTextKind();
        RegisterDrawnKinds();
        RegisterExeKind();
        RegisterTableKind();
    }
    ~FilesEnv() override {
        UnregisterDrawnKinds();
        for (const std::int32_t kind : {KindImage, KindImage8, KindText, KindExe, KindTable})
            UnregisterKindData(kind);
        SetChangeHub(nullptr);
        cache_.reset();
        if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
    }

    static std::unique_ptr<TObj> NewBoard(std::int32_t width, std::int32_t height, std::int32_t pages = 1) {
        auto board = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        board->Width = width;
        board->Height = height;
        while (board->PageCount() < pages) board->InsertPage(board->PageCount(), "", -1);
        return board;
    }
    // A part of the kind and size under the parent on its current page (or a free part).
    static TObj& NewPart(TObj* parent, const std::string& name, std::int8_t kind, std::int32_t width,
                         std::int32_t height) {
        TObj& part = *new TObj(parent, name, kind, 0x8000);
        part.Width = width;
        part.Height = height;
        return part;
    }

    platform::HeadlessUi ui;
    WrittenHub hub;
    std::string folder;

private:
    std::unique_ptr<TempBlockCache> cache_;
};

}  // namespace tallisk::test
