#pragma once
// The two channels between a camera's capture server and its clients: datagram sockets in the
// private runtime folder (a send never waits for the receiver) and named shared memory blocks
// that only this user can open.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tallisk::platform {

// A datagram socket bound to a name in the private runtime folder.  Only datagrams of processes of
// this user are received.
class DatagramSocket {
public:
    ~DatagramSocket();
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    // Binds `name` inside the runtime folder.  A socket left there by an ended process is taken
    // over; a name some live process is bound to is refused.  Null with the reason in `error`.
    static std::unique_ptr<DatagramSocket> Bind(const std::string& name, std::string* error = nullptr);

    enum class SendResult {
        Sent,
        Full,  // the receiver's queue is full: the datagram is dropped, nothing waits
        Gone,  // nobody is bound to that name
    };
    // Sends one datagram to the socket bound to `name` in the runtime folder, without waiting.
    SendResult SendTo(const std::string& name, const void* bytes, std::size_t size);
    // Takes one waiting datagram of this user's processes into `bytes` (at most `most` bytes are
    // kept; a longer one is cut) with the sender's socket name (empty for an unbound sender).
    // Datagrams of other users are thrown away.  False when none waits.
    bool Receive(std::string& bytes, std::string& senderName, std::size_t most = 256);

    // For the event loop to watch for readable datagrams.
    int Descriptor() const { return fd_; }
    const std::string& Name() const { return name_; }

private:
    DatagramSocket(int fd, std::string name, std::string path)
        : fd_(fd), name_(std::move(name)), path_(std::move(path)) {}
    int fd_;
    std::string name_;
    std::string path_;
};

// True while some process is bound to `name` in the runtime folder.
bool DatagramSocketBound(const std::string& name);

// A named block of shared memory, mapped whole.
class SharedMemoryBlock {
public:
    ~SharedMemoryBlock();
    SharedMemoryBlock(const SharedMemoryBlock&) = delete;
    SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

    // Makes the block `name` ("/..." as shm_open takes it) of `size` zero bytes, readable and
    // writable by this user alone; a stale block of that name of this user's is replaced.  The
    // name is removed again when the block is destroyed.  Null with the reason in `error`.
    static std::unique_ptr<SharedMemoryBlock> Create(const std::string& name, std::size_t size,
                                                     std::string* error = nullptr);
    // Maps an existing block of this user's, whole; null when there is none, it belongs to
    // another user or others may open it.
    static std::unique_ptr<SharedMemoryBlock> Open(const std::string& name, bool writable = false);

    std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    const std::string& Name() const { return name_; }

private:
    SharedMemoryBlock(std::uint8_t* data, std::size_t size, std::string name, bool owner)
        : data_(data), size_(size), name_(std::move(name)), owner_(owner) {}
    std::uint8_t* data_;
    std::size_t size_;
    std::string name_;
    bool owner_;
};

}  // namespace tallisk::platform
