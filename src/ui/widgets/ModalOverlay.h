#pragma once
// A modal layer inside the program's window: a scrim over the page and a content box, either
// centred (a dialog) or filling the window (the sale-complete overlay). Esc, Alt+Left and the
// mouse back button close it with no result while it is open, so they never reach the page
// under it; a click on the scrim closes it when allowed. Enter presses the focused button.
// The confirmation dialog of the program is built on it: it answers yes only through its
// primary button; the other button, Esc and a click outside answer no.
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QFrame;

namespace zanvo::ui {

class ModalOverlay : public QWidget {
  Q_OBJECT
public:
  struct Options {
    bool centered = true;       // false: the content fills the window
    int maxWidth = 440;         // of a centred box
    bool dismissOnScrim = true; // a click outside the box closes it
  };
  // Shows `content` over `root` (default: the overlay root) and gives it the focus.
  static ModalOverlay* show(QWidget* content, Options options, QWidget* root = nullptr);
  static ModalOverlay* of(QWidget* w);
  static void closeWith(QWidget* w, const QVariant& result = {});

  void close(const QVariant& result = {});
  void onClosed(std::function<void(const QVariant&)> fn) { onClosed_ = std::move(fn); }
  QWidget* content() const { return content_; }

signals:
  void closed(const QVariant& result);

protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  ModalOverlay(QWidget* root, QWidget* content, Options options);
  void relayout();
  QWidget* content_;
  QFrame* box_;
  Options options_;
  bool closing_ = false;
  std::function<void(const QVariant&)> onClosed_;
  QPointer<QWidget> focusBefore_;  // gets the keys back when the overlay closes
};

// After a layer over `root` closed: the keys go back to `before` when it is still shown, else
// to the topmost sheet or overlay still open, so Esc reaches the layer below.
void returnFocusBelow(QWidget* root, QWidget* before);

// Whether a bottom sheet or a modal overlay is open over `root` (default: the overlay root):
// keys for the page below must then be left alone.
bool modalOpen(QWidget* root = nullptr);

struct ConfirmText {
  QString title;
  QString body;
  QString cancel;   // the secondary (text) button
  QString confirm;  // the primary (filled) button
};
// Asks and calls `answer` once with the reply. The primary button has the focus, so Enter
// confirms and Esc declines. Returns the dialog's content (for tests).
QWidget* askConfirm(const ConfirmText& text, std::function<void(bool)> answer, QWidget* root = nullptr);

}  // namespace zanvo::ui
