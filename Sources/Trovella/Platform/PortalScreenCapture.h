#pragma once

#include "ScreenCapture.h"

#include <QVariantMap>

// org.freedesktop.portal.Screenshot with "interactive": the desktop's own
// screenshot interface chooses the region and saves it.
class PortalScreenCapture final : public ScreenCapture {
    Q_OBJECT
public:
    using ScreenCapture::ScreenCapture;
    void start() override;

    // True when the session bus has the desktop portal.
    static bool available();

private slots:
    void response(uint code, const QVariantMap &results);

private:
    QString requestPath_;
};
