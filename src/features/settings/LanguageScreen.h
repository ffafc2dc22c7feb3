#pragma once
// "/language": the three interface languages as tiles, each in its own script; a tap turns
// the whole program to that language at once and the screen stays open.
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <vector>

namespace zanvo::features {

class LanguageScreen : public QWidget {
  Q_OBJECT
public:
  explicit LanguageScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  // Switches to the language of tile `index` (english, romanUrdu, urdu).
  void choose(int index);

private:
  ui::ScreenContext ctx_;
};

}  // namespace zanvo::features
