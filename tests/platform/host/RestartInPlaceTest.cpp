// Restarting in place: the program replaces itself with the same executable, arguments and
// environment, so a wrapper waiting on its process id (scripts/run.sh, a launcher) keeps
// waiting and sees the new run; the data folder's lock is let go before and taken again after.
// The restarting program here is this test program itself, running its helper case.
#include "platform/host/HostBridge.h"
#include "platform/host/InstanceLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace zanvo;

// Runs only inside RestartInPlace.PidStaysAndTheProgramComesBack: the first run restarts, the
// run after it says so and ends.
TEST(RestartInPlaceHelper, Run) {
  const QString folder = qEnvironmentVariable("ZANVO_RESTART_FOLDER");
  if (folder.isEmpty()) GTEST_SKIP() << "started by RestartInPlace only";
  InstanceLock::Result result{};
  auto lock = InstanceLock::tryAcquire(folder, &result);
  std::printf("process %lld lock %d\n", static_cast<long long>(getpid()), int(result));
  std::fflush(stdout);
  const QString marker = QDir(folder).filePath("restarted");
  if (QFile::exists(marker)) return;
  QFile(marker).open(QIODevice::WriteOnly);
  ProcessHostBridge bridge;
  bridge.restartApp();
  QCoreApplication::exec();  // left on the next turn, as after a click
  ASSERT_TRUE(ProcessHostBridge::restartRequested());
  lock.reset();
  ProcessHostBridge::restartInPlace();
  FAIL() << "the restart in place returned";
}

TEST(RestartInPlace, PidStaysAndTheProgramComesBack) {
  QTemporaryDir dir;
  QProcess wrapper;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZANVO_RESTART_FOLDER", dir.path());
  // The helper must run whatever shard this case ran in.
  env.remove("GTEST_TOTAL_SHARDS");
  env.remove("GTEST_SHARD_INDEX");
  wrapper.setProcessEnvironment(env);
  // As scripts/run.sh does: start the program, then wait for that process id.
  wrapper.start("bash", {"-c", "\"$0\" --gtest_filter=RestartInPlaceHelper.Run & pid=$!; echo \"started $pid\"; "
                               "wait $pid; echo \"ended $?\"",
                         QCoreApplication::applicationFilePath()});
  ASSERT_TRUE(wrapper.waitForFinished(600000));
  const QString out = QString::fromUtf8(wrapper.readAllStandardOutput());
  QString started, ended;
  QStringList runs;
  for (const QString& line : out.split('\n')) {
    if (line.startsWith("started ")) started = line.mid(8);
    if (line.startsWith("ended ")) ended = line.mid(6);
    if (line.startsWith("process ")) runs << line.mid(8);
  }
  ASSERT_FALSE(started.isEmpty()) << out.toStdString();
  // Both runs had the wrapper's process id and took the lock (0: acquired).
  EXPECT_EQ(runs, (QStringList{started + " lock 0", started + " lock 0"})) << out.toStdString();
  EXPECT_EQ(ended, "0") << out.toStdString();
}

TEST(InstanceLock, OneHolderPerFolderUntilItLetsGo) {
  QTemporaryDir dir;
  InstanceLock::Result result{};
  auto first = InstanceLock::tryAcquire(dir.path(), &result);
  ASSERT_TRUE(first);
  EXPECT_EQ(result, InstanceLock::Result::acquired);
  QString reason;
  EXPECT_FALSE(InstanceLock::tryAcquire(dir.path(), &result, &reason));
  EXPECT_EQ(result, InstanceLock::Result::heldByOther);
  EXPECT_TRUE(reason.contains("pos_app.db.lock")) << reason.toStdString();
  first.reset();
  EXPECT_TRUE(InstanceLock::tryAcquire(dir.path(), &result));
  EXPECT_EQ(result, InstanceLock::Result::acquired);
  // A folder that is not there: for the database's opening to report, not "already open".
  EXPECT_FALSE(InstanceLock::tryAcquire(dir.filePath("missing/folder"), &result));
  EXPECT_EQ(result, InstanceLock::Result::unavailable);
}
