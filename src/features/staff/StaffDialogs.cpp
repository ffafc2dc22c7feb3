/*
 * Builds the two centred dialogs that deal with a staff member's password. Both follow one path:
 * make the column, add their own widgets, show it, then connect the closing handler and the
 * buttons. The order matters, since showing can fail and delete the content, after which none of
 * its widgets may be touched. Buttons only close the overlay, with or without a value, and the
 * closing handler does the rest, so Esc and a click outside end the same way as a button.
 */
#include "features/staff/StaffDialogs.h"

#include "core/staff/StaffRules.h"
#include "features/staff/StaffForm.h"
#include "i18n/Strings.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/TextAlign.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace zanvo::features::staff {

using namespace zanvo::ui;

namespace {

// Borrowed pointers: `content` is the parent of the title and holder of the layout, so deleting it
// ends all three.
struct DialogColumn {
  QWidget* content;
  QVBoxLayout* lay;
  QLabel* title;
};

// A centred dialog's column: its title over a secondary hint; the caller adds the rest.
DialogColumn dialogColumn(const char* objectName, const QString& title, const QString& hint) {
  // Has no parent yet; until showDialog() takes it, nothing else would delete it.
  auto* content = new QWidget;
  content->setObjectName(objectName);
  auto* lay = new QVBoxLayout(content);
  lay->setContentsMargins(space::xxl, space::xxl, space::xxl, space::lg);
  lay->setSpacing(space::md);
  auto* titleLabel = makeLabel(title, TextRole::titleLarge, content);
  titleLabel->setWordWrap(true);
  lay->addWidget(titleLabel);
  auto* hintLabel = makeLabel(hint, TextRole::bodyMedium, content);
  hintLabel->setWordWrap(true);
  setTextColor(hintLabel, ColorRole::secondary);
  lay->addWidget(hintLabel);
  return {content, lay, titleLabel};
}

// Shows `content` centred, at most 460 px wide. Null, with `content` deleted, when there is no
// window to show it over.
ModalOverlay* showDialog(QWidget* content) {
  // Sized by its fonts as styled: a dialog measured before that cuts Urdu lines.
  content->ensurePolished();
  // Reaches only the labels that exist now, so callers add all of theirs before showing the
  // dialog.
  for (auto* l : content->findChildren<QLabel*>()) holdInk(l);
  auto* overlay = ModalOverlay::show(content, ModalOverlay::Options{.centered = true, .maxWidth = 460}, nullptr);
  if (!overlay) delete content;
  return overlay;
}

}  // namespace

// Clears a clipboard only when its whole text occurs in the secret. For "abcd1234", a copied
// "cd12" is cleared and an unrelated "hello" stays.
void forgetCopiedSecret(const QString& secret) {
  if (secret.isEmpty()) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const auto holds = [&](QClipboard::Mode mode) {
    const QString text = clipboard->text(mode);
    // Every string contains the empty one, so without the first test a clipboard holding no text,
    // such as a copied image, would be cleared too.
    return !text.isEmpty() && secret.contains(text);
  };
  if (holds(QClipboard::Clipboard)) clipboard->clear(QClipboard::Clipboard);
  // Only some platforms, X11 among them, have a primary selection, so support is asked for before
  // it is read.
  if (clipboard->supportsSelection() && holds(QClipboard::Selection)) clipboard->clear(QClipboard::Selection);
}

QWidget* showCredentialsDialog(const QString& name, const QString& phone, const QString& password) {
  // Checked first so that nothing is built when there is no window; the later check covers a
  // failure to show.
  if (!overlayRoot()) return nullptr;
  const auto& s = t().staff;
  const auto [content, lay, title] = dialogColumn("credentialsDialog", zanvo::staff::credentialsTitle(name), s.handOverHint);
  title->setObjectName("credentialsTitle");
  alignReadingStart(title);  // the staff member's name may run the other way
  auto value = [&](const QString& label, const QString& text, const char* objectName) {
    auto* l = makeLabel(label, TextRole::labelLarge, content);
    l->setWordWrap(true);
    lay->addWidget(l);
    auto* v = new CopyableValue(text, content);
    v->setObjectName(objectName);
    lay->addWidget(v);
  };
  value(s.loginNumber, phone, "loginPhone");
  value(s.loginPassword, password, "loginPassword");
  lay->addSpacing(space::xs);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* done = new QPushButton(s.done, content);
  done->setObjectName("credentialsDone");
  setVariant(done, "filled");
  done->setMinimumWidth(96);
  row->addWidget(done);
  lay->addLayout(row);

  auto* overlay = showDialog(content);
  if (!overlay) return nullptr;
  // However it closes (Done, Esc, a click outside), no copy of the password stays behind.
  overlay->onClosed([password](const QVariant&) { forgetCopiedSecret(password); });
  // Closing without a value still runs the handler above, which clears the clipboard. With
  // `content` as context the connection ends when the dialog does.
  QObject::connect(done, &QPushButton::clicked, content, [content] { ModalOverlay::closeWith(content); });
  done->setFocus();
  return content;
}

// The answer is given through the closing handler, not by the buttons, so submit, cancel and
// dismissal all reach `answer` in one place. An empty `answer` is allowed and is skipped.
QWidget* askNewPassword(std::function<void(std::optional<QString>)> answer) {
  const auto& s = t().staff;
  const auto [content, lay, title] = dialogColumn("resetPasswordDialog", s.setNewPassword, s.resetPasswordHint);
  auto* field = new FormField(s.newPassword, "lock", &zanvo::staff::staffPasswordError, content);
  field->setObjectName("newPasswordField");
  field->edit()->setObjectName("newPassword");
  field->edit()->setPlaceholderText(s.minEightChars);
  field->addRevealButton();
  lay->addWidget(field);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* cancel = new QPushButton(s.cancel, content);
  cancel->setObjectName("resetCancel");
  setVariant(cancel, "text");
  auto* ok = new QPushButton(s.resetPassword, content);
  ok->setObjectName("resetConfirm");
  setVariant(ok, "filled");
  row->addWidget(cancel);
  row->addWidget(ok);
  lay->addLayout(row);

  auto* overlay = showDialog(content);
  if (!overlay) {
    // Here `answer` runs before this function returns, so a caller must have its state ready
    // before asking.
    if (answer) answer(std::nullopt);
    return nullptr;
  }
  overlay->onClosed([answer](const QVariant& result) {
    if (!answer) return;
    // Only submit closes with a string. Cancel and dismissal carry none, and checking the type
    // keeps them apart from a typed password.
    if (result.typeId() == QMetaType::QString) answer(result.toString());
    else answer(std::nullopt);
  });
  QObject::connect(cancel, &QPushButton::clicked, content, [content] { ModalOverlay::closeWith(content); });
  // Shared by the button and the Return key. A password that fails the rule, such as one of five
  // characters, leaves the dialog open with the message under the field.
  auto submit = [content, field] {
    if (!field->validate()) return;
    ModalOverlay::closeWith(content, QVariant(field->text()));
  };
  QObject::connect(ok, &QPushButton::clicked, content, submit);
  QObject::connect(field->edit(), &QLineEdit::returnPressed, content, submit);
  field->edit()->setFocus();
  return content;
}

}  // namespace zanvo::features::staff
