/*
 * Runs a private cupsd for each test and gives the test the means to see what reached a queue's
 * device. SetUp lays out a temporary folder with configuration, backend and queues, starts the
 * scheduler on a free local port and returns once all three queues are listed. A test then sends
 * through server_ and reads the result with waitForJob, which watches for the file the backend
 * leaves at outPath. TearDown stops the process before the folder is deleted.
 */
#pragma once
// A real CUPS scheduler for one test: its own configuration folder and port, and raw queues
// whose device is a tiny backend that writes each job to a file. Skips, saying why, when the
// scheduler is not installed.
#include "platform/printing/CupsSpooler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <tuple>

namespace zanvo::test {

// Port 0 lets the system pick an unused port; the probe gives it up on return, so cupsd can then
// bind it.
inline int freeLocalPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

inline bool writeFile(const QString& path, const QByteArray& content, QFile::Permissions perms = {}) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(content);
  f.close();
  // Empty perms leave the mode the file was created with.
  return perms ? f.setPermissions(perms) : true;
}

// One scheduler for one test: queue "zanvo_raw" (idle, accepting), "zanvo_paused" (stopped)
// and "zanvo_refusing" (not accepting jobs), each writing its jobs to <queue>.out.
class CupsScheduler : public ::testing::Test {
protected:
  void SetUp() override {
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/usr/local/sbin", "/sbin"});
    if (cupsd.isEmpty()) GTEST_SKIP() << "cupsd is not installed (Debian package cups-daemon, listed in scripts/deps.txt)";
    QString helpers;
    for (const char* d : {"/usr/lib/cups/daemon", "/usr/libexec/cups/daemon"}) {
      // No break here: when both folders hold cups-exec, the later one is used.
      if (QFileInfo::exists(QString::fromLatin1(d) + "/cups-exec")) helpers = QString::fromLatin1(d);
    }
    if (helpers.isEmpty()) GTEST_SKIP() << "cupsd's helper cups-exec was not found";
    ASSERT_TRUE(dir_.isValid());

    const QString root = dir_.path();
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "bin/backend"}) QDir(root).mkpath(sub);
    // ServerBin points into the test's folder so that cupsd finds our backend there; its own
    // helpers must then be reachable under the same folder.
    ASSERT_TRUE(QFile::link(helpers, root + "/bin/daemon"));
    // For zanvofile:/tmp/x/zanvo_raw.out the script writes /tmp/x/zanvo_raw.out, from the file
    // named in the sixth argument or else from standard input. The final mv makes the file appear
    // only when complete, which waitForJob relies on. Owner-only permissions make a cupsd started
    // as root run the backend as root, so it can write into the private folder.
    ASSERT_TRUE(writeFile(root + "/bin/backend/zanvofile",
                          "#!/bin/sh\n"
                          "[ $# -eq 0 ] && exit 0\n"  // device discovery asks with no arguments
                          "out=\"${DEVICE_URI#zanvofile:}\"\n"
                          "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
                          "mv \"$out.part\" \"$out\"\n",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    port_ = freeLocalPort();
    const QByteArray r = root.toUtf8();
    ASSERT_TRUE(writeFile(root + "/conf/cups-files.conf",
                          "ServerRoot " + r + "/conf\nRequestRoot " + r + "/spool\nCacheDir " + r +
                              "/cache\nStateDir " + r + "/state\nTempDir " + r + "/spool\nServerBin " + r +
                              "/bin\nDataDir /usr/share/cups\nAccessLog " + r + "/log/access_log\nErrorLog " + r +
                              "/log/error_log\nPageLog " + r + "/log/page_log\n"));
    ASSERT_TRUE(writeFile(root + "/conf/cupsd.conf",
                          "Listen 127.0.0.1:" + QByteArray::number(port_) +
                              "\nLogLevel info\nBrowsing No\nDefaultAuthType None\nWebInterface No\n"
                              "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                              "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n</Limit>\n</Policy>\n"));
    QByteArray printers;
    // No PPD goes with these queues, which makes them raw. The device URI ends in the name outPath
    // builds.
    for (const auto& [name, state, accepting] :
         {std::tuple{"zanvo_raw", "Idle", "Yes"}, {"zanvo_paused", "Stopped", "Yes"}, {"zanvo_refusing", "Idle", "No"}}) {
      printers += QByteArray("<Printer ") + name + ">\nInfo Test queue\nDeviceURI zanvofile:" + r + "/" + name +
                  ".out\nState " + state + "\nAccepting " + accepting + "\nShared No\n</Printer>\n";
    }
    ASSERT_TRUE(writeFile(root + "/conf/printers.conf", printers));

    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground, so cupsd_ stays the scheduler itself for state() and
    // terminate().
    cupsd_.start(cupsd, {"-f", "-c", root + "/conf/cupsd.conf", "-s", root + "/conf/cups-files.conf"});
    ASSERT_TRUE(cupsd_.waitForStarted(5000));
    server_ = SpoolerServer{QStringLiteral("127.0.0.1"), port_};
    QElapsedTimer t;
    t.start();
    // An open port is not enough: the queues must be listed too. An early exit of cupsd ends the
    // wait at once.
    while (t.elapsed() < 15000) {
      if (cupsd_.state() != QProcess::Running) break;
      QTcpSocket s;
      s.connectToHost(QHostAddress::LocalHost, quint16(port_));
      if (s.waitForConnected(200) && listSpoolerQueues(server_).size() == 3) return;
      QThread::msleep(100);
    }
    FAIL() << "cupsd did not come up: " << cupsd_.readAll().toStdString() << log();
  }

  // Also runs after a skipped or failed SetUp, when cupsd may never have started.
  void TearDown() override {
    if (cupsd_.state() == QProcess::NotRunning) return;
    cupsd_.terminate();
    if (!cupsd_.waitForFinished(5000)) {
      cupsd_.kill();
      cupsd_.waitForFinished(2000);
    }
  }

  QString outPath(const char* queue) const { return dir_.path() + "/" + queue + ".out"; }

  // The job file once the backend has written it in full.
  QByteArray waitForJob(const char* queue) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
      QFile f(outPath(queue));
      if (f.open(QIODevice::ReadOnly)) return f.readAll();
      QThread::msleep(50);
    }
    // Differs from any real job, so the caller's comparison fails with a readable text.
    return QByteArray("<no job arrived>");
  }

  std::string log() const {
    QFile f(dir_.path() + "/log/error_log");
    return f.open(QIODevice::ReadOnly) ? f.readAll().right(4000).toStdString() : std::string();
  }

  // Declared before cupsd_, so the folder is destroyed after the process object.
  QTemporaryDir dir_;
  QProcess cupsd_;
  int port_ = 0;
  SpoolerServer server_;
};

}  // namespace zanvo::test
