#pragma once
// Turns the keystrokes of a keyboard-wedge barcode scanner into whole codes. A scanner types
// a code in a quick burst ending with Enter; keys more than 120 ms apart start a new burst,
// so hand typing never adds up to a code. Keys aimed at a focused text field are left alone.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace zanvo::ui {

// The decision logic, without widgets: feed each key-down and learn whether it is consumed.
class ScanBuffer {
public:
  static constexpr qint64 kBurstGapMicros = 120'000;
  static constexpr int kMinCodeLength = 4;

  enum class Key { enter, other };
  struct Result {
    bool consumed = false;
    std::optional<QString> code;
  };
  // `text` is the character the key carries (empty for keys without one).
  Result keyDown(Key key, const QString& text, qint64 nowMicros);
  const QString& buffer() const { return buffer_; }
  std::optional<qint64> lastKeyMicros() const { return last_; }

private:
  QString buffer_;
  std::optional<qint64> last_;
};

// The capture takes the focus whenever it is shown, focus lands anywhere in its window but a
// text field (a header or sidebar button, nowhere at all), or a menu, sheet or dialog over it
// closes; until then a key that reaches its window with nothing focused is still its key.
class ScanCapture : public QWidget {
  Q_OBJECT
public:
  ScanCapture(std::function<void(const QString&)> onScan, QWidget* content, bool on = true, QWidget* parent = nullptr);
  ~ScanCapture() override;
  void setOn(bool on);
  bool isOn() const { return on_; }
  QWidget* content() const { return content_; }
  const ScanBuffer& scanBuffer() const { return buffer_; }
  // Takes the focus when nothing inside holds it and no text field is focused.
  void applyFocusRule();
  // The same on the next event-loop turn, once the change that asked has run its course (a
  // closing menu or sheet is still on screen while it closes).
  void scheduleFocusRule();
  // A menu, or a sheet or dialog the capture is not part of, is open over its window.
  bool covered() const;

protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  bool handleKey(QKeyEvent* e);
  bool textFieldHasFocus() const;
  bool ownsKey(QObject* receiver) const;
  std::function<void(const QString&)> onScan_;
  QWidget* content_;
  bool on_;
  bool rulePending_ = false;
  ScanBuffer buffer_;
};

// True for widgets the user types into (line edits, text edits, spin boxes, editable combos).
bool isTextInputWidget(const QWidget* w);

}  // namespace zanvo::ui
