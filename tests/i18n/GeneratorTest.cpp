// The catalogue generator must refuse language files that disagree, so a translator's slip
// fails the build instead of showing a wrong or missing text.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Outcome of one generator run; err holds its standard error, where the refusal messages are
// looked for.
struct GenRun {
  int exitCode;
  QString err;
};

// Runs the real script on one fixture folder and sends its output to outDir, so the source tree
// stays untouched. It needs python3 on the search path.
GenRun generate(const QString& fixture, const QString& outDir) {
  const QString python = QStandardPaths::findExecutable("python3");
  EXPECT_FALSE(python.isEmpty());
  QProcess p;
  p.start(python, {QStringLiteral(ZANVO_SOURCE_DIR "/tools/i18n/gen_strings.py"), "--data",
                   QStringLiteral(ZANVO_SOURCE_DIR "/tests/i18n/fixtures/") + fixture, "--out", outDir});
  EXPECT_TRUE(p.waitForFinished(30000));
  // A crash becomes -1, so it cannot pass for exit code 1, which the tests read as a refusal.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

TEST(GeneratorTest, AcceptsAgreeingFilesAndWritesSources) {
  QTemporaryDir out;
  const GenRun r = generate("good", out.path());
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(QFile::exists(out.filePath("i18n/Sections.g.h")));
  EXPECT_TRUE(QFile::exists(out.filePath("i18n/Catalogue_ur_Latn.g.cpp")));
}

TEST(GeneratorTest, RefusesMissingKeyAndMismatchedArguments) {
  struct Case { const char* fixture; const char* message; };
  // Each message must name the file and the key, and for arguments both sets, so a translator can
  // find the slip.
  for (const Case& c : {Case{"missing_key", "ur_Latn.json: key \"about.title\" is missing"},
                        Case{"bad_args", "ur_Latn.json: key \"udhari.showingCount\" has arguments {count, total} but en.json has {shown, total}"}}) {
    // A new folder for each case, so files from another run cannot affect the check that nothing
    // was written.
    QTemporaryDir out;
    const GenRun r = generate(c.fixture, out.path());
    EXPECT_EQ(r.exitCode, 1) << c.fixture;
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    // Nothing is written from a refused catalogue.
    EXPECT_FALSE(QFile::exists(out.filePath("i18n/Sections.g.h"))) << c.fixture;
  }
}

}  // namespace
