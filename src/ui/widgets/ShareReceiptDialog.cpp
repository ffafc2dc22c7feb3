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
#include <string_view>

namespace zanvo::ui {

namespace {

ShareReceiptDialog::FileChooser& fileChooser() {
  static ShareReceiptDialog::FileChooser chooser;
  return chooser;
}

// What a name that cleans to nothing is saved as: "export" with the extension asked for.
QString fallbackName(const QString& name) {
  static const QRegularExpression ext(QStringLiteral("\\.[A-Za-z0-9]{1,8}$"));
  const QRegularExpressionMatch m = ext.match(name);
  return QStringLiteral("export") + (m.hasMatch() ? m.captured() : QStringLiteral(".txt"));
}

void snack(const QString& text, SnackKind kind) {
  if (auto* h = SnackBarHost::instance()) h->showMessage(text, kind);
}

}  // namespace

QString safeFileName(const QString& name, const QString& fallback) {
  // A path in the name is not followed: its folder parts (".." included) become words of the
  // one file name.
  QStringList parts;
  for (const QString& part : QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
    const QString bare = part.trimmed();
    if (!bare.isEmpty() && bare != QLatin1String(".") && bare != QLatin1String("..")) parts << part;
  }
  QString out;
  for (char32_t c : parts.join(QLatin1Char('_')).toUcs4()) {
    // Direction marks and isolates are dropped: invisible in a file name, they can make one
    // read as something else ("txt.exe" shown as "exe.txt").
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F) continue;
    // (An unpaired surrogate arrives here as U+FFFD.)
    const bool unsafe = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFFFD ||
                        (c < 0x80 && std::string_view("/\\:*?\"<>|").find(char(c)) != std::string_view::npos);
    if (unsafe) out += QLatin1Char('_');
    else out += QString::fromUcs4(&c, 1);
  }
  // No hidden file, and nothing a file system trims or refuses at either end.
  auto trimStart = [&out] {
    while (!out.isEmpty() && (out.front() == QLatin1Char('.') || out.front().isSpace())) out.remove(0, 1);
  };
  auto trimEnd = [&out] {
    while (!out.isEmpty() && (out.back() == QLatin1Char('.') || out.back().isSpace())) out.chop(1);
  };
  // A name that is only an extension (".csv") has no name left once its dot goes.
  static const QRegularExpression onlyExtension(QStringLiteral("^\\s*\\.+[^.]*$"));
  if (onlyExtension.match(out).hasMatch()) out.clear();
  trimStart();
  trimEnd();
  // At most kMaxFileNameChars characters, the extension kept, never half of a surrogate pair.
  if (out.toUcs4().size() > kMaxFileNameChars) {
    const int dot = out.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 && out.size() - dot <= 9 ? out.mid(dot) : QString();
    const QList<uint> stem = out.left(out.size() - ext.size()).toUcs4();
    out = QString::fromUcs4(reinterpret_cast<const char32_t*>(stem.constData()), kMaxFileNameChars - ext.size());
    trimEnd();
    out += ext;
  }
  // Names Windows keeps for its devices, with or without an extension.
  static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
  if (device.match(out).hasMatch()) out.prepend(QLatin1Char('_'));
  return out.isEmpty() ? fallback : out;
}

void ShareReceiptDialog::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

ShareReceiptDialog::ShareReceiptDialog(const QString& text, const QString& suggestedFileName, QWidget* parent)
    : QFrame(parent), text_(text), suggestedFileName_(safeFileName(suggestedFileName, fallbackName(suggestedFileName))) {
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
  ModalOverlay::show(dialog, ModalOverlay::Options{.centered = true, .maxWidth = 600, .dismissOnScrim = true}, root);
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
