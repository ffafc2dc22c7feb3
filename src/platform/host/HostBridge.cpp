#include "platform/host/HostBridge.h"
#include "platform/errors/Errors.h"
#include "platform/log/Console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zanvo {

namespace {

struct CommandLine {
  std::string exe;
  std::vector<std::string> args;  // argv, the program name first
  std::vector<std::string> env;
};

CommandLine& commandLine() {
  static CommandLine c;
  return c;
}

std::atomic<bool>& restartFlag() {
  static std::atomic<bool> f{false};
  return f;
}

// Marks every descriptor above stderr close-on-exec: a library may have opened one without
// the flag, and the new run must not inherit the old one's files, sockets or locks.
void closeOnExecAll() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return;
  const int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    const int fd = std::atoi(e->d_name);
    if (fd <= 2 || fd == own) continue;
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  closedir(d);
}

}  // namespace

void ProcessHostBridge::rememberCommandLine(int argc, char** argv) {
  CommandLine& c = commandLine();
  c.args.assign(argv, argv + argc);
  c.env.clear();
  for (char** e = environ; e && *e; ++e) c.env.emplace_back(*e);
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) c.exe.assign(buf, std::size_t(n));
  else if (argc > 0) c.exe = argv[0];
}

bool ProcessHostBridge::restartRequested() { return restartFlag().load(); }

void ProcessHostBridge::restartApp() {
  if (commandLine().exe.empty() && QCoreApplication::applicationFilePath().isEmpty())
    throw MissingPlatformFeatureError("The program's executable is not known");
  restartFlag() = true;
  // Leave the event loop after the caller's current step has finished; main then closes
  // everything and restarts in place.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

void ProcessHostBridge::restartInPlace() {
  CommandLine c = commandLine();
  if (c.exe.empty()) c.exe = QCoreApplication::applicationFilePath().toStdString();
  if (c.args.empty()) {
    // Not remembered at start: the command line as the kernel keeps it, before anyone took
    // arguments out of argv.
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
      QByteArray all = cmdline.readAll();
      if (all.endsWith('\0')) all.chop(1);
      for (const QByteArray& a : all.split('\0')) c.args.push_back(a.toStdString());
    }
  }
  if (c.args.empty()) c.args.push_back(c.exe);
  std::vector<char*> argv, envp;
  for (auto& a : c.args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : c.env) envp.push_back(e.data());
  envp.push_back(nullptr);
  closeOnExecAll();
  std::fflush(nullptr);
  execve(c.exe.c_str(), argv.data(), c.env.empty() ? environ : envp.data());
  const QString why = QString::fromLocal8Bit(std::strerror(errno));
  consoleLine("Restart in place failed (" + why + "); starting a new copy instead");
  QStringList args;
  for (std::size_t i = 1; i < c.args.size(); ++i) args << QString::fromLocal8Bit(c.args[i].c_str());
  const QString exe = QString::fromLocal8Bit(c.exe.c_str());
  if (!QProcess::startDetached(exe, args)) throw ProcessStartError("Could not start " + exe + ": " + why);
}

void FakeHostBridge::restartApp() {
  if (failure) failure();
  ++restarts;
}

namespace {
std::shared_ptr<HostBridge>& slot() {
  static std::shared_ptr<HostBridge> s;
  return s;
}
}  // namespace

HostBridge& hostBridge() {
  if (!slot()) slot() = std::make_shared<ProcessHostBridge>();
  return *slot();
}
void setHostBridge(std::shared_ptr<HostBridge> bridge) { slot() = std::move(bridge); }

}  // namespace zanvo
