#pragma once
// An end-to-end device whose store and backend become the process-wide ones the screens and
// providers use, for as long as it lives (install() hands them over; destruction takes them
// back). The base names what a test reads of its device.
//
//   auto a = owner<test::AppDevice<>>();
//   a->install();
#include "data/shared/Store.h"
#include "platform/backend/BackendClient.h"
#include "support/SyncDevice.h"

namespace zanvo::test {

template <class Base = SyncDevice>
struct AppDevice : Base {
  using Base::Base;
  LocalStore* live = nullptr;
  void install() {
    live = this->store.get();
    setLocalStore(std::move(this->store));
    this->store = LocalStore::open(this->dir.filePath("unused.db"), appSchema());  // what the base class closes
    setBackend(std::shared_ptr<BackendClient>(this->backend.get(), [](BackendClient*) {}));
  }
  ~AppDevice() override {
    if (!live) return;
    await(live->disconnect());
    live->setDownloader(nullptr);
    setLocalStore(nullptr);
    setBackend(nullptr);
  }
};

}  // namespace zanvo::test
