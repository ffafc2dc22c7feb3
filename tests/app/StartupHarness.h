#pragma once
// What every start-up test sets up around the program's start: the console's lines captured,
// a fake .env and host, and the process-wide pieces start-up installs reset before and after.
#include "data/shared/Store.h"
#include "data/sync/SyncLifecycle.h"
#include "platform/backend/BackendClient.h"
#include "platform/env/DotEnv.h"
#include "platform/host/HostBridge.h"
#include "platform/log/Console.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace zanvo::test {

class StartupHarness : public ::testing::Test {
protected:
  void SetUp() override {
    setConsoleSink([this](const QString& l) { lines << l; });
    SyncLifecycle::resetForTests();
    setLocalStore(nullptr);
    env = std::make_shared<FakeEnvSource>();
    setEnvSource(env);
    host = std::make_shared<FakeHostBridge>();
    setHostBridge(host);
  }
  void TearDown() override {
    SyncLifecycle::resetForTests();
    setLocalStore(nullptr);
    setConsoleSink({});
    setEnvSource(nullptr);
    setHostBridge(nullptr);
    setBackend(nullptr);
  }
  bool hasLine(const QString& l) const { return lines.contains(l); }
  int countLines(const QString& prefix) const {
    int n = 0;
    for (const auto& l : lines) n += l.startsWith(prefix);
    return n;
  }

  QStringList lines;
  std::shared_ptr<FakeEnvSource> env;
  std::shared_ptr<FakeHostBridge> host;
};

}  // namespace zanvo::test
