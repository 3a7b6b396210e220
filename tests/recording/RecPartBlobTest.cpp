// Blobs of whole objects: a part's virtual file, a whole part and a page-order change, found again
// by the path from the board root.
#include <gtest/gtest.h>

#include <string>

#include "RecordingEnv.h"
#include "container/MemoryStream.h"
#include "imaging/Image.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace {

class RecPartBlobTest : public RecordingEnv {
protected:
    RecPartBlobTest() {
        group = new TObj(root.get(), "g", KindControl, 0);
        inner = new TObj(group, "in", KindControl, 0);
    }
    TObj* group = nullptr;
    TObj* inner = nullptr;
};

TEST_F(RecPartBlobTest, AVirtualFileGoesBackIntoTheSameStreamOfThePart) {
    Write("R/g/in!3", "before");
    TRecArrayData blob;
    {
        // The block closes the file before the test writes to the same stream again.
        TVFile file(&Container(), "R/g/in!3");
        blob.CaptureVirtualFile(*inner, "!3", file);
    }
    EXPECT_EQ(blob.kind, BlobFile);
    // The first word counts the 6 bytes of "before" plus the 8 of the text, the second the text
    // alone. A comma parts the path from the stream name.
    EXPECT_EQ(blob.ranges, (std::vector<std::int32_t>{6 + 8, 8}));
    EXPECT_EQ(std::string(blob.data.begin(), blob.data.end()), "beforeg/in/,!3");
    Write("R/g/in!3", "after, longer");
    EXPECT_TRUE(blob.ApplyVirtualFile(*root, nullptr));
    // The stream had grown to 13 bytes meanwhile, so applying must also cut off the old tail.
    EXPECT_EQ(Read("R/g/in!3"), "before");
}

TEST_F(RecPartBlobTest, AFileNameOutsideThePartsOwnStreamsIsRefused) {
    Write("R/g!0", "keep");
    // In turn: a name that climbs out of the part, a name with a slash, an empty name, no comma, a
    // path that starts above the root, and a part that does not exist.
    for (const char* text : {"g/in/,/../../g!0", "g/in/,!0/x", "g/in/,", "g/in/", "../g/,!0", "g/nope/,!0"}) {
        TRecArrayData blob;
        blob.kind = BlobFile;
        blob.ranges.emplace();
        // Puts the text behind the payload as a capture would, so that only its content can be the
        // cause of the refusal.
        blob.FinishWithText(std::string("new") + text, static_cast<std::int32_t>(std::string(text).size()),
                            false);
        (*blob.ranges)[1] = static_cast<std::int32_t>(std::string(text).size());
        EXPECT_FALSE(blob.ApplyVirtualFile(*root, nullptr)) << text;
    }
    EXPECT_EQ(Read("R/g!0"), "keep");
    // Range words that do not describe the payload apply nothing either.
    TRecArrayData bad;
    bad.kind = BlobFile;
    // The first word claims 100 bytes where the data holds 5.
    bad.ranges = std::vector<std::int32_t>{100, 5};
    bad.data = {'g', '/', ',', '!', '0'};
    EXPECT_FALSE(bad.ApplyVirtualFile(*root, nullptr));
}

TEST_F(RecPartBlobTest, PathsWalkDownFromTheStartPartByExactNames) {
    EXPECT_EQ(FindByBlobPath(*root, ""), root.get());
    EXPECT_EQ(FindByBlobPath(*root, "g/in/"), inner);
    EXPECT_EQ(FindByBlobPath(*root, "g/in"), inner);
    // Unlike variable names, part names are matched with their case, and ".." is no step upwards
    // but a name that no child has.
    EXPECT_EQ(FindByBlobPath(*root, "G/in/"), nullptr);
    EXPECT_EQ(FindByBlobPath(*root, "g/../g/"), nullptr);
}

TEST_F(RecPartBlobTest, APageOrderChangeListsFromToPositionAndEveryPage) {
    while (group->PageCount() < 3) group->InsertPage(group->PageCount(), "", group->NewPageId());
    // A position between two pages: the whole part is sent as the page's id and the fraction kept
    // behind it, so page 1 at 1.25 becomes its id followed by ".25".
    group->PagePos = 1.25;
    TRecArrayData blob;
    blob.CapturePageList(*group, 7, 0xFFFFF);
    std::string text;
    ASSERT_TRUE(blob.TrailingText(text));
    const std::string ids = std::to_string(group->GetPageId(0)) + "," + std::to_string(group->GetPageId(1)) +
                            "," + std::to_string(group->GetPageId(2));
    EXPECT_EQ(text, "7,1048575," + std::to_string(group->GetPageId(1)) + ".25," + ids);
    // This blob has no payload besides the text, so the text length is the full length.
    EXPECT_EQ(blob.ranges->at(0), static_cast<std::int32_t>(text.size()));
}

TEST_F(RecPartBlobTest, AWholePartIsSavedAsABoardOfItsOwn) {
    TRecArrayData blob;
    blob.CapturePart(nullptr, inner);
    std::string path;
    ASSERT_TRUE(blob.TrailingText(path));
    // The shown board is not this one: no path.
    EXPECT_EQ(path, "");
    ASSERT_GT(blob.data.size(), 0u);
    // The first range word limits the read to the saved part, which loads by itself as a root.
    const TObj loaded(TMemoryStream(std::string_view(reinterpret_cast<const char*>(blob.data.data()),
                                                     static_cast<std::size_t>(blob.ranges->at(0)))));
    EXPECT_EQ(loaded.Name, "in");

    TRecArrayData removed;
    // The arguments are the old and the new part. Without a new one there is nothing to save, and
    // both lengths are 0.
    removed.CapturePart(inner, nullptr);
    EXPECT_EQ(removed.ranges, (std::vector<std::int32_t>{0, 0}));
}

// A part received from a peer is added to the board, and the page list redraws its look.
TEST_F(RecPartBlobTest, AReceivedPartIsAddedAndThePageListHearsOfIt) {
    struct Shown : TMainWindowServicesNone {
        TObj* board = nullptr;
        TObj* OpenBoard() override { return board; }
    } shown;
    shown.board = root.get();
    struct Pages : TPageListServicesNone {
        bool Exists() override { return true; }
        void OnObjImageChanged(TObj& part, std::int32_t page) override { looks.emplace_back(&part, page); }
        std::vector<std::pair<TObj*, std::int32_t>> looks;
    } pages;
    // Installed before the capture, because the path is only written for a part of the shown
    // board.
    platform::SlotOf<TMainWindowServices>().installed = &shown;
    SetPageListServices(&pages);
    // The page to receive the part is named by its id, so the ids must exist before ApplyPart is
    // called.
    root->AssignPageIds();

    TRecArrayData blob;
    blob.CapturePart(nullptr, inner);
    // Takes the part off the board, so the child found later can only have been built from the
    // blob.
    inner->RemoveFromParent(-1, nullptr);
    inner = nullptr;
    ASSERT_TRUE(group->Children.empty());
    blob.ApplyPart(*root, root->GetPageId(root->CurPage), nullptr);
    ASSERT_EQ(group->Children.size(), 1u);
    TObj* received = group->Children.front().get();
    EXPECT_EQ(received->Name, "in");
    // Exactly one report is expected, with page -1 since the whole part is new and not one page of
    // it.
    EXPECT_EQ(pages.looks, (std::vector<std::pair<TObj*, std::int32_t>>{{received, -1}}));

    SetPageListServices(nullptr);
    platform::SlotOf<TMainWindowServices>().installed = nullptr;
}

// Notes the image changes the hub is told of.
class ImageNotes final : public TChangeHubNone {
public:
    std::vector<std::pair<TObj*, std::int32_t>> images;
    void NotifyObjImageChanged(TObj& part, const TImg& /*image*/, std::int32_t page, TObj* /*source*/,
                               const TImg* /*oldImage*/) override {
        images.emplace_back(&part, page);
    }
};

TEST_F(RecPartBlobTest, AnImageForAPartWithoutPicturesStillReachesTheHub) {
    while (inner->PageCount() < 2) inner->InsertPage(inner->PageCount(), "", inner->NewPageId());
    // The part gets the size of the image, 4 x 3.
    inner->Width = 4;
    inner->Height = 3;
    TImg image(4, 3);
    image.Fill(0xFF102030u);
    TRecArrayData blob;
    blob.CaptureImage(*inner, image, 1);
    ASSERT_EQ(blob.ranges->size(), 3u);
    // The length of the path "g/in/"; the word after it is the page number.
    EXPECT_EQ(blob.ranges->at(1), 5);
    EXPECT_EQ(blob.ranges->at(2), 1);

    ImageNotes notes;
    // Installed after the capture, so the notes hold only what applying reports.
    platform::SlotOf<TChangeHub>().installed = &notes;
    blob.ApplyImage(*root, inner->GetPageId(1), nullptr);
    blob.ApplyImage(*root, 0x7FFFF, nullptr);  // no page of that id
    platform::SlotOf<TChangeHub>().installed = nullptr;
    // The unknown page id must add no note, which leaves the one for page 1.
    EXPECT_EQ(notes.images, (std::vector<std::pair<TObj*, std::int32_t>>{{inner, 1}}));
}

}  // namespace
}  // namespace tallisk::test
