#include "ui/widgets/ShareReceiptDialog.h"

#include "i18n/Strings.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace zanvo::ui {

namespace {

ShareReceiptDialog::FileChooser& fileChooser() {
  static ShareReceiptDialog::FileChooser chooser;
  return chooser;
}

// The suggested name is a plain file name: anything that could make it a path is replaced.
QString safeFileName(const QString& name) {
  QString out = name;
  out.replace(QLatin1Char('\\'), QLatin1Char('/'));
  out = out.section(QLatin1Char('/'), -1);
  out.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
  while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
  return out.isEmpty() ? QStringLiteral("receipt.txt") : out;
}

void snack(const QString& text, SnackKind kind) {
  if (auto* h = SnackBarHost::instance()) h->showMessage(text, kind);
}

}  // namespace

void ShareReceiptDialog::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

ShareReceiptDialog::ShareReceiptDialog(const QString& text, const QString& suggestedFileName, QWidget* parent)
    : QFrame(parent), text_(text), suggestedFileName_(safeFileName(suggestedFileName)) {
  setObjectName(QStringLiteral("shareReceiptDialog"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xxl, space::xl, space::xxl, space::xl);
  lay->setSpacing(space::md);
  title_ = makeLabel(t().ui.share.title, TextRole::titleLarge, this);
  title_->setWordWrap(true);
  lay->addWidget(title_);

  auto* view = new QPlainTextEdit(this);
  view->setObjectName(QStringLiteral("shareReceiptText"));
  view->setReadOnly(true);
  view->setPlainText(text_);
  view->setLayoutDirection(Qt::LeftToRight);  // the receipt's text is English, laid out as on paper
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(12);
  view->setFont(mono);
  view->setMinimumHeight(220);
  view->setMaximumHeight(360);
  setSurface(view, Surface::field);
  lay->addWidget(view, 1);

  auto* row = new QHBoxLayout();
  row->setSpacing(space::sm);
  auto* close = new QPushButton(t().common.close, this);
  close->setObjectName(QStringLiteral("shareClose"));
  setVariant(close, "text");
  auto* save = new IconTextButton(QStringLiteral("save_alt"), ColorRole::primary, this);
  save->setObjectName(QStringLiteral("shareSaveAs"));
  save->setContent(t().ui.share.saveAs);
  setVariant(save, "outlined");
  auto* copyButton = new IconTextButton(QStringLiteral("content_copy"), ColorRole::onPrimary, this);
  copyButton->setObjectName(QStringLiteral("shareCopy"));
  copyButton->setContent(t().ui.share.copy);
  setVariant(copyButton, "filled");
  row->addWidget(close);
  row->addStretch(1);
  row->addWidget(save);
  row->addWidget(copyButton);
  lay->addLayout(row);

  connect(close, &QPushButton::clicked, this, [this] { ModalOverlay::closeWith(this); });
  connect(save, &QPushButton::clicked, this, [this] { saveAs(); });
  connect(copyButton, &QPushButton::clicked, this, [this] { copy(); });
  copyButton->setDefault(true);
  copyButton->setFocus();
}

ShareReceiptDialog* ShareReceiptDialog::open(const QString& text, const QString& suggestedFileName, QWidget* root) {
  auto* dialog = new ShareReceiptDialog(text, suggestedFileName);
  ModalOverlay::show(dialog, ModalOverlay::Options{.centered = true, .maxWidth = 520, .dismissOnScrim = true}, root);
  return dialog;
}

void ShareReceiptDialog::setTitle(const QString& title) { title_->setText(title); }

void ShareReceiptDialog::copy() {
  QGuiApplication::clipboard()->setText(text_);
  ModalOverlay::closeWith(this);
  snack(t().ui.share.copied, SnackKind::success);
}

bool ShareReceiptDialog::saveTo(const QString& path) {
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok) ok = file.write(text_.toUtf8()) >= 0;
  // Written to a temporary file and renamed at commit: a failure never leaves half a file.
  if (ok) ok = file.commit();
  if (!ok) {
    snack(t().ui.share.saveFailed({.reason = file.errorString()}), SnackKind::error);
    return false;
  }
  ModalOverlay::closeWith(this);
  snack(t().ui.share.saved({.path = QDir::toNativeSeparators(path)}), SnackKind::success);
  return true;
}

void ShareReceiptDialog::saveAs() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (dir.isEmpty()) dir = QDir::homePath();
  const QString suggested = QDir(dir).filePath(suggestedFileName_);
  QString path;
  if (fileChooser()) {
    path = fileChooser()(this, suggested);
  } else {
    const QString suffix = QFileInfo(suggestedFileName_).suffix();
    const QString filter = suffix.isEmpty() ? QString() : QStringLiteral("*.") + suffix;
    path = QFileDialog::getSaveFileName(this, t().ui.share.saveAs, suggested, filter);
  }
  if (path.isEmpty()) return;
  saveTo(path);
}

}  // namespace zanvo::ui
