#pragma once
// The native host: restarting the program. The program restarts in place: `restartApp` ends
// the event loop, and once everything is closed (the database, the data-folder lock) the
// process replaces itself with the same executable, arguments and environment, keeping its
// process id, so whatever started it (a launcher, scripts/run.sh) still waits on it. Only when
// that fails is a detached copy started.
#include <functional>
#include <memory>

namespace zanvo {

class HostBridge {
public:
  virtual ~HostBridge() = default;
  // Throws MissingPlatformFeatureError when the host cannot restart, or another AppError.
  virtual void restartApp() = 0;
};

class ProcessHostBridge : public HostBridge {
public:
  // Asks for the restart and ends the event loop after the caller's current step.
  void restartApp() override;

  // Remembers the command line and environment as the process got them, before Qt takes its
  // own arguments out of argv. Call first thing in main.
  static void rememberCommandLine(int argc, char** argv);
  // Whether restartApp was called.
  static bool restartRequested();
  // Replaces this process with a fresh run of the same program (every descriptor above
  // stderr is closed by the exec). Returns only when that failed, after starting a detached
  // copy instead; throws ProcessStartError when that failed too.
  static void restartInPlace();
};

// Records calls; can be told to fail.
class FakeHostBridge : public HostBridge {
public:
  int restarts = 0;
  std::function<void()> failure;  // throws the failure to simulate
  void restartApp() override;
};

HostBridge& hostBridge();
void setHostBridge(std::shared_ptr<HostBridge> bridge);

}  // namespace zanvo
