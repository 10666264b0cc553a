// Statics: texts (aligned, wrapped or not, with or without mnemonics), filled and framed
// rectangles in black, grey or white, and etched lines and frames.  A static answers no
// message of its own.
#include "controls.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPalette>

namespace tolven::afx {

namespace {

// The text a static shows: the system's & marks become Qt's only where Qt understands them.
QString LabelText(const std::string &s, bool prefix) {
  if (!prefix) return ToQt(s.c_str());
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += s[i];
  }
  return ToQt(out.c_str());
}

LRESULT StaticProc([[maybe_unused]] Window *w, UINT, WPARAM, LPARAM, bool &handled) {
  TOLVEN_ASSERT_KIND(w, Kind::Static);
  handled = false;
  return 0;
}

QWidget *MakeRectangle(DWORD type, QWidget *parent) {
  auto *f = new QFrame(parent);
  QColor c = (type == SS_BLACKRECT || type == SS_BLACKFRAME) ? QColor(Qt::black)
             : (type == SS_GRAYRECT || type == SS_GRAYFRAME) ? QColor(Qt::gray)
                                                             : QColor(Qt::white);
  QPalette pal = f->palette();
  pal.setColor(QPalette::WindowText, c);
  pal.setColor(QPalette::Window, c);
  f->setPalette(pal);
  if (type <= SS_WHITERECT)
    f->setAutoFillBackground(true);
  else
    f->setFrameStyle(QFrame::Box | QFrame::Plain);
  f->setLineWidth(1);
  return f;
}

QWidget *MakeEtched(DWORD type, QWidget *parent) {
  auto *f = new QFrame(parent);
  QFrame::Shape shape = type == SS_ETCHEDHORZ   ? QFrame::HLine
                        : type == SS_ETCHEDVERT ? QFrame::VLine
                                                : QFrame::Box;
  f->setFrameStyle(shape | QFrame::Sunken);
  return f;
}

QWidget *MakeLabel(Window *w, DWORD type, QWidget *parent) {
  auto *l = new QLabel(LabelText(w->text, !(w->style & SS_NOPREFIX)), parent);
  l->setTextFormat(Qt::PlainText);
  Qt::Alignment a = Qt::AlignTop;
  a |= type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
  l->setAlignment(a);
  l->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
  return l;
}

QWidget *MakeStatic(Window *w, QWidget *parent) {
  TOLVEN_ASSERT_KIND(w, Kind::Static);
  DWORD type = w->style & SS_TYPEMASK;
  if (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) return MakeRectangle(type, parent);
  if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT || type == SS_ETCHEDFRAME)
    return MakeEtched(type, parent);
  return MakeLabel(w, type, parent);
}

void ShowStaticText(Window *w, const std::string &s) {
  if (auto *l = qobject_cast<QLabel *>(w->widget.data()))
    l->setText(LabelText(s, !(w->style & SS_NOPREFIX)));
}

}  // namespace

// A static's text is the record's; a text static shows it.
const ControlClass kStaticClass = {MakeStatic, StaticProc, nullptr, ShowStaticText};

}  // namespace tolven::afx
