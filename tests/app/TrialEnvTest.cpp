// scripts/run.sh keeps a trial's data in ./.run: the home and XDG folders the program writes
// under all point into the trial folder, never the real home.
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TrialEnv, HomeAndXdgFoldersLieInTheTrialFolder) {
  QTemporaryDir trial;
  ASSERT_TRUE(trial.isValid());
  QProcess shell;
  shell.start("bash", {"-c",
                       "source \"$0\" \"$1\" && for v in HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME; "
                       "do echo \"${!v}\"; done",
                       QString(ZANVO_SOURCE_DIR) + "/scripts/trial-env.sh", trial.path()});
  ASSERT_TRUE(shell.waitForFinished(600000));
  ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  const QStringList folders = QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(folders.size(), 5);
  for (const QString& folder : folders) {
    EXPECT_TRUE(folder.startsWith(trial.path() + "/home")) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
  }
}
