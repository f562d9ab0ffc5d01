#include "endsignals.h"

#include <QGuiApplication>
#include <QSessionManager>

// The end of the Windows session (log off, shut down) reaches the window as
// Qt's request to save its data: the reading ends as a Stop answered "Yes".
EndSignals::EndSignals(std::function<void(int)> handler, QObject* parent)
    : QObject(parent), onSignal(std::move(handler)) {
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager&) { this->onSignal(0); });
}

EndSignals::~EndSignals() = default;

void EndSignals::Take() {}
