#pragma once
// A disk that fills up on request: while a `DiskFull` lives, every write SQLite makes to a
// database file, its journal or its write-ahead log fails as a full disk does (SQLITE_FULL),
// and reads go on. It wraps the default file layer and becomes the default itself, so it must
// be installed before the store opens its connections; it stays installed (passing everything
// through) for the rest of the process.
#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace zanvo::test {

namespace diskfull {

inline std::atomic<bool>& full() {
  static std::atomic<bool> f{false};
  return f;
}

struct File {
  sqlite3_file base;      // our methods
  sqlite3_file* real;     // the wrapped file, allocated right after this struct
};

inline sqlite3_vfs*& realVfs() {
  static sqlite3_vfs* v = nullptr;
  return v;
}

inline sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

inline int xClose(sqlite3_file* f) { return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK; }
inline int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
inline int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  if (full()) return SQLITE_FULL;
  return real(f)->pMethods->xWrite(real(f), b, n, o);
}
inline int xTruncate(sqlite3_file* f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
inline int xSync(sqlite3_file* f, int fl) { return real(f)->pMethods->xSync(real(f), fl); }
inline int xFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
inline int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
inline int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
inline int xCheckReservedLock(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
inline int xFileControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
inline int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
inline int xShmMap(sqlite3_file* f, int p, int s, int e, void volatile** o) { return real(f)->pMethods->xShmMap(real(f), p, s, e, o); }
inline int xShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
inline void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
inline int xShmUnmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
inline int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
inline int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

inline const sqlite3_io_methods* methods(int version) {
  static const sqlite3_io_methods v3 = {3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
                                         xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics,
                                         xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch};
  static const sqlite3_io_methods v2 = {2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
                                         xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics,
                                         xShmMap, xShmLock, xShmBarrier, xShmUnmap, nullptr, nullptr};
  static const sqlite3_io_methods v1 = {1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
                                         xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return version >= 3 ? &v3 : version == 2 ? &v2 : &v1;
}

inline int xOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  std::memset(file->real, 0, static_cast<size_t>(realVfs()->szOsFile));
  const int rc = realVfs()->xOpen(realVfs(), name, file->real, flags, outFlags);
  file->base.pMethods = file->real->pMethods ? methods(file->real->pMethods->iVersion) : nullptr;
  (void)vfs;
  return rc;
}

}  // namespace diskfull

// While one lives, the disk is full.
class DiskFull {
public:
  DiskFull() {
    install();
    diskfull::full() = true;
  }
  ~DiskFull() { diskfull::full() = false; }
  DiskFull(const DiskFull&) = delete;
  DiskFull& operator=(const DiskFull&) = delete;

  // Puts the layer in place (passing through) before any connection opens.
  static void install() {
    static bool done = [] {
      static sqlite3_vfs vfs;
      diskfull::realVfs() = sqlite3_vfs_find(nullptr);
      vfs = *diskfull::realVfs();
      vfs.zName = "zanvo-diskfull";
      vfs.szOsFile = static_cast<int>(sizeof(diskfull::File)) + diskfull::realVfs()->szOsFile;
      vfs.xOpen = diskfull::xOpen;
      return sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
    }();
    (void)done;
  }
};

}  // namespace zanvo::test
