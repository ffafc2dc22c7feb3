// A bottom sheet gives its content the height it asks for, up to the sheet's maximum; beyond
// that the content scrolls inside the sheet: no field is pressed below its own height and the
// last button can always be brought into view.
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zanvo::ui;

TEST(BottomSheetScroll, FieldsKeepTheirHeightAndSaveCanBeReached) {
  applyAppTheme(ThemeMode::light);
  struct Case {
    const char* what;
    int fields;
    bool wrappedNote;  // a word-wrapped label makes the content's height depend on its width
    bool scrolls;
  };
  for (const Case& c : {Case{"long form", 14, false, true}, Case{"long form with a note", 14, true, true},
                        Case{"short form", 3, false, false}, Case{"short form with a note", 3, true, false}}) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* content = new QWidget;
    auto* lay = new QVBoxLayout(content);
    if (c.wrappedNote) {
      auto* note = new QLabel(QString("Amounts are in rupees; the date is today unless you pick another. ").repeated(3));
      note->setWordWrap(true);
      lay->addWidget(note);
    }
    std::vector<QLineEdit*> fields;
    for (int i = 0; i < c.fields; ++i) {
      fields.push_back(new QLineEdit(content));
      lay->addWidget(fields.back());
    }
    auto* save = new QPushButton("Save", content);
    lay->addWidget(save);
    SheetOptions options;
    options.maxHeightFraction = 0.9;
    auto* sheet = BottomSheet::show(content, options, &window);
    ASSERT_NE(sheet, nullptr);
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    EXPECT_LE(sheet->panel()->height(), int(600 * 0.9)) << c.what;
    for (QLineEdit* f : fields) EXPECT_GE(f->height(), f->sizeHint().height()) << c.what;
    QScrollArea* scroll = nullptr;
    for (QWidget* p = content->parentWidget(); p && p != sheet && !scroll; p = p->parentWidget())
      scroll = qobject_cast<QScrollArea*>(p);
    EXPECT_EQ(scroll && scroll->verticalScrollBar()->maximum() > 0, c.scrolls) << c.what;
    if (scroll) {
      scroll->ensureWidgetVisible(save, 0, 0);
      QCoreApplication::processEvents();
      const QRect inView(save->mapTo(scroll->viewport(), QPoint(0, 0)), save->size());
      EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << c.what;
    }
    const QRect inPanel(save->mapTo(sheet->panel(), QPoint(0, 0)), save->size());
    EXPECT_TRUE(sheet->panel()->rect().contains(inPanel)) << c.what;
    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
