// Raw jobs through a real CUPS scheduler: the queue's device receives exactly the bytes sent,
// and a queue that is stopped, refuses jobs or does not exist is never printed to.
#include "CupsScheduler.h"

#include "platform/printing/CupsSpooler.h"

namespace zanvo {
namespace {

using test::CupsScheduler;

// 259 bytes: 0 to 255 in order, then three more. The zero byte comes first, so code treating the
// job as a C string would send nothing, and the line feed and carriage return would show any
// newline conversion.
QByteArray everyByteValue() {
  QByteArray b;
  for (int i = 0; i < 256; ++i) b.append(char(i));
  return b + "\x1d\x56\x30";
}

TEST_F(CupsScheduler, ListsQueuesWithTheirState) {
  // Sorted by name, so the indexes below do not depend on the order the scheduler answers in.
  auto queues = listSpoolerQueues(server_);
  std::sort(queues.begin(), queues.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(queues.size(), 3u);
  EXPECT_EQ(queues[0].name, "zanvo_paused");
  EXPECT_FALSE(queues[0].connected());
  EXPECT_EQ(queues[1].name, "zanvo_raw");
  EXPECT_EQ(queues[1].info, "Test queue");
  EXPECT_TRUE(queues[1].connected());
  EXPECT_EQ(queues[2].name, "zanvo_refusing");
  EXPECT_FALSE(queues[2].connected());
}

TEST_F(CupsScheduler, ARawJobArrivesByteForByte) {
  const QByteArray job = everyByteValue();
  const SpoolerSendResult r = sendRawToSpooler(QStringLiteral("zanvo_raw"), job, QStringLiteral("Receipt"), server_);
  EXPECT_EQ(r.outcome, SpoolerOutcome::sent) << r.detail.toStdString();
  // The backend runs on its own after the job is handed over, hence a wait rather than a single
  // read.
  EXPECT_EQ(waitForJob("zanvo_raw"), job) << log();
}

TEST_F(CupsScheduler, OnlyAListedConnectedQueueIsPrintedTo) {
  // Two of these names contain that of the working queue: a lookup that trimmed or cleaned them
  // would reach zanvo_raw, so its output file is checked below as well.
  for (const QString& queue : {QStringLiteral("zanvo_paused"), QStringLiteral("zanvo_refusing"), QStringLiteral("zanvo_gone"),
                               QStringLiteral("../zanvo_raw"), QStringLiteral("zanvo_raw; rm -rf /"), QString()}) {
    const SpoolerSendResult r = sendRawToSpooler(queue, "x", QStringLiteral("Receipt"), server_);
    EXPECT_EQ(r.outcome, SpoolerOutcome::notConnected) << queue.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(outPath("zanvo_paused")));
  EXPECT_FALSE(QFileInfo::exists(outPath("zanvo_refusing")));
  EXPECT_FALSE(QFileInfo::exists(outPath("zanvo_raw")));
}

TEST(CupsSpooler, NoSchedulerRunningMeansNoQueuesAndCannotConnect) {
  // Nothing listens on a port just given up, so the connection is refused.
  const SpoolerServer nobody{QStringLiteral("127.0.0.1"), test::freeLocalPort()};
  EXPECT_TRUE(listSpoolerQueues(nobody).empty());
  EXPECT_EQ(sendRawToSpooler(QStringLiteral("TM-T20"), "x", QStringLiteral("Receipt"), nobody).outcome,
            SpoolerOutcome::notConnected);
}

}  // namespace
}  // namespace zanvo
