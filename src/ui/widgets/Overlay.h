#pragma once
// Modal bottom sheets and the snack-bar host, drawn as overlays inside the program's window.
#include <QFrame>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

namespace zanvo::ui {

class TimerHandle;

// The window that overlays are placed in (the root view sets itself; else the active window).
QWidget* overlayRoot();
void setOverlayRoot(QWidget* root);

struct SheetOptions {
  int maxWidth = 640;
  double minHeightFraction = 0.0;   // of the window height
  double maxHeightFraction = 0.9;
  double fixedHeightFraction = 0.0; // when > 0 the sheet takes exactly this share
  bool dragHandle = true;
};

// A modal sheet rising from the bottom of the window over a dimmed page. A tap outside or Esc
// closes it without a result.
class BottomSheet : public QWidget {
  Q_OBJECT
public:
  static BottomSheet* show(QWidget* content, SheetOptions options = {}, QWidget* root = nullptr);
  // Closes the sheet that holds `w` with `result` (no-op outside a sheet).
  static void closeWith(QWidget* w, const QVariant& result = {});
  static BottomSheet* of(QWidget* w);

  void close(const QVariant& result = {});
  QWidget* content() const { return content_; }
  QFrame* panel() const { return panel_; }
  void onClosed(std::function<void(const QVariant&)> fn) { onClosed_ = std::move(fn); }
  // Places the panel again (after its content's size hint changed).
  void relayout();

signals:
  void closed(const QVariant& result);

protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  BottomSheet(QWidget* root, QWidget* content, SheetOptions options);
  void scheduleRelayout();
  bool relayoutPending_ = false;
  QWidget* content_;
  QFrame* panel_;
  SheetOptions options_;
  bool closing_ = false;
  std::function<void(const QVariant&)> onClosed_;
  QPointer<QWidget> focusBefore_;  // gets the keys back when the sheet closes
};

enum class SnackKind { success, error };

// Set (true) on a screen's bottom action bar: snack bars then sit above it, not over its buttons,
// also when the bar grows, moves or appears while a snack bar is on show.
inline constexpr char kSnackClearanceProperty[] = "snackClearance";

// How one snack bar shows: for how long, with an action button at its end, and how high
// above the window's bottom edge (a screen with a bottom bar holds it clear of that bar).
struct SnackOptions {
  int durationMs = 0;  // 0: 2 s, or 4 s for an error
  bool persistent = false;  // stays until its action, its close button or the next bar
  QString actionLabel;
  std::function<void()> action;  // runs once and closes the bar
  int bottomOffset = 24;
};

// The floating snack bar at the bottom of the window; a new one replaces the one on show.
class SnackBarHost : public QWidget {
  Q_OBJECT
public:
  explicit SnackBarHost(QWidget* root);
  ~SnackBarHost() override;
  void showMessage(const QString& text, SnackKind kind);
  void showMessage(const QString& text, SnackKind kind, const SnackOptions& options);
  void clear();
  QString currentText() const;
  static SnackBarHost* instance();  // the root view's host, or null
  static void setInstance(SnackBarHost* host);

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void place();
  void follow(bool on);
  QFrame* bar_ = nullptr;
  int bottomOffset_ = 24;
  bool following_ = false;
  std::unique_ptr<TimerHandle> timer_;
};

// Standard feedback after a save, a delete or a failure.
void showSaved(const QString& message = {});
void showDeleted();
void showError(const QString& message);
void showErrorFor(const std::exception& error);

}  // namespace zanvo::ui
