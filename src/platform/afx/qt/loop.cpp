// The presenter's event loops: the program's own, which ends with its main window, modal
// loops, and handling what is waiting.
#include "presenter.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace tolven::afx {

void RunEventLoop(const std::function<bool()> &keepRunning) {
  EnsureApplication();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&keepRunning] {
    if (!keepRunning()) QCoreApplication::exit(0);
  });
  watch.start(50);
  QApplication::exec();
}

void HandleWaitingEvents() { QCoreApplication::processEvents(); }

void PumpEvents() {
  EnsureApplication();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void RunModalLoop(void *&loop, const std::function<void()> &first,
                  const std::function<bool()> &ended) {
  QEventLoop modal;
  loop = &modal;
  QTimer::singleShot(0, &modal, first);
  if (!ended()) modal.exec();
  loop = nullptr;
}

void EndModalLoop(void *loop) {
  if (loop) static_cast<QEventLoop *>(loop)->exit(0);
}

}  // namespace tolven::afx
