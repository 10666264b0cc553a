// The widget side of a dialog: the template's font and the base units it gives, the dialog's
// place and size, the controls a template leaves hidden, the default button and the tab order.
#include "presenter.h"

#include <QFontMetrics>

namespace tolven::afx {
namespace {

QFont TemplateFont(const std::string &face, int pointSize) {
  QFont font(ToQt(face.c_str()));
  font.setPointSize(pointSize);
  return font;
}

// Average character width and height of the dialog's font, as the dialog manager measures.
void BaseUnits(const QFont &font, int &baseX, int &baseY) {
  QFontMetrics fm(font);
  int width =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  baseX = (width / 26 + 1) / 2;
  baseY = fm.height();
}

}  // namespace

void MeasureDialogFont(const std::string &face, int pointSize, int &baseX, int &baseY) {
  BaseUnits(TemplateFont(face, pointSize), baseX, baseY);
}

void ApplyDialogFont(WindowRecord *dialog, const std::string &face, int pointSize) {
  Window *w = WindowOf(dialog);
  w->font = TemplateFont(face, pointSize);
  BaseUnits(w->font, w->baseX, w->baseY);
  if (w->widget) w->widget->setFont(w->font);
}

void PlaceDialog(WindowRecord *dialog, int x, int y, int cx, int cy) {
  Window *w = WindowOf(dialog);
  w->widget->resize(cx, cy);
  w->widget->move(x, y);
}

void HideUnlessVisible(WindowRecord *control) {
  Window *c = WindowOf(control);
  if (c->widget && !(c->style & WS_VISIBLE)) c->widget->hide();
}

void RefreshDefaultButton(WindowRecord *dialog) { UpdateDefaultButton(WindowOf(dialog)); }

void MoveDialogFocus(WindowRecord *dialog, bool forward) {
  Window *w = WindowOf(dialog);
  if (!w->widget) return;
  if (QWidget *f = w->widget->focusWidget()) {
    if (forward)
      f->nextInFocusChain()->setFocus(Qt::TabFocusReason);
    else
      f->previousInFocusChain()->setFocus(Qt::BacktabFocusReason);
  }
}

}  // namespace tolven::afx
