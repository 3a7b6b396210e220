// The real program talks to a device on a serial port: a pseudo terminal stands for the device.  A
// pupil's click on a button sends a byte through an execution part in serial mode, and the bytes
// the device sends show in that part's data lines, as the saved board tells.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QProcess>
#include <QThread>
#include <string>
#include <vector>

#include "RealWindowEnv.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk {
namespace real_serial_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

// The device end of a pseudo terminal; the program opens the other end by its name.
class FakeDevice {
public:
    FakeDevice() {
        int port = -1;
        if (::openpty(&device_, &port, nullptr, nullptr, nullptr) != 0) return;
        name_ = ::ttyname(port);
        // Raw bytes both ways; the program's end stays open here too, so the device never hangs up.
        termios raw{};
        ::tcgetattr(port, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(port, TCSANOW, &raw);
        port_ = port;
        ::fcntl(device_, F_SETFL, ::fcntl(device_, F_GETFL) | O_NONBLOCK);
    }
    ~FakeDevice() {
        if (device_ >= 0) ::close(device_);
        if (port_ >= 0) ::close(port_);
    }
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;
    const std::string& Name() const { return name_; }
    bool Send(const std::string& bytes) {
        return ::write(device_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // What the program wrote so far.
    std::string Received() {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(device_, buffer, sizeof buffer);
            if (n <= 0) break;
            received_.append(buffer, static_cast<std::size_t>(n));
        }
        return received_;
    }

private:
    int device_ = -1, port_ = -1;
    std::string name_, received_;
};

class RealSerialTest : public test::RealWindowTest {
protected:
    RealSerialTest() { RegisterExeKind(); }
    ~RealSerialTest() override { UnregisterKindData(KindExe); }
    static int ClientX(double x) { return kBoardWidth / 2 + static_cast<int>(x); }
    static int ClientY(double y) { return kBoardHeight / 2 - static_cast<int>(y); }
};

TEST_F(RealSerialTest, AClickSendsAByteAndTheDevicesBytesArriveInThePartsDataLines) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    FakeDevice device;
    ASSERT_FALSE(device.Name().empty()) << "no pseudo terminal";
    const std::string path = env_.Folder() + "/serial.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "serial";
        // The port opens while the part shows a page above 0.
        TObj* port = new TObj(board.get(), "Port", KindExe, 0);
        port->Width = port->Height = 64;
        port->X = 200;
        port->ApplyX(false, nullptr);
        port->PageList.emplace_back();
        port->CurPage = 1;
        port->PagePos = 1;
        // The script names the device, as a teacher's board would.
        port->ExprSource = "_USBDevice$ = \"" + device.Name() + ":9600\";";
        TObj* button =
            test::WindowTestEnv::AddPicture(*board, "Button", test::Solid(80, 60, 0xFF2040C0u), -150, 0);
        button->Settings.MouseByte() = 1;
        // 65 is "A".
        button->ExprSource = "if (@mouseclick) { @Port@t = 65; }";
        test::CompileBoard(*board);
        ASSERT_FALSE(button->CodeList.empty());
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    int x = 0, y = 0, width = 0, height = 0;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, x, y, width, height));
    // The board asks before it opens a port.
    const std::string ask = AwaitWindow("^確認$", 10000);
    if (ask.empty()) KeepScreenshot("serial-no-question");
    ASSERT_FALSE(ask.empty()) << "the board did not ask to open the port (see serial-no-question)";
    Key(QString::fromStdString(ask), "Return");
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^確認$", 200).empty(); }, 5000));

    const QString id = QString::fromStdString(window);
    QThread::msleep(300);
    ASSERT_TRUE(Click(id, ClientX(-150), ClientY(0)));
    EXPECT_TRUE(test::WaitFor([&] { return device.Received() == "A"; }, 5000))
        << "the device got \"" << device.Received() << "\"";

    ASSERT_TRUE(device.Send(std::string("\x01\x7F\xFF", 3)));
    QThread::msleep(1000);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* port = saved.FindChildByPath("Port");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->DataList, (std::vector<std::string>{"3", "1", "127", "255"}));
}

}  // namespace real_serial_test
}  // namespace tallisk
