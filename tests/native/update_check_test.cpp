// The update check: its protocol against a real loopback server, the reply's
// reading and the offer.
#include "shell/update_check.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/posix/posix_tcp.h"
#include "tests/support/gbk.h"
#include "tests/support/shell_fakes.h"

namespace fr {
namespace {

using fr::testing::gbk;

constexpr int kServerWaitMs = 5000;  // bounds every wait of the test server

// Writes the version low byte first, then the high byte, then the notes unchanged. For example,
// 1062 is 0x0426, so the reply starts with the bytes 0x26 and 0x04.
std::string reply(std::uint16_t version, std::string notes = {}) {
    std::string r;
    r.push_back(static_cast<char>(version & 0xFF));
    r.push_back(static_cast<char>(version >> 8));
    return r + notes;
}

// One connection on 127.0.0.1: takes the request, then sends the reply and
// closes, or, without a reply, holds the connection until the client closes it.
class LoopbackServer {
public:
    // sin_port stays zero, so bind lets the kernel choose a free port, and getsockname reads it
    // back into port_. The serving thread starts only after listen_ and port_ are set. A setup
    // failure is recorded as a non-fatal test failure, and construction goes on.
    explicit LoopbackServer(std::optional<std::string> answer) : answer_(std::move(answer)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listen_, 1) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
            ADD_FAILURE() << "no loopback listener";
        }
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Joins before closing listen_, so serve() never polls or accepts on a descriptor that has
    // already been closed.
    ~LoopbackServer() {
        if (thread_.joinable()) thread_.join();
        ::close(listen_);
    }
    std::uint16_t port() const { return port_; }
    // The bytes the client sent; read after the check has returned.
    std::string request() {
        // The join makes the serving thread's writes to request_ visible here. It also blocks
        // until that thread finishes, which is after the client has closed or a wait has run out.
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    // False on timeout or poll error as well as when nothing arrives, so no loop in serve() can
    // block for longer than kServerWaitMs per wait.
    static bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, kServerWaitMs) > 0;
    }
    // Serves exactly one connection. An empty answer sends nothing and closes at once, which is
    // the "closed without a reply" case. MSG_NOSIGNAL makes a send to a client that has already
    // gone return an error instead of raising SIGPIPE in the test process.
    void serve() {
        if (!readable(listen_)) return;
        const int client = ::accept(listen_, nullptr, nullptr);
        if (client < 0) return;
        char buffer[16];
        // Stops reading once two bytes, the length of the request, have arrived. Any extra bytes
        // delivered by the same recv are kept in request_.
        while (request_.size() < 2 && readable(client)) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request_.append(buffer, static_cast<std::size_t>(got));
        }
        if (answer_) {
            std::size_t sent = 0;
            while (sent < answer_->size()) {
                const ssize_t n = ::send(client, answer_->data() + sent, answer_->size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
        } else {
            // With no answer, drains until the client closes (recv returns 0) or a wait runs out.
            // The client's own receive limit therefore decides when the exchange ends.
            while (readable(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
        }
        ::close(client);
    }

    // nullopt means hold the connection silently, while an empty string means close without
    // replying.
    std::optional<std::string> answer_;
    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::string request_;
    std::thread thread_;
};

// Each client timeout is 2000 ms, below kServerWaitMs, so the client's limits expire before the
// server stops waiting.
UpdateCheckSettings settingsFor(std::uint16_t port) {
    UpdateCheckSettings s;
    s.serverHost = "127.0.0.1";
    s.port = port;
    s.downloadPageAddress = "https://downloads.example/fennrake";
    s.connectTimeoutMs = 2000;
    s.sendTimeoutMs = 2000;
    s.receiveTimeoutMs = 2000;
    return s;
}

// The expected question text. The notes go in as raw bytes between the GBK-encoded parts.
std::string offerText(const std::string& newest, const std::string& notes) {
    return gbk("当前版本：v1.0.6.1\r\n最新版本：v" + newest + "\r\n更新内容：\r\n") + notes +
           gbk("\r\n是否立刻下载最新版本？");
}

TEST(UpdateCheck, RepliesFromARealServer) {
    // The reply's number is read as signed 16-bit, so 0x9000 becomes -28672 and offers nothing.
    // 10610 is above 1061, and its text takes the first three digits and the last digit.
    const struct {
        const char* what;
        std::optional<std::string> answer;
        std::optional<std::string> offer;  // the offer's text, or none
    } cases[] = {
        {"equal version", reply(1061, "x"), std::nullopt},
        {"lower version", reply(1060), std::nullopt},
        {"higher version with notes up to the first NUL", reply(1062, gbk("修复") + std::string("\0junk", 5)),
         offerText("1.0.6.2", gbk("修复"))},
        {"exactly two bytes", reply(1062), offerText("1.0.6.2", "")},
        {"a five-digit number shows its first three and its last digit", reply(10610, "n"), offerText("1.0.6.0", "n")},
        {"32768 and above are negative", reply(0x9000, "n"), std::nullopt},
        {"a single byte", std::string("\x70", 1), std::nullopt},
        {"closed without a reply", std::string(), std::nullopt},
    };
    for (const auto& c : cases) {
        LoopbackServer server(c.answer);
        PosixTcpClient tcp;
        fr::testing::RecordingDialogs dialogs;
        // The final argument becomes the request's second byte. updateRequest(1) gives the bytes
        // 0x00 and 0x01.
        checkForUpdate(settingsFor(server.port()), tcp, dialogs, "1.0.6.1", 1);
        // The request must be sent in every case, even when the reply is missing or unreadable.
        EXPECT_EQ(server.request(), std::string("\0\x01", 2)) << c.what;
        if (c.offer) {
            ASSERT_EQ(dialogs.questions.size(), 1u) << c.what;
            EXPECT_EQ(dialogs.questions[0].caption, gbk("新版本")) << c.what;
            EXPECT_EQ(dialogs.questions[0].text, *c.offer) << c.what;
            // An accepted offer opens the configured download address exactly once.
            EXPECT_EQ(dialogs.opened, std::vector<std::string>{"https://downloads.example/fennrake"}) << c.what;
        } else {
            EXPECT_TRUE(dialogs.questions.empty()) << c.what;
            EXPECT_TRUE(dialogs.opened.empty()) << c.what;
        }
    }
}

TEST(UpdateCheck, NoOpensNothing) {
    LoopbackServer server(reply(1062));
    PosixTcpClient tcp;
    fr::testing::RecordingDialogs dialogs;
    // Declining still shows the question once; it only prevents the page from opening.
    dialogs.answerYes = false;
    checkForUpdate(settingsFor(server.port()), tcp, dialogs, "1.0.6.1", 1);
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.opened.empty());
}

TEST(UpdateCheck, AServerThatNeverAnswersIsGivenUpAfterTheReceiveLimit) {
    LoopbackServer server(std::nullopt);
    PosixTcpClient tcp;
    fr::testing::RecordingDialogs dialogs;
    UpdateCheckSettings settings = settingsFor(server.port());
    // The 150 ms lower bound allows for clock slack below this 200 ms limit. The kServerWaitMs
    // upper bound shows that the client gave up before the server's poll ran out.
    settings.receiveTimeoutMs = 200;
    const auto began = std::chrono::steady_clock::now();
    checkForUpdate(settings, tcp, dialogs, "1.0.6.1", 1);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_GE(took, std::chrono::milliseconds(150));
    EXPECT_LT(took, std::chrono::milliseconds(kServerWaitMs));
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(server.request(), std::string("\0\x01", 2));
}

TEST(UpdateCheck, NotesFillingTheReceiveBufferStopAtItsEnd) {
    // More than one receive may take: the notes are what that receive delivered.
    const std::string notes(30000, 'a');
    LoopbackServer server(reply(1062, notes));
    PosixTcpClient tcp;
    fr::testing::RecordingDialogs dialogs;
    checkForUpdate(settingsFor(server.port()), tcp, dialogs, "1.0.6.1", 1);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    const std::string& text = dialogs.questions[0].text;
    const std::string head = gbk("当前版本：v1.0.6.1\r\n最新版本：v1.0.6.2\r\n更新内容：\r\n");
    const std::string tail = gbk("\r\n是否立刻下载最新版本？");
    ASSERT_GT(text.size(), head.size() + tail.size());
    const std::size_t got = text.size() - head.size() - tail.size();
    // The two version bytes take part of the receive buffer, so the notes can be at most
    // kUpdateReplyLimit - 2 bytes.
    EXPECT_LE(got, kUpdateReplyLimit - 2);
    EXPECT_EQ(text.substr(head.size(), got), std::string(got, 'a'));

    // One full buffer without a NUL, read without the live connection.
    const std::optional<UpdateReply> full = parseUpdateReply(reply(1062, std::string(kUpdateReplyLimit - 2, 'b')));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->notes, std::string(kUpdateReplyLimit - 2, 'b'));
}

TEST(UpdateCheck, NothingHappensWithoutAServerOrAConnection) {
    PosixTcpClient tcp;
    fr::testing::RecordingDialogs dialogs;
    // No host configured: no check at all.
    UpdateCheckSettings none;
    checkForUpdate(none, tcp, dialogs, "1.0.6.1", 1);
    // A port nobody listens on: the connection is refused.
    std::uint16_t closedPort = 0;
    {
        // An empty answer accepts one connection and closes it. The probe check below uses up that
        // connection so the serving thread ends promptly, and the block's end closes the listener,
        // leaving the port with no listener.
        LoopbackServer server{std::string()};
        closedPort = server.port();
        PosixTcpClient probe;
        fr::testing::RecordingDialogs ignored;
        checkForUpdate(settingsFor(closedPort), probe, ignored, "1.0.6.1", 1);
    }
    checkForUpdate(settingsFor(closedPort), tcp, dialogs, "1.0.6.1", 1);
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST(UpdateCheck, ReadingTheReplyAndTheVersions) {
    EXPECT_EQ(updateRequest(1), std::string("\0\x01", 2));
    EXPECT_EQ(updateRequest(0x1234), std::string("\0\x34", 2));
    // Fewer than two bytes holds no version, so there is no reply.
    EXPECT_FALSE(parseUpdateReply(""));
    EXPECT_FALSE(parseUpdateReply("\x45"));
    // 0xFFFF read as signed 16-bit is -1.
    EXPECT_EQ(parseUpdateReply(reply(0xFFFF))->version, -1);

    const struct {
        const char* text;
        std::int16_t number;
    } versions[] = {{"1.0.6.1", 1061}, {"", 0}, {"abc", 0}, {"2.1.0.0", 2100}, {"1.0.6.1 beta", 1061}};
    for (const auto& v : versions) EXPECT_EQ(versionNumber(v.text), v.number) << v.text;

    EXPECT_EQ(versionText(1062), "1.0.6.2");
    EXPECT_EQ(versionText(10610), "1.0.6.0");
    // 999 has fewer than four digits, too few to fill the version text.
    EXPECT_EQ(versionText(999), std::nullopt);
    // An unreadable local version reads as 0; a server number too short for
    // the version text offers nothing rather than reading past its digits.
    EXPECT_FALSE(updateOffer("", UpdateReply{5, "n"}));
    EXPECT_TRUE(updateOffer("", UpdateReply{1062, "n"}));
}

}  // namespace
}  // namespace fr
