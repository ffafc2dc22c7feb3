#pragma once
// Screenshots taken by the tests go to one folder beside the test programs in the build folder,
// to be looked at; they are never committed.
#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace zanvo::test {

inline QString screenshotDir() {
  const QString dir = QCoreApplication::applicationDirPath() + "/../screenshots";
  QDir().mkpath(dir);
  return QDir(dir).absolutePath();
}

}  // namespace zanvo::test
