// The channels of a session: a layer put on the control connection and on
// the data connections sees every byte both ways and their close, while the
// reply reader, the logon's replies and the data loops stay as they are.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ftp/control_connection.h"
#include "core/session_profile.h"
#include "tests/support/wire_test.h"
#include "transfer/receive.h"
#include "transfer/send.h"

namespace {

using namespace ftptest;

// A layer that moves the bytes through the channel beneath and keeps a copy.
struct Seen {
  std::string sent, received;
  bool closed = false;
};

class RecordingChannel final : public winsock::Channel {
 public:
  RecordingChannel(std::unique_ptr<winsock::Channel> inner, Seen& seen) : inner_(std::move(inner)), seen_(seen) {}
  int send(const void* data, int length) override {
    int n = inner_->send(data, length);
    if (n > 0) seen_.sent.append(static_cast<const char*>(data), static_cast<size_t>(n));
    return n;
  }
  int recv(void* buffer, int length) override {
    int n = inner_->recv(buffer, length);
    if (n > 0) seen_.received.append(static_cast<const char*>(buffer), static_cast<size_t>(n));
    return n;
  }
  int close() override {
    seen_.closed = true;
    return inner_->close();
  }
  winsock::SOCKET socket() const override { return inner_->socket(); }

 private:
  std::unique_ptr<winsock::Channel> inner_;
  Seen& seen_;
};

class ChannelSeam : public TransferWireTest {
 protected:
  void WrapControl() {
    WrapControlChannel(control.controlSocket, [this](std::unique_ptr<winsock::Channel> inner) {
      return std::make_unique<RecordingChannel>(std::move(inner), controlSeen);
    });
  }
  void WrapData() {
    control.dataChannelFactory = [this](std::unique_ptr<winsock::Channel> plain) {
      dataSeen.push_back(std::make_unique<Seen>());
      return std::make_unique<RecordingChannel>(std::move(plain), *dataSeen.back());
    };
  }
  Seen controlSeen;
  std::vector<std::unique_ptr<Seen>> dataSeen;
};

Step Transfer(std::string command, std::vector<Action> data, bool active) {
  std::vector<Action> actions{reply("150 Opening BINARY mode data connection.\r\n")};
  if (active) actions.push_back(connectActive());
  for (Action& a : data) actions.push_back(std::move(a));
  actions.push_back(dataClose());
  actions.push_back(reply("226 Transfer complete.\r\n"));
  return Step{std::move(command), std::move(actions)};
}

TEST_F(ChannelSeam, ControlAndDataBytesGoThroughTheSessionsChannels) {
  constexpr char kFile[] = "bytes\r\n\0\xff of a file";
  const std::string file(kFile, sizeof kFile - 1);
  Serve({on("NOOP", "200 ok\r\n"),
         {"PASV", {pasv()}},
         Transfer("RETR a", {dataSend(file)}, false),
         on("PORT *", "200 PORT ok\r\n"),
         Transfer("STOR b", {dataReceive()}, true)});
  control.lastTypeSent = 'I';
  WrapControl();
  WrapData();

  EXPECT_EQ(FtpCommand(control.controlSocket, "NOOP"), 2);
  EXPECT_EQ(controlSeen.sent, "NOOP\r\n");
  EXPECT_EQ(controlSeen.received, "200 ok\r\n");

  currentProfile.passive = 1;
  const std::string local = dir + "/a";
  DataTransferRequest retr(TransferDirection::Receive, "RETR a", local, 'I');
  EXPECT_EQ(ReceiveToFile(control.controlSocket, retr).replyClass, 2);
  currentProfile.passive = 0;
  DataTransferRequest stor(TransferDirection::Send, "STOR b", local, 'I');
  EXPECT_EQ(SendFromFile(control.controlSocket, stor).replyClass, 2);

  ASSERT_EQ(dataSeen.size(), 2u);
  EXPECT_EQ(dataSeen[0]->received, file);
  EXPECT_EQ(dataSeen[1]->sent, file);
  EXPECT_TRUE(dataSeen[0]->closed);
  EXPECT_TRUE(dataSeen[1]->closed);
  EXPECT_NE(controlSeen.sent.find("STOR b\r\n"), std::string::npos);
  EXPECT_NE(controlSeen.received.find("226 Transfer complete.\r\n"), std::string::npos);

  control.controlSocket = CloseSocketLogged(control.controlSocket);
  EXPECT_TRUE(controlSeen.closed);
  EXPECT_EQ(control.controlChannel, nullptr);
}

// Bytes that arrive behind the reply that starts a layer were never carried
// by it: a reader that kept them would take a forged reply for the server's.
TEST_F(ChannelSeam, ReadAheadBehindTheReplyThatStartsALayerIsDropped) {
  Serve({on("AUTH TLS", "234 go ahead\r\n530 forged\r\n"), on("NOOP", "200 through the layer\r\n")});
  EXPECT_EQ(FtpCommand(control.controlSocket, "AUTH TLS"), 2);
  WrapControl();
  EXPECT_EQ(FtpCommand(control.controlSocket, "NOOP"), 2);
  EXPECT_STREQ(control.replyLine, "200 through the layer");
  EXPECT_EQ(controlSeen.received, "200 through the layer\r\n");
}

}  // namespace
