// The data and settings folders hold the database, its log, the session and the PIN hash:
// start-up narrows what earlier runs left readable by everyone to the owner alone.
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zanvo;

namespace {
int modeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return int(st.st_mode & 07777);
}
}  // namespace

TEST(FileModes, FolderAndItsFilesBecomeTheOwnersAlone) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("zanvopos");
  ASSERT_TRUE(QDir().mkpath(folder + "/old-backups"));
  struct File {
    const char* name;
    int before;
    int after;
  };
  const File files[] = {{"pos_app.db", 0644, 0600}, {"pos_app.db-wal", 0664, 0600}, {"zanvopos.ini", 0666, 0600},
                        // A file its owner made read-only stays read-only.
                        {"kept.db", 0444, 0400}};
  for (const File& f : files) {
    QFile file(QDir(folder).filePath(f.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), mode_t(f.before)), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  EXPECT_TRUE(restrictToOwner(folder));
  EXPECT_EQ(modeOf(folder), 0700);
  for (const File& f : files) EXPECT_EQ(modeOf(QDir(folder).filePath(f.name)), f.after) << f.name;
  EXPECT_FALSE(restrictToOwner(dir.filePath("missing")));
}
