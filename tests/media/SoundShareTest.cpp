// A sound edited in the waveform editor on a shared board: the joined board gets the new sound,
// and the edit stays one undo step although the closing editor sends the part once more.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "MediaEnv.h"
#include "NetEnv.h"
#include "media/Soundobjdata.h"
#include "media/forms/SoundEdit.h"
#include "run/SimMain.h"

namespace tallisk::test {
namespace {

class SoundShareTest : public NetEnv {
protected:
    SoundShareTest() : port(FreeNetPort(48600)), server(port), client(port + 10) {
        RegisterSoundKind();
        auto* sound = new TObj(&server.board, "Sound", KindSound, 0);
        media.PutRaw16(*SoundDataOf(*sound)->Stream(), std::vector<std::int16_t>(4410, 4000));
    }
    ~SoundShareTest() override { UnregisterSoundKind(); }

    static std::string SoundBytes(NetSide& side) {
        TObj* sound = side.board.FindByPath("R/Sound");
        TSoundObjData* data = sound ? SoundDataOf(*sound) : nullptr;
        return data && data->Stream() ? MediaEnv::Contents(*data->Stream()) : std::string();
    }
    // The user's edit on the server: the editor on the part, an edit or none, OK.
    bool EditOnServer(bool silence) {
        server.Use();
        ++engine.SimTime;
        TSoundEditF editor;
        editor.SetObj(server.board.FindByPath("R/Sound"));
        editor.show();
        QApplication::processEvents();
        if (silence) editor.RunEdit(editor.DownToZeroBtn);
        editor.OkBtnClick();
        QApplication::processEvents();
        return editor.Committed && !editor.isVisible();
    }
    bool SameSound() {
        const std::string mine = SoundBytes(server);
        return !mine.empty() && SoundBytes(client) == mine;
    }

    MediaEnv media;
    TSimMainF engine;
    std::int32_t port;
    NetSide server, client;
};

TEST_F(SoundShareTest, AnEditReachesTheJoinedBoardAndUndoesInOneStep) {
    ASSERT_TRUE(Serve(server));
    // Committed once unchanged, the stream holds the coded sound the undo comes back to.
    ASSERT_TRUE(EditOnServer(false));
    const std::string original = SoundBytes(server);
    client.JoinAt(server, server.Net().JoinCode());
    ASSERT_TRUE(TickUntil([&] { return client.Net().IsClientConnected() && SameSound(); }, server, client))
        << "the joined board did not get the sound";

    ASSERT_TRUE(EditOnServer(true));
    const std::string silenced = SoundBytes(server);
    ASSERT_TRUE(silenced != original) << "the edit did not change the sound";
    ASSERT_TRUE(TickUntil([&] { return SameSound(); }, server, client)) << "the peer kept the old sound";

    // One undo takes the whole edit back, here and on the peer.
    server.Use();
    hub->RequestUndo();
    hub->DispatchUndoRequest();
    EXPECT_TRUE(SoundBytes(server) == original) << "the first undo did not bring the sound back";
    EXPECT_TRUE(TickUntil([&] { return SameSound(); }, server, client)) << "the undo did not reach the peer";
}

}  // namespace
}  // namespace tallisk::test
