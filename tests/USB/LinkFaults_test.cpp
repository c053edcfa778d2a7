// Faults of the meter on both links: each answers NO within the time-outs, releases every
// lock, leaves no reader thread behind and leaves the link usable for the next open.
#include <time.h>

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "LinkRig.h"

using namespace linkrig;
using metersim::Fault;
using metersim::Link;

namespace {

class LinkFaults : public ::testing::TestWithParam<Link> {
protected:
  std::unique_ptr<Rig> makeRig(Seconds receive = kReceiveTimeout) {
    auto rig = std::make_unique<Rig>(11, receive);
    plug(*rig);
    return rig;
  }
  void plug(Rig& rig) {
    if (GetParam() == Link::Serial)
      rig.plugSerial();
    else
      rig.plugHid();
  }
  static void unplug(Rig& rig) {
    if (rig.port) rig.port->unplug();
    if (rig.endpoint) rig.endpoint->unplug();
  }
  static bool noReaders(Rig& rig) {
    return rig.hid.waitUntilNoReaders(kPrompt) && rig.serial.waitForReaderEnd(kPrompt);
  }
};

std::string linkName(const ::testing::TestParamInfo<Link>& info) {
  return info.param == Link::Serial ? "Serial" : "Hid";
}

}  // namespace

TEST_P(LinkFaults, EveryFaultAnswersNoInTimeAndTheLinkStaysUsable) {
  const struct {
    const char* what;
    Fault fault;
    Seconds delay;
  } cases[] = {{"no reply", Fault::NoReply, {}},
               {"wrong letter", Fault::WrongLetter, {}},
               {"short reply", Fault::ShortReply, {}},
               {"garbage", Fault::Garbage, {}},
               {"slow reply", Fault::SlowReply, kReceiveTimeout * 1.5}};
  auto rig = makeRig();
  ASSERT_TRUE(rig->open());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rig->meter.injectFault(c.fault, 0, c.delay);
    std::string code;
    auto start = Clock::now();
    EXPECT_FALSE(rig->stream.getMeterID(code));
    EXPECT_LT(since(start), kFailedBound.count());

    // The next command gets its own answer, on the same open link.
    start = Clock::now();
    ASSERT_TRUE(rig->stream.getMeterID(code));
    EXPECT_EQ(code, "0011");
    EXPECT_LT(since(start), kFailedBound.count());
    EXPECT_EQ(rig->readers(), 1u);

    // Closed and opened again, it works as before.
    rig->stream.deviseClose();
    EXPECT_TRUE(noReaders(*rig));
    ASSERT_TRUE(rig->stream.deviseOpen());
    ASSERT_TRUE(rig->stream.getMeterID(code));
  }
}

TEST_P(LinkFaults, ASlowReplyWithinTheTimeOutIsTaken) {
  auto rig = makeRig(kLongTimeout);  // the reply comes later than the other tests' time-out
  ASSERT_TRUE(rig->open());
  rig->meter.injectFault(Fault::SlowReply, 0, kReceiveTimeout * 1.5);
  std::string code;
  EXPECT_TRUE(rig->stream.getMeterID(code));
  EXPECT_EQ(code, "0011");
}

TEST_P(LinkFaults, AnIdleOpenLinkUsesNoProcessorTime) {
  auto rig = makeRig();
  ASSERT_TRUE(rig->open());
  auto cpu = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  // The readers wait on their descriptors: a reader that polled in a loop would use about
  // as much processor time as passes.
  const double before = cpu();
  std::this_thread::sleep_for(Seconds{0.3});
  EXPECT_LT(cpu() - before, 0.05);
  EXPECT_EQ(rig->readers(), 1u);
}

TEST_P(LinkFaults, ALateReplyIsNeverTakenForTheNextCommand) {
  auto rig = makeRig();
  ASSERT_TRUE(rig->open());
  rig->meter.injectFault(Fault::SlowReply, 0, kReceiveTimeout * 1.5);
  deviceDataStream::deviceReply reply{};
  EXPECT_FALSE(rig->stream.devideSendReciveDat("G00000", reply));  // the late one answers "0011"
  ASSERT_TRUE(rig->stream.devideSendReciveDat("G00001", reply));
  EXPECT_EQ(std::string(reply.begin(), reply.end()), "G00017");
  ASSERT_TRUE(rig->stream.devideSendReciveDat("G00004", reply));
  EXPECT_EQ(std::string(reply.begin(), reply.end()), "G00102");
}

TEST_P(LinkFaults, AMeterUnpluggedMidTransferEndsItAtOnceAndCanComeBack) {
  auto rig = makeRig(kLongTimeout);  // the unplug, not the time-out, must end the transfer
  ASSERT_TRUE(rig->open());
  rig->meter.injectFault(Fault::Unplug, 40);
  std::vector<std::uint8_t> data;
  const auto start = Clock::now();
  EXPECT_FALSE(rig->stream.getCStructCameraData(data, 1));
  EXPECT_LT(since(start), kFailedBound.count());
  EXPECT_TRUE(noReaders(*rig));
  EXPECT_FALSE(rig->hid.getOpenStauts());
  EXPECT_FALSE(rig->serial.getOpenStauts());
  EXPECT_FALSE(rig->stream.deviseOpenCheck(nullptr));
  EXPECT_EQ(rig->stream.meterID(), -1);

  unplug(*rig);
  plug(*rig);
  ASSERT_TRUE(rig->open());
  ASSERT_TRUE(rig->stream.getCStructCameraData(data, 1));
}

TEST_P(LinkFaults, ACloseFromAnotherThreadEndsTheExchange) {
  auto rig = makeRig(Seconds{5.0});
  ASSERT_TRUE(rig->open());
  const auto before = rig->meter.transcript().size();
  rig->meter.injectFault(Fault::NoReply, 30);
  auto worker = std::async(std::launch::async, [&] {
    std::vector<std::uint8_t> data;
    return rig->stream.getCStructCameraData(data, 2);
  });
  ASSERT_TRUE(rig->meter.waitForTranscript(before + 31, kPrompt));
  rig->stream.deviseClose();
  ASSERT_EQ(worker.wait_for(kPrompt), std::future_status::ready);
  EXPECT_FALSE(worker.get());
  EXPECT_TRUE(noReaders(*rig));

  ASSERT_TRUE(rig->stream.deviseOpen());
  std::string name;
  EXPECT_TRUE(rig->stream.getCStructCameraName(name, 2));
  EXPECT_EQ(name, rig->meter.state().slotNameText(2));
}

TEST_P(LinkFaults, AReplyCutOffByACloseIsNeverTakenAfterTheReopen) {
  auto rig = makeRig();
  ASSERT_TRUE(rig->open());
  const auto before = rig->meter.transcript().size();
  // A reply that would have come within the time-out, had the close not cut the exchange.
  rig->meter.injectFault(Fault::SlowReply, 0, kReceiveTimeout * 0.5);
  auto worker = std::async(std::launch::async, [&] {
    deviceDataStream::deviceReply reply{};
    return rig->stream.devideSendReciveDat("G00001", reply);
  });
  ASSERT_TRUE(rig->meter.waitForTranscript(before + 1, kPrompt));
  rig->stream.deviseClose();
  ASSERT_EQ(worker.wait_for(kPrompt), std::future_status::ready);
  EXPECT_FALSE(worker.get());

  // The meter answers the cut command only after the reopen has cleared the receive buffer;
  // the link probe and the next command must each get their own answer, not that one.
  rig->meter.setReplyDelay(kReceiveTimeout * 0.25);
  ASSERT_TRUE(rig->stream.deviseOpen());
  deviceDataStream::deviceReply reply{};
  ASSERT_TRUE(rig->stream.devideSendReciveDat("G00004", reply));
  EXPECT_EQ(std::string(reply.begin(), reply.end()), "G00102");
  ASSERT_TRUE(rig->stream.devideSendReciveDat("G00001", reply));
  EXPECT_EQ(std::string(reply.begin(), reply.end()), "G00017");
}

TEST_P(LinkFaults, TheCommitPollEnds) {
  auto rig = makeRig();
  ASSERT_TRUE(rig->open());
  rig->stream.clearProgress(10);
  rig->meter.setCommitBusyPolls(3);
  ASSERT_TRUE(rig->stream.saveUpdate());
  EXPECT_EQ(rig->stream.progressMaximum(), 13);  // raised once per further poll
  EXPECT_EQ(rig->stream.accsessSaveDataSize(), 3);

  rig->meter.setCommitBusyPolls(-1);  // a meter that never finishes
  const auto start = Clock::now();
  EXPECT_FALSE(rig->stream.saveUpdate());
  EXPECT_LT(since(start), kFailedBound.count());
  rig->meter.setCommitBusyPolls(0);
  EXPECT_TRUE(rig->stream.saveUpdate());
}

// The meter images share the link, each with its own idea of whether it is open: an open
// while it is open is that link, on either transport, and one close ends it for all.
TEST_P(LinkFaults, AnOpenOfTheLinkAlreadyOpenIsThatLink) {
  auto rig = makeRig();
  ASSERT_TRUE(rig->open());
  ASSERT_TRUE(rig->stream.deviseOpen());
  std::string code;
  ASSERT_TRUE(rig->stream.getMeterID(code));
  EXPECT_EQ(code, "0011");
  EXPECT_EQ(rig->readers(), 1u);
  if (GetParam() == Link::Serial) {
    // Another device is not this link.
    std::filesystem::create_symlink(rig->port->terminalPath(), rig->dev.path() / "other");
    EXPECT_FALSE(rig->serial.openUsbSerial((rig->dev.path() / "other").string()));
    EXPECT_TRUE(rig->stream.getMeterID(code));
  }
  rig->stream.deviseClose();
  EXPECT_TRUE(noReaders(*rig));
  EXPECT_FALSE(rig->hid.getOpenStauts());
  EXPECT_FALSE(rig->serial.getOpenStauts());
  ASSERT_TRUE(rig->stream.deviseOpen());
  EXPECT_TRUE(rig->stream.getMeterID(code));
}

TEST_P(LinkFaults, ADeviceThatEndsItsSideClosesTheLink) {
  auto rig = makeRig(kLongTimeout);
  ASSERT_TRUE(rig->open());
  if (GetParam() == Link::Hid)
    rig->endpoint->hangUp();
  else
    rig->meter.injectFault(Fault::Unplug);
  std::string code;
  const auto start = Clock::now();
  EXPECT_FALSE(rig->stream.getMeterID(code));
  EXPECT_LT(since(start), kFailedBound.count());
  EXPECT_TRUE(noReaders(*rig));
  EXPECT_FALSE(rig->hid.getOpenStauts());
  EXPECT_FALSE(rig->serial.getOpenStauts());
  rig->stream.deviseClose();
  if (GetParam() == Link::Hid) {
    ASSERT_TRUE(rig->stream.deviseOpen());  // still attached: it opens again
    EXPECT_TRUE(rig->stream.getMeterID(code));
  }
}

INSTANTIATE_TEST_SUITE_P(BothLinks, LinkFaults, ::testing::Values(Link::Serial, Link::Hid),
                         linkName);
