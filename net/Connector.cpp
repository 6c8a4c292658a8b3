#include "net/Connector.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <system_error>

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include <asio/buffer.hpp>
#include <asio/post.hpp>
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

// One connection attempt: the socket, its outgoing bytes and its receive buffer. Completions hold
// it, so the socket, the bytes being written and a body being delivered stay valid until the last
// completion of this attempt has run, whatever a restart does meanwhile.
struct Link {
    explicit Link(asio::io_context& ctx) : socket(ctx) {}
    tcp::socket socket;
    // Frames go out as bytes appended to `queued` (in SendToServer order); a write takes all of
    // them at once by swapping the two buffers, so a burst of sends costs one system call, frames
    // never interleave, and both buffers keep their capacity for the next burst.
    std::vector<uint8_t> queued;
    std::vector<uint8_t> out;     // the outstanding write
    std::size_t outOffset = 0;    // bytes of `out` already written
    bool writing = false;
    // Touched only by the one reader of the link: the outstanding read's completion, or the drain
    // that a resume posts. Never both at once, so it needs no lock.
    FrameAssembler frames;
    // Set under `lock` by a stop; the reader checks it between the bodies of one read.
    std::atomic<bool> closed{false};
};

}  // namespace

// Locking. `lock` guards the client, the stream, the link's write buffers and the pause flags;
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
    std::atomic<eNetError> stopReason{eNetError::NE_None};  // see Connector::StopReason
    asio::ip::address m_ServerIpAdd;
    int32_t m_nServerPort = 0;
    std::string endpointText;  // "<address>:<port>"

    mutable std::mutex lock;
    std::shared_ptr<Link> m_TcpClient;  // from StartConnect until StopConnect
    Link* m_NetStream = nullptr;        // the connected link, from a successful connect until StopConnect
    bool readPaused = false;    // OnReceiveData answered false; no read outstanding, bodies may be held
    bool resumeEarly = false;   // ResumeReceive came before the pause it answers took effect
    std::chrono::steady_clock::time_point lastProgress;  // see ReceiveIdleTime

    void SetState(eNetState state) {
        std::lock_guard n(notifyLock);
        m_CurNetState = state;
        // A copy, so that a callback which destroys the connector does not destroy itself mid-call.
        if (StateCallback cb = OnStateChange) cb(state);
    }

    void StartConnect();
    void OnConnected(const std::shared_ptr<Link>& link, const std::error_code& ec);
    void BeginRead(const std::shared_ptr<Link>& link);  // under `lock`; may throw
    void OnRead(const std::shared_ptr<Link>& link, std::error_code ec, std::size_t count);
    // Hands every whole frame held by the link to OnReceiveData, then reads on or pauses; as the
    // link's reader, on an I/O thread.
    void Drain(const std::shared_ptr<Link>& link);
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
    // Whatever has arrived, up to the room the buffer has: many small frames come in one call.
    const std::span<uint8_t> target = link->frames.NextTarget();
    link->socket.async_read_some(asio::buffer(target.data(), target.size()),
                                 [self = shared_from_this(), link](const std::error_code& ec, std::size_t count) {
                                     self->OnRead(link, ec, count);
                                 });
}

void Connector::Impl::OnRead(const std::shared_ptr<Link>& link, std::error_code ec, std::size_t count) {
    std::string warning;
    eNetError reason = eNetError::NE_None;
    {
        std::lock_guard l(lock);
        if (m_NetStream != link.get()) return;
        // A read that completes empty means the peer closed its side; reading again would spin.
        if (!ec && count == 0) ec = asio::error::eof;
        if (ec) {
            // Named after the part of a frame the stream broke in: a header, or a body.
            const bool header = link->frames.ReadingHeader();
            warning = (header ? "ReceiveHeadCallBack Exception:" : "ReceivePackDataCallBack Exception1:") + Describe(ec);
            reason = header ? eNetError::NE_HeadDataError : eNetError::NE_PackDataError;
        }
    }
    if (reason != eNetError::NE_None) {
        NetTool::LogWarning(warning);
        StopConnect(reason, "");
        return;
    }
    link->frames.Commit(count);
    Drain(link);
}

void Connector::Impl::Drain(const std::shared_ptr<Link>& link) {
    FrameAssembler& frames = link->frames;
    for (;;) {
        FrameAssembler::Step step;
        bool delivered = false;
        bool paused = false;
        {
            std::lock_guard d(dataLock);
            // One copy per batch, so that a callback which destroys the connector does not destroy
            // itself mid-call; checked per body, since such a callback also drops the original.
            const DataCallback cb = OnReceiveData;
            while ((step = frames.Next()).kind == FrameAssembler::Step::Kind::Body) {
                if (link->closed.load(std::memory_order_acquire)) return;
                delivered = true;
                if (OnReceiveData && !cb(step.body)) {
                    paused = true;
                    break;
                }
            }
        }

        std::string warning;
        eNetError reason = eNetError::NE_None;
        std::string stopText;
        {
            std::lock_guard l(lock);
            if (m_NetStream != link.get()) return;
            if (delivered) lastProgress = std::chrono::steady_clock::now();
            if (step.kind == FrameAssembler::Step::Kind::BadLength) {
                reason = eNetError::NE_ReadBufferOverflow;
                stopText = "BuffSize=" + std::to_string(step.length);
            } else if (paused && !resumeEarly) {
                readPaused = true;  // the bodies still held wait for ResumeReceive
                return;
            } else {
                resumeEarly = false;
                if (paused) continue;  // resumed already: the rest of the held bodies first
                try {
                    BeginRead(link);
                } catch (const std::exception& e) {
                    if (frames.ReadingHeader()) {
                        warning = std::string("ReceiveHeadCallBack Exception2:") + e.what();
                        reason = eNetError::NE_HeadDataError;
                    } else {
                        warning = std::string("ReceivePackDataCallBack Exception2:") + e.what();
                        reason = eNetError::NE_PackDataError;
                    }
                }
            }
        }
        if (!warning.empty()) NetTool::LogWarning(warning);
        if (reason != eNetError::NE_None) StopConnect(reason, stopText);
        return;
    }
}

void Connector::Impl::SendToServer(std::span<const uint8_t> byData) {
    const bool badLength = byData.empty() || byData.size() >= static_cast<std::size_t>(NetDefine::BUFFER_LENGTH);
    std::string warning;
    {
        std::lock_guard l(lock);
        if (!m_TcpClient || !m_NetStream || m_CurNetState != eNetState::Working) return;
        if (!badLength) {
            Link* link = m_NetStream;
            AppendFrame(link->queued, byData);
            if (link->writing) return;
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
    // Everything queued so far goes out in one write; sends made meanwhile queue behind it.
    link->out.clear();
    link->out.swap(link->queued);
    link->outOffset = 0;
    link->writing = true;
    link->socket.async_write_some(
        asio::buffer(link->out.data(), link->out.size()),
        [self = shared_from_this(), link](const std::error_code& ec, std::size_t count) {
            self->OnWrite(link, ec, count);
        });
}

void Connector::Impl::OnWrite(const std::shared_ptr<Link>& link, const std::error_code& ec, std::size_t count) {
    // Buffers grown past this by a burst of large frames are let go once written.
    constexpr std::size_t kKeepAtMost = std::size_t(1) << 20;
    std::string warning;
    {
        std::lock_guard l(lock);
        if (m_NetStream != link.get()) return;
        if (ec) {
            warning = "SendToServerCallBack Exception:" + Describe(ec);
        } else {
            try {
                link->outOffset += count;
                if (link->outOffset < link->out.size()) {
                    // A partial write continues where it stopped.
                    link->socket.async_write_some(
                        asio::buffer(link->out.data() + link->outOffset, link->out.size() - link->outOffset),
                        [self = shared_from_this(), link](const std::error_code& e, std::size_t n) {
                            self->OnWrite(link, e, n);
                        });
                } else if (!link->queued.empty()) {
                    BeginWrite(link);
                } else {
                    link->writing = false;
                    if (link->out.capacity() > kKeepAtMost) std::vector<uint8_t>().swap(link->out);
                    if (link->queued.capacity() > kKeepAtMost) std::vector<uint8_t>().swap(link->queued);
                }
            } catch (const std::exception& e) {
                warning = std::string("SendToServerCallBack Exception:") + e.what();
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
        m_TcpClient->closed.store(true, std::memory_order_release);
        m_TcpClient.reset();
        m_NetStream = nullptr;
    }
    // Published before the state: whoever sees None from another thread also sees why.
    stopReason = reason;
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
        // Bodies held back by the pause go first, on an I/O thread as every delivery does.
        try {
            asio::post(NetThreads::Context(), [self = shared_from_this(), link = m_TcpClient] { self->Drain(link); });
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
eNetError Connector::StopReason() const { return m_Impl->stopReason; }
std::string Connector::ServerAddress() const { return m_Impl->m_ServerIpAdd.to_string(); }
int32_t Connector::ServerPort() const { return m_Impl->m_nServerPort; }

}  // namespace tavimoor
