#pragma once
// A push button whose icon and text sit together in its middle in either reading direction.
// (A styled QPushButton with an icon draws the two apart on a right-to-left screen.) The icon
// and the text take the button's text colour role.
#include <QPushButton>

class QLabel;

namespace zanvo::ui {

class IconLabel;
enum class ColorRole;

class IconTextButton : public QPushButton {
  Q_OBJECT
public:
  IconTextButton(const QString& icon, ColorRole role, QWidget* parent = nullptr);
  void setContent(const QString& text);
  void setIconName(const QString& icon);  // empty: no icon
  QString content() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

private:
  ColorRole role_;
  IconLabel* icon_;
  QLabel* text_;
};

}  // namespace zanvo::ui
