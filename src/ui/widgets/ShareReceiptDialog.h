#pragma once
// Sharing a receipt's text on the desktop, which has no share sheet: a small dialog showing
// the text with Copy (to the clipboard, to paste into WhatsApp or a message) and Save as (a
// UTF-8 text file the user names).
//
//   ui::ShareReceiptDialog::open(text, QStringLiteral("receipt-%1.txt").arg(number));
#include <QFrame>
#include <functional>

class QLabel;

namespace zanvo::ui {

// A name offered for saving made into a plain file name: letters and digits of any script, spaces
// and ordinary punctuation stay; path separators and the characters file systems refuse
// (/ \ : * ? " < > |), control characters and direction marks do not; no leading dots or blanks,
// no trailing dots or blanks, at most kMaxFileNameChars characters with the extension kept.
// `fallback` when nothing is left.
inline constexpr int kMaxFileNameChars = 120;
QString safeFileName(const QString& name, const QString& fallback);

class ShareReceiptDialog : public QFrame {
  Q_OBJECT
public:
  ShareReceiptDialog(const QString& text, const QString& suggestedFileName, QWidget* parent = nullptr);

  // Shows the dialog over the window (default: the overlay root) and returns it.
  static ShareReceiptDialog* open(const QString& text, const QString& suggestedFileName, QWidget* root = nullptr);

  QString text() const { return text_; }
  // A heading other than "Share receipt" (an export, a slip of another kind).
  void setTitle(const QString& title);
  void copy();
  // Writes the text to `path` and says how it went in a snack bar; false when nothing was
  // written.
  bool saveTo(const QString& path);
  // Asks for a file name (the save dialog) and saves there; nothing happens when none is given.
  void saveAs();

  // Who asks for the file name: the system save dialog unless a test puts its own answer in.
  using FileChooser = std::function<QString(QWidget* parent, const QString& suggestedPath)>;
  static void setFileChooser(FileChooser chooser);

private:
  QString text_;
  QString suggestedFileName_;
  QLabel* title_ = nullptr;
};

}  // namespace zanvo::ui
