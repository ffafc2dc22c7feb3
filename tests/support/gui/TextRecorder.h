#pragma once
// A paint device that draws nothing and keeps every text drawn on it, in order: render a
// widget into it to learn the characters a user would read (a label that took a text for
// markup draws the words of the markup, not the text as typed). 96 dpi, like the offscreen
// screen, so texts elide as they do on screen.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>
#include <climits>

namespace zanvo::test {

class TextRecorder : public QPaintDevice {
public:
  explicit TextRecorder(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  const QStringList& texts() const { return engine_.texts; }

  // Every text `widget` draws, its children's included.
  static QStringList textsOf(QWidget* widget) {
    TextRecorder rec(widget->size());
    widget->render(&rec);
    return rec.texts();
  }

protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 0;
    }
  }

private:
  struct Engine : QPaintEngine {
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
  };
  QSize size_;
  mutable Engine engine_;
};

// The text a user reads in a tooltip (Qt shows one that looks like HTML as HTML).
inline QString tooltipAsShown(const QString& tip) {
  if (!Qt::mightBeRichText(tip)) return tip;
  QTextDocument doc;
  doc.setHtml(tip);
  return doc.toPlainText();
}

}  // namespace zanvo::test
