#include "net/Connector.h"

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <system_error>

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/ip/tcp.hpp>

#include "net/FrameAssembler.h"
#include "net/NetThreads.h"
#include "net/NetTool.h"

namespace tavimoor {

using asio::ip::tcp;

namespace {

// The platform's full description of a failure: message, category and code.
std::string Describe(const std::error_code& ec) {
    return ec.message() + " (" + ec.category().name() + ":" + std::to_string(ec.value()) + ")";
}

std::string_view StopMessage(eNetError reason) {
    switch (reason) {
        case eNetError::NE_ReadBufferOverflow:
            return "读取数据包长度不合法（不大于0或者超出缓冲区长度）, 自动断开连接 ";
        case eNetError::NE_WriteBufferOverflow:
            return "写入数据包长度不合法（不大于0或者超出缓冲区长度）, 自动断开连接 ";
        case eNetError::NE_OutOfWorking: return "网络无法工作, 自动断开连接 ";
        case eNetError::NE_TimeOut: return "网络超时 ";
        case eNetError::NE_VersionError: return "版本号不匹配 ";
        case eNetError::NE_HeadDataError: return "包头数据错误 ";
        default: return {};
    }
}

// One connection attempt: the socket and its outgoing frames. Completions hold it, so the socket
// and the frame being written stay valid until the last completion of this attempt has run.
struct Link {
    explicit Link(asio::io_context& ctx) : socket(ctx) {}
    tcp::socket socket;
    std::deque<std::vector<uint8_t>> writes;  // in SendToServer order; one write outstanding at a time
    std::size_t writeOffset = 0;              // bytes of writes.front() already written
    bool writing = false;
    // The frames of the outstanding write: whole frames from the front of `writes`, the first one
    // from writeOffset on. Kept here so a write allocates nothing.
    static constexpr std::size_t kMaxGather = 64;
    std::array<asio::const_buffer, kMaxGather> gather;
    std::size_t gatherCount = 0;
};

// The buffers of the outstanding write, as a buffer sequence Asio can copy cheaply.
struct GatherView {
    using value_type = asio::const_buffer;
    using const_iterator = const asio::const_buffer*;
    const asio::const_buffer* first;
    const asio::const_buffer* last;
    const_iterator begin() const { return first; }
    const_iterator end() const { return last; }
};

}  // namespace

// Locking. `lock` guards the client, the stream, the link's write queue and the frame assembler;
// every use of a socket happens under it, so a stop on one thread never meets a completion using the
// same socket on another. `notifyLock` is taken before `lock` (never the other way round) by every
// operation that changes the state, and held while OnStateChange runs, so notifications arrive in
// the order the states were stored. `dataLock` is held while OnReceiveData runs. Both callback locks
// are recursive so a callback may call back into the connector; callbacks never run under `lock`.
struct Connector::Impl : std::enable_shared_from_this<Connector::Impl> {
    std::recursive_mutex notifyLock;
    StateCallback OnStateChange;
    std::recursive_mutex dataLock;
    DataCallback OnReceiveData;

    std::atomic<eNetState> m_CurNetState{eNetState::None};
    std::atomic<eNetError> LastNetError{eNetError::NE_None};
    asio::ip::address m_ServerIpAdd;
    int32_t m_nServerPort = 0;
    std::string endpointText;  // "<address>:<port>"

    mutable std::mutex lock;
    std::shared_ptr<Link> m_TcpClient;  // from StartConnect until StopConnect
    Link* m_NetStream = nullptr;        // the connected link, from a successful connect until StopConnect
    FrameAssembler frames;
    bool readPaused = false;    // OnReceiveData answered false; no read outstanding
    bool resumeEarly = false;   // ResumeReceive came before the pause it answers took effect
    std::chrono::steady_clock::time_point lastProgress;  // see ReceiveIdleTime

    void SetState(eNetState state) {
        std::lock_guard n(notifyLock);
        m_CurNetState = state;
        // A copy, so that a callback which destroys the connector does not destroy itself mid-call.
        if (StateCallback cb = OnStateChange) cb(state);
    }

    bool Deliver(std::vector<uint8_t> body) {
        std::lock_guard d(dataLock);
        if (DataCallback cb = OnReceiveData) return cb(std::move(body));
        return true;
    }

    void StartConnect();
    void OnConnected(const std::shared_ptr<Link>& link, const std::error_code& ec);
    void BeginRead(const std::shared_ptr<Link>& link);  // under `lock`; may throw
    void OnRead(const std::shared_ptr<Link>& link, std::error_code ec, std::size_t count);
    void SendToServer(std::span<const uint8_t> byData);
    void BeginWrite(const std::shared_ptr<Link>& link);  // under `lock`; may throw
    void OnWrite(const std::shared_ptr<Link>& link, const std::error_code& ec, std::size_t count);
    void StopConnect(eNetError reason, std::string_view txt);
    void ResumeReceive();
};

void Connector::Impl::StartConnect() {
    std::lock_guard n(notifyLock);
    std::shared_ptr<Link> link;
    {
        std::lock_guard l(lock);
        if (m_TcpClient) {
            NetTool::LogWarning("重复操作 StartConnect！！！");
            return;
        }
        m_CurNetState = eNetState::None;
        link = std::make_shared<Link>(NetThreads::Context());
        m_TcpClient = link;
        m_NetStream = nullptr;
        frames.Reset();
        readPaused = false;
        resumeEarly = false;
    }
    try {
        {
            std::lock_guard l(lock);
            const tcp protocol = m_ServerIpAdd.is_v4() ? tcp::v4() : tcp::v6();
            link->socket.open(protocol);
            link->socket.set_option(asio::socket_base::receive_buffer_size(NetDefine::BUFFER_LENGTH));
            link->socket.set_option(asio::socket_base::send_buffer_size(NetDefine::BUFFER_LENGTH));
            link->socket.set_option(tcp::no_delay(true));
        }
        NetTool::Log("Connect to " + endpointText);
        NetTool::Log(std::string("Net Type: ") + (m_ServerIpAdd.is_v4() ? "InterNetwork" : "InterNetworkV6"));
        SetState(eNetState::Connecting);
        std::lock_guard l(lock);
        if (m_TcpClient != link) return;  // the Connecting notification stopped us
        const tcp::endpoint endpoint(m_ServerIpAdd, static_cast<unsigned short>(m_nServerPort));
        link->socket.async_connect(endpoint, [self = shared_from_this(), link](const std::error_code& ec) {
            self->OnConnected(link, ec);
        });
    } catch (const std::system_error& e) {
        NetTool::LogWarning(endpointText + " StartConnect Exception Failed: " + e.code().message());
        StopConnect(eNetError::NE_OutOfWorking, "");
    } catch (const std::exception& e) {
        NetTool::LogWarning(endpointText + " StartConnect Exception Failed: " + e.what());
        StopConnect(eNetError::NE_OutOfWorking, "");
    }
}

void Connector::Impl::OnConnected(const std::shared_ptr<Link>& link, const std::error_code& ec) {
    // Held throughout, so that Working cannot be notified after a concurrent stop's None.
    std::lock_guard n(notifyLock);
    std::string failure;
    {
        std::lock_guard l(lock);
        if (m_TcpClient != link) return;
        if (ec) {
            failure = endpointText + " ConnectCallback Exception Failed: " + ec.message();
        } else {
            std::error_code peerError;
            link->socket.remote_endpoint(peerError);
            if (peerError) failure = endpointText + " ConnectCallback Failed";
        }
    }
    if (!failure.empty()) {
        NetTool::LogWarning(failure);
        StopConnect(eNetError::NE_OutOfWorking, "");
        return;
    }

    NetTool::Log(endpointText + " Connecting Success");
    {
        std::lock_guard l(lock);
        if (m_TcpClient != link) return;
        m_NetStream = link.get();
        lastProgress = std::chrono::steady_clock::now();
        try {
            BeginRead(link);
        } catch (const std::exception& e) {
            failure = std::string("ReceiveHead Exception:") + e.what();
        }
    }
    if (!failure.empty()) {
        NetTool::LogWarning(failure);
        StopConnect(eNetError::NE_HeadDataError, "");
        return;
    }
    SetState(eNetState::Working);
}

void Connector::Impl::BeginRead(const std::shared_ptr<Link>& link) {
    const std::span<uint8_t> target = frames.NextTarget();
    link->socket.async_read_some(asio::buffer(target.data(), target.size()),
                                 [self = shared_from_this(), link](const std::error_code& ec, std::size_t count) {
                                     self->OnRead(link, ec, count);
                                 });
}

void Connector::Impl::OnRead(const std::shared_ptr<Link>& link, std::error_code ec, std::size_t count) {
    std::string warning;
    eNetError reason = eNetError::NE_None;
    std::string stopText;
    FrameAssembler::Step step;
    {
        std::lock_guard l(lock);
        if (m_NetStream != link.get()) return;
        const bool header = frames.ReadingHeader();
        // A read that completes empty means the peer closed its side; reading again would spin.
        if (!ec && count == 0) ec = asio::error::eof;
        if (ec) {
            warning = (header ? "ReceiveHeadCallBack Exception:" : "ReceivePackDataCallBack Exception1:") + Describe(ec);
            reason = header ? eNetError::NE_HeadDataError : eNetError::NE_PackDataError;
        } else {
            step = frames.Consume(count);
            if (step.kind == FrameAssembler::Step::Kind::BadLength) {
                reason = eNetError::NE_ReadBufferOverflow;
                stopText = "BuffSize=" + std::to_string(step.length);
            } else if (step.kind == FrameAssembler::Step::Kind::NeedMore) {
                try {
                    BeginRead(link);
                } catch (const std::exception& e) {
                    if (!header) {
                        warning = std::string("ReceivePackDataCallBack Exception2:") + e.what();
                        reason = eNetError::NE_PackDataError;
                    } else if (frames.ReadingHeader()) {
                        warning = std::string("ReceiveHeadCallBack Exception2:") + e.what();
                        reason = eNetError::NE_HeadDataError;
                    } else {
                        warning = std::string("ReceiveHeadCallBack Exception3:") + e.what();
                        reason = eNetError::NE_PackDataError;
                    }
                }
            }
        }
    }
    if (!warning.empty()) NetTool::LogWarning(warning);
    if (reason != eNetError::NE_None) {
        StopConnect(reason, stopText);
        return;
    }
    if (step.kind != FrameAssembler::Step::Kind::Body) return;

    const bool more = Deliver(std::move(step.body));
    {
        std::lock_guard l(lock);
        if (m_NetStream != link.get()) return;
        lastProgress = std::chrono::steady_clock::now();
        if (!more && !resumeEarly) {
            readPaused = true;
            return;
        }
        resumeEarly = false;
        try {
            BeginRead(link);
        } catch (const std::exception& e) {
            warning = std::string("ReceiveHead Exception:") + e.what();
        }
    }
    if (!warning.empty()) {
        NetTool::LogWarning(warning);
        StopConnect(eNetError::NE_HeadDataError, "");
    }
}

void Connector::Impl::SendToServer(std::span<const uint8_t> byData) {
    const bool badLength = byData.empty() || byData.size() >= static_cast<std::size_t>(NetDefine::BUFFER_LENGTH);
    // Built before the lock is taken; wasted only when the send turns out to be dropped.
    std::vector<uint8_t> frame = badLength ? std::vector<uint8_t>() : BuildFrame(byData);
    std::string warning;
    {
        std::lock_guard l(lock);
        if (!m_TcpClient || !m_NetStream || m_CurNetState != eNetState::Working) return;
        if (!badLength) {
            Link* link = m_NetStream;
            link->writes.push_back(std::move(frame));
            if (link->writing) return;
            link->writing = true;
            try {
                BeginWrite(m_TcpClient);
            } catch (const std::exception& e) {
                warning = std::string("SendToServer Exception:") + e.what();
            }
        }
    }
    if (badLength) {
        StopConnect(eNetError::NE_WriteBufferOverflow, "BuffSize=" + std::to_string(byData.size()));
    } else if (!warning.empty()) {
        NetTool::LogWarning(warning);
        StopConnect(eNetError::NE_WriteBufferError, "");
    }
}

void Connector::Impl::BeginWrite(const std::shared_ptr<Link>& link) {
    // Every frame queued so far goes out in one gathered write: whole frames, in order, so frames
    // never interleave, and a burst of sends costs one system call instead of one per frame.
    std::size_t n = 0;
    for (auto it = link->writes.begin(); it != link->writes.end() && n < Link::kMaxGather; ++it, ++n) {
        const std::size_t skip = n == 0 ? link->writeOffset : 0;
        link->gather[n] = asio::const_buffer(it->data() + skip, it->size() - skip);
    }
    link->gatherCount = n;
    link->socket.async_write_some(
        GatherView{link->gather.data(), link->gather.data() + n},
        [self = shared_from_this(), link](const std::error_code& ec, std::size_t count) {
            self->OnWrite(link, ec, count);
        });
}

void Connector::Impl::OnWrite(const std::shared_ptr<Link>& link, const std::error_code& ec, std::size_t count) {
    std::string warning;
    {
        std::lock_guard l(lock);
        if (m_NetStream != link.get()) return;
        if (ec) {
            warning = "SendToServerCallBack Exception:" + Describe(ec);
        } else {
            // Drop the frames written whole; a partial write continues where it stopped.
            link->writeOffset += count;
            while (!link->writes.empty() && link->writeOffset >= link->writes.front().size()) {
                link->writeOffset -= link->writes.front().size();
                link->writes.pop_front();
            }
            if (link->writes.empty()) {
                link->writing = false;
            } else {
                try {
                    BeginWrite(link);
                } catch (const std::exception& e) {
                    warning = std::string("SendToServerCallBack Exception:") + e.what();
                }
            }
        }
    }
    if (!warning.empty()) {
        NetTool::LogWarning(warning);
        StopConnect(eNetError::NE_WriteBufferError, "");
    }
}

void Connector::Impl::StopConnect(eNetError reason, std::string_view txt) {
    std::lock_guard n(notifyLock);
    {
        std::lock_guard l(lock);
        if (!m_TcpClient) return;
        std::error_code ignored;
        m_TcpClient->socket.close(ignored);  // pending operations complete with operation_aborted
        m_TcpClient.reset();
        m_NetStream = nullptr;
    }
    SetState(eNetState::None);
    NetTool::Log("StopConnect " + endpointText);
    LastNetError = eNetError::NE_None;
    if (reason != eNetError::NE_None) {
        LastNetError = reason;
        const std::string_view message = StopMessage(reason);
        if (!message.empty()) NetTool::LogWarning(std::string(message).append(txt));
    }
}

void Connector::Impl::ResumeReceive() {
    std::string warning;
    {
        std::lock_guard l(lock);
        if (!m_NetStream) return;
        if (!readPaused) {
            resumeEarly = true;
            return;
        }
        readPaused = false;
        lastProgress = std::chrono::steady_clock::now();
        try {
            BeginRead(m_TcpClient);
        } catch (const std::exception& e) {
            warning = std::string("ReceiveHead Exception:") + e.what();
        }
    }
    if (!warning.empty()) {
        NetTool::LogWarning(warning);
        StopConnect(eNetError::NE_HeadDataError, "");
    }
}

Connector::Connector(std::string sIP, int32_t nPort, StateCallback onStateChange, DataCallback onReceiveData)
    : m_Impl(std::make_shared<Impl>()) {
    if (nPort < 0 || nPort > 65535) throw std::invalid_argument("port out of range: " + std::to_string(nPort));
    std::error_code ec;
    tcp::resolver resolver(NetThreads::Context());
    const auto results = resolver.resolve(sIP, std::to_string(nPort), ec);
    if (ec) throw std::runtime_error("cannot resolve '" + sIP + "': " + ec.message());
    if (results.empty()) throw std::runtime_error("cannot resolve '" + sIP + "': no address");
    m_Impl->m_ServerIpAdd = results.begin()->endpoint().address();
    m_Impl->m_nServerPort = nPort;
    m_Impl->endpointText = m_Impl->m_ServerIpAdd.to_string() + ":" + std::to_string(nPort);
    m_Impl->OnStateChange = std::move(onStateChange);
    m_Impl->OnReceiveData = std::move(onReceiveData);
}

Connector::~Connector() {
    m_Impl->StopConnect(eNetError::NE_None, "");
    DropCallbacks();
}

void Connector::DropCallbacks() {
    // Taken one at a time: waiting here for a callback still running on an I/O thread to finish.
    {
        std::lock_guard n(m_Impl->notifyLock);
        m_Impl->OnStateChange = nullptr;
    }
    {
        std::lock_guard d(m_Impl->dataLock);
        m_Impl->OnReceiveData = nullptr;
    }
}

void Connector::StartConnect() { m_Impl->StartConnect(); }
void Connector::SendToServer(std::span<const uint8_t> byData) { m_Impl->SendToServer(byData); }
void Connector::StopConnect(eNetError reason, std::string_view txt) { m_Impl->StopConnect(reason, txt); }
void Connector::ResumeReceive() { m_Impl->ResumeReceive(); }

std::chrono::steady_clock::duration Connector::ReceiveIdleTime() const {
    std::lock_guard l(m_Impl->lock);
    if (!m_Impl->m_NetStream || m_Impl->readPaused || m_Impl->m_CurNetState != eNetState::Working) return {};
    return std::chrono::steady_clock::now() - m_Impl->lastProgress;
}
eNetState Connector::CurNetState() const { return m_Impl->m_CurNetState; }
eNetError Connector::LastNetError() const { return m_Impl->LastNetError; }
std::string Connector::ServerAddress() const { return m_Impl->m_ServerIpAdd.to_string(); }
int32_t Connector::ServerPort() const { return m_Impl->m_nServerPort; }

}  // namespace tavimoor
