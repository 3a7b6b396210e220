// Serial ports of execution parts, on pseudo-terminal pairs: the part's end opens like a device,
// the test's end plays the device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "common/FormServices.h"
#include "kinds/ExeObjData.h"
#include "kinds/Kinds.h"
#include "net/USBComm.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/SerialPort.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {
namespace {

// Owns both ends of a pseudo-terminal. The test writes and reads on `master`; the port under test
// opens `path`. `slave` is held open too, so that the terminal outlives a closed port and its
// settings can be read.
class Device {
public:
    Device() {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        // The device's end passes bytes as they are.
        termios raw{};
        ::tcgetattr(master, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(master, TCSANOW, &raw);
    }
    ~Device() {
        CloseMaster();
        if (slave >= 0) ::close(slave);
    }
    void CloseMaster() {
        if (master >= 0) ::close(master);
        // Resetting the handle keeps the destructor from closing it again after a test has played
        // an unplugged device.
        master = -1;
    }
    void Send(const std::string& bytes) {
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    }
    std::string Received() {
        std::string all;
        char buffer[8192];
        // The master does not block, so the loop ends with a read error once all is taken. An
        // empty string means that nothing was sent.
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            all.append(buffer, static_cast<std::size_t>(n));
        return all;
    }
    int master = -1, slave = -1;
    std::string path;
};

// Scripts of the parts, as the data event would run them.
class ScriptedMachine final : public TMachineServicesNone {
public:
    std::function<void(TObj&)> onData;
    void RunCode(TObj& part, std::int32_t, TObj*, std::int32_t event) override {
        // 14 is the event number that Part registers below; any other event is ignored, as is this
        // one while no script is set.
        if (event == 14 && onData) onData(part);
    }
};

class SerialTest : public ::testing::Test {
protected:
    SerialTest() {
        RegisterExeKind();
        board = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        // The board is looked up through the fixture at each call, not kept as a pointer.
        serial.OpenBoard = [this] { return board.get(); };
        services.Install<TMachineServices>(machine);
    }
    TObj& Part(const std::string& name) {
        TObj* part = new TObj(board.get(), name, KindExe, 0);
        part->CreateKindData();
        // The part's own data event, as a compiled script registers it.
        part->Referrers.push_back({14, part, 0});
        return *part;
    }
    // Only for parts made by Part, whose CreateKindData fills KindData; the result of the cast is
    // used unchecked.
    TExeObjData& Data(TObj& part) { return *dynamic_cast<TExeObjData*>(part.KindData.get()); }
    // The text is a decimal number standing for one byte. It is only queued here and reaches the
    // device with the next ServiceStep.
    void Send(TObj& part, const std::string& text) {
        part.Text = text;
        serial.QueueTextByte(part);
    }

    platform::HeadlessUi ui;
    platform::ServiceInstallations services;
    ScriptedMachine machine;
    std::unique_ptr<TObj> board;
    // Declared last and so destroyed first, while the board it asks for still exists.
    TUSBCommF serial;
};

TEST(SerialPortTextTest, ThePortTextNamesDeviceRateAndKey) {
    // A name without a leading slash gets /dev/ in front. The rate follows the colon, and becomes
    // 0 when it is missing, no number or negative. The key is what follows the comma; without a
    // comma it is the text after the colon, and without a colon the whole text.
    struct Case {
        const char* text;
        const char* device;
        std::int32_t baud;
        const char* key;
    } cases[] = {
        {"ttyUSB0:9600", "/dev/ttyUSB0", 9600, "9600"},
        {"ttyUSB0", "/dev/ttyUSB0", 0, "ttyUSB0"},
        {"/dev/ttyACM1:115200,arm", "/dev/ttyACM1", 115200, "arm"},
        {"ttyS0:fast", "/dev/ttyS0", 0, "fast"},
        {"ttyS0:-5,k", "/dev/ttyS0", 0, "k"},
    };
    for (const Case& c : cases) {
        const TSerialPortText split = SplitSerialPortText(c.text);
        EXPECT_EQ(split.Device, c.device) << c.text;
        EXPECT_EQ(split.Baud, c.baud) << c.text;
        EXPECT_EQ(split.Key, c.key) << c.text;
    }
}

TEST_F(SerialTest, APortOpensAt8N1AndIsSharedUntilTheLastPartCloses) {
    Device device;
    ASSERT_FALSE(device.path.empty());
    TObj& a = Part("a");
    TObj& b = Part("b");
    a.DataList = {"old"};
    serial.OpenPort(a, device.path + ":9600");
    // Opening resets the part: -1 in its text, and a single empty line in place of the old data.
    EXPECT_EQ(a.Text, "-1");
    EXPECT_EQ(a.DataList, std::vector<std::string>{""});
    ASSERT_GE(Data(a).PortHandle, 0);
    ASSERT_EQ(serial.Ports().size(), 1u);
    EXPECT_EQ(serial.Ports()[0].Key, "9600");
    termios settings{};
    // The slave is the same terminal as the opened port, so the settings the port made can be read
    // from it.
    ASSERT_EQ(::tcgetattr(device.slave, &settings), 0);
    EXPECT_EQ(::cfgetospeed(&settings), B9600);
    // The mask picks data size, parity and stop bits. CS8 alone means eight bits, no parity and
    // one stop bit.
    EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));

    serial.OpenPort(b, device.path + ":9600");
    EXPECT_EQ(Data(b).PortHandle, Data(a).PortHandle);
    serial.ClosePort(a);
    EXPECT_EQ(Data(a).PortHandle, -1);
    // 66 is the letter B. It arrives only if the handle that both parts shared is still open after
    // the first part gave it up.
    Send(b, "66");
    serial.ServiceStep();
    EXPECT_EQ(device.Received(), "B") << "closing one part closed the port of the other";
    serial.ClosePort(b);
    EXPECT_FALSE(serial.Exists());
}

TEST_F(SerialTest, TheSameKeyOnAnotherDeviceOpensThatDevice) {
    Device one, two;
    TObj& a = Part("a");
    TObj& b = Part("b");
    serial.OpenPort(a, one.path + ":9600");
    // Both texts give the key 9600, so sharing by key alone would send b's byte to the first
    // device.
    serial.OpenPort(b, two.path + ":9600");
    EXPECT_NE(Data(a).PortHandle, Data(b).PortHandle);
    Send(b, "67");
    serial.ServiceStep();
    EXPECT_EQ(one.Received(), "");
    EXPECT_EQ(two.Received(), "C");
}

TEST_F(SerialTest, TheTextSendsItsLowByteAndTooMuchPendingIsDropped) {
    Device device;
    TObj& part = Part("p");
    serial.OpenPort(part, device.path);
    // 65 is A; 321 is 256 + 65, so its low byte is A again; -5 and x queue nothing; 10 is a line
    // feed.
    for (const char* text : {"65", "321", "-5", "x", "10"}) Send(part, text);
    EXPECT_EQ(Data(part).PendingOutput, "AA\n");
    serial.ServiceStep();
    EXPECT_EQ(device.Received(), "AA\n");
    EXPECT_EQ(Data(part).PendingOutput, "");

    // 70000 waiting bytes are too many: all of them are dropped, none is written, and the part's
    // text becomes -2.
    Data(part).PendingOutput.assign(70000, 'z');
    serial.ServiceStep();
    EXPECT_EQ(part.Text, "-2");
    EXPECT_EQ(Data(part).PendingOutput, "");
    EXPECT_EQ(device.Received(), "");
}

TEST_F(SerialTest, ArrivingBytesBecomeLinesThatTheScriptTakes) {
    Device device;
    TObj& part = Part("p");
    serial.OpenPort(part, device.path);
    device.Send("\x01\x02\x03\x04\x05");
    serial.ServiceStep();
    EXPECT_EQ(part.DataList, (std::vector<std::string>{"5", "1", "2", "3", "4", "5"}));

    // The script takes all but the last two: the oldest go.
    machine.onData = [](TObj& p) { p.DataList[0] = "2"; };
    device.Send("\x06");
    serial.ServiceStep();
    EXPECT_EQ(part.DataList, (std::vector<std::string>{"2", "5", "6"}));

    // At most 4096 bytes a tick; the rest comes on the next ticks.
    machine.onData = nullptr;
    part.DataList = {"0"};
    device.Send(std::string(5000, '\x07'));
    std::size_t before = 1;
    // 5000 bytes need at least two ticks, such as 4096 and then 904. With the count line the list
    // ends at 5001 lines.
    for (int tick = 0; tick < 10 && part.DataList.size() < 5001; ++tick) {
        serial.ServiceStep();
        EXPECT_LE(part.DataList.size() - before, 4096u);
        before = part.DataList.size();
    }
    EXPECT_EQ(part.DataList.size(), 5001u);
    EXPECT_EQ(part.DataList[0], "5000");
}

TEST_F(SerialTest, ACountBeyondTheLinesTheScriptHasKeepsThemAll) {
    TObj& part = Part("p");
    // Only two values are there. The counts are larger than that, the largest 64-bit signed
    // number, and one that no 64-bit number holds; none may remove a value or be rewritten.
    for (const char* count : {"7", "9223372036854775807", "99999999999999999999"}) {
        machine.onData = [&](TObj& p) { p.DataList[0] = count; };
        part.DataList = {"0"};
        TUSBCommF::DeliverBytes(part, reinterpret_cast<const std::uint8_t*>("\x01\x02"), 2);
        EXPECT_EQ(part.DataList, (std::vector<std::string>{count, "1", "2"})) << count;
    }
}

TEST_F(SerialTest, UnreadValuesBeyondTheLimitAreRefused) {
    Device device;
    TObj& part = Part("p");
    serial.OpenPort(part, device.path);
    // The count line and 65535 unread values. Two more bytes would go past the limit, so the list
    // keeps its size and the text becomes -3.
    part.DataList.assign(65536, "1");
    part.DataList[0] = "65535";
    device.Send("\x09\x09");
    serial.ServiceStep();
    EXPECT_EQ(part.Text, "-3");
    EXPECT_EQ(part.DataList.size(), 65536u);
}

TEST_F(SerialTest, OnlyTerminalsOpenAndAVanishedDeviceIsSkipped) {
    const std::string fifo = "/tmp/tallisk-serial-fifo-" + std::to_string(::getpid());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A character device that is no terminal, a plain file and a FIFO. The process number in the
    // FIFO's name keeps test runs apart.
    for (const std::string& name : {std::string("/dev/null"), std::string("/etc/hostname"), fifo}) {
        EXPECT_FALSE(platform::IsSerialDevice(name)) << name;
        EXPECT_EQ(platform::OpenSerialPort(name, 9600, nullptr), nullptr) << name;
        TObj& part = Part("p" + std::to_string(serial.Ports().size()));
        serial.OpenPort(part, name);
        EXPECT_EQ(Data(part).PortHandle, -1) << name;
    }
    ::unlink(fifo.c_str());

    Device device;
    TObj& part = Part("live");
    serial.OpenPort(part, device.path);
    // A byte is still waiting when the device goes. Both steps have to get past the dead port, and
    // the text keeps its 1 instead of an error number.
    Send(part, "1");
    device.CloseMaster();
    serial.ServiceStep();
    serial.ServiceStep();
    EXPECT_EQ(part.Text, "1");
}

TEST_F(SerialTest, NoOtherProgramOpensAnOpenPort) {
    Device device;
    TObj& part = Part("p");
    serial.OpenPort(part, device.path);
    ASSERT_GE(Data(part).PortHandle, 0);
    // The other program runs as another user that may open the device (root may open any port).
    ::chmod(device.path.c_str(), 0666);
    // The child leaves by _exit, so that it runs none of the test's cleanup. It returns 0 when the
    // open was refused as busy, 1 for any other outcome, and 2 when it could not give up root.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first: once the user is no longer root, setgid would be refused.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
        const int fd = ::open(device.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        _exit(fd < 0 && errno == EBUSY ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no other user to open the port as";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a second program opened the port";
}

TEST_F(SerialTest, APartGoneFromTheBoardGivesUpItsPort) {
    Device device;
    TObj& part = Part("p");
    serial.OpenPort(part, device.path);
    // ClosePort is not called: the next service step has to notice by itself that the part has
    // left the board, and release the port.
    board->DetachChild(&part);
    serial.ServiceStep();
    EXPECT_FALSE(serial.Exists());
}

}  // namespace
}  // namespace tallisk::test
