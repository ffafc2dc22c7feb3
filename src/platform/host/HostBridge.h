#pragma once
// The native host: restarting the program. `restartApp` starts a fresh copy of the
// executable and quits this one.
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
  void restartApp() override;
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
